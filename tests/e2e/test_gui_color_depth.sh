# Video > Colors > Paletted (8-bit) chosen while a game runs at 32 bits: the
# picture keeps its colours in the new mode, behind the menu and back in the
# game, and the menu shows what it shows after an 8-bit start. nes15's brick
# border is (142, 93, 0), its red far above its blue; with red and blue
# exchanged it would be (0, 93, 142).
source "$QELVANE_E2E_LIB"

e2e_shared_rom rom nes15-1.0.0/nes15-NTSC.nes
e2e_start_x

# Counts the picture's pixels (the normal blitter's, at (192, 120) in the
# 640 x 480 window) whose red lies far above their blue, and those whose blue
# lies far above their red: bricks NAME prints "RED BLUE".
bricks() {
   local shot="$E2E_DIR/$1.png"
   import -window "$(e2e_window)" "$shot"
   count() { convert "$shot" -crop 256x240+192+120 +repage -fx "$1" -format "%[fx:int(mean*w*h+0.5)]" info:; }
   echo "$(count "r-b>0.3") $(count "b-r>0.3")"
}
# expect_bricks NAME: the bricks in red, nothing in their blue.
expect_bricks() {
   local red blue
   read -r red blue < <(bricks "$1")
   [ "$red" -gt 3000 ] || e2e_fail "$1: only $red pixels with red above blue"
   [ "$blue" -eq 0 ] || e2e_fail "$1: $blue pixels with blue above red (red and blue exchanged?)"
   e2e_pass "$1: $red pixels with red above blue, none the other way"
}

e2e_default_config "
[video]
color_depth = 32
blitter = 0"
e2e_launch "$rom"
e2e_window >/dev/null
sleep 3
expect_bricks game-32-bit

e2e_key Escape
e2e_wait_menu
e2e_press alt+v
e2e_press c p
for _ in $(seq 100); do
   e2e_holds messages.log "GUI: 640x480 8-bit, X11 window." && break
   sleep 0.1
done
e2e_expect_in messages.log "GUI: 640x480 8-bit, X11 window."
# The menu bar at 8 bits.
e2e_wait_pixel 18 18 "#005500" 20 || e2e_fail "the menu did not come back at 8 bits ($(e2e_pixel 18 18))"
expect_bricks menu-8-bit

e2e_press Escape
sleep 1
expect_bricks game-8-bit

e2e_stop "$E2E_PID"
set +e; wait "$E2E_PID"; E2E_RC=$?; set -e
E2E_PID=""
e2e_expect_rc 143
e2e_expect_in qelvanew.cfg "color_depth = 8"

# The whole window, menu and picture, as when the game starts at 8 bits and
# the menu is opened.
e2e_default_config "
[video]
color_depth = 8
blitter = 0"
e2e_launch "$rom"
e2e_window >/dev/null
sleep 3
e2e_key Escape
e2e_wait_pixel 18 18 "#005500" 20 || e2e_fail "the menu did not open at 8 bits"
sleep 0.5
import -window "$(e2e_window)" "$E2E_DIR/start-8-bit.png"
differing=$(compare -metric AE "$E2E_DIR/menu-8-bit.png" "$E2E_DIR/start-8-bit.png" null: 2>&1 || true)
[ "$differing" = 0 ] || e2e_fail "the menu after the change differs from the menu of an 8-bit start in $differing pixels"
e2e_pass "after the change the window shows what an 8-bit start shows"
e2e_stop "$E2E_PID"
E2E_PID=""
