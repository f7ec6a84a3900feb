# Video > Resolution end to end: each of the 27 items, chosen with the
# keyboard through the real menus, opens the window in the size it sets
# (" 7: 1152x896" and " 8: 1152x900" set 1024x896 and 1024x960) and the menu
# again in it; the last size is written at exit and opens the window at the
# next start. The X screen is large enough for all of them: the video output
# refuses a window larger than the desktop.
source "$QELVANE_E2E_LIB"

e2e_start_x 1600x1280x24

# Item keys below Video > Resolution, and the size each sets.
sizes=(
   "p 1 256x224" "p 2 256x240" "p 3 512x448" "p 4 512x480" "p 5 768x672" "p 6 768x720"
   "p 7 1024x896" "p 8 1024x960" "p 9 1280x1120" "p 0 1280x1200"
   "1 320x240" "2 640x480" "3 800x600" "4 1024x768" "5 1152x864" "6 1280x1024" "7 1600x1200"
   "e 1 400x300" "e 2 480x360" "e 3 512x384" "e 4 640x400" "e 5 720x480" "e 6 720x576" "e 7 848x480"
   "e 8 1280x720" "e 9 1280x960" "e 0 1360x768"
   "p 7 1024x896"
)

window_size() { xdotool getwindowgeometry "$(e2e_window)" | sed -n 's/^ *Geometry: //p'; }
# Waits for the window to take SIZE and the menu bar to be drawn in it,
# then puts the pointer back in the corner (the new mode puts it in the
# middle of the window, where it could rest on a menu and choose for the
# keys).
wait_size() {
   for _ in $(seq 100); do
      [ "$(window_size)" = "$1" ] && break
      sleep 0.1
   done
   [ "$(window_size)" = "$1" ] || e2e_fail "the window is $(window_size), not $1"
   e2e_wait_menu
   e2e_point 5 5
}

e2e_default_config
e2e_launch
e2e_window >/dev/null
e2e_point 5 5
e2e_wait_menu
for entry in "${sizes[@]}"; do
   read -ra item <<<"$entry"
   size=${item[-1]}
   e2e_press alt+v r "${item[@]:0:${#item[@]}-1}"
   wait_size "$size"
done
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended during the mode changes"
e2e_press Escape
e2e_wait_exit 20
e2e_expect_rc 0
for entry in "${sizes[@]}"; do
   size=${entry##* }
   e2e_expect_in messages.log "GUI: $size 32-bit, X11 window."
done
e2e_expect_in qelvanew.cfg "screen_width = 1024"
e2e_expect_in qelvanew.cfg "screen_height = 896"
e2e_pass "each of the 27 resolution items opens the window in its size"

e2e_launch
wait_size 1024x896
e2e_press Escape
e2e_wait_exit 20
e2e_expect_rc 0
e2e_pass "the last size chosen opens the window at the next start"
