# Opening cartridges from the menu interface: Main > Open with the file
# selector in [gui] open_path, the window title, an image that does not load
# and one for a board that is not supported (both refused, the running
# cartridge goes on), the region from "(E)" in the name, the recent list
# (newest first, locked, opened from, cleared, kept in the settings), and a
# board that refuses the image, which leaves the menu open without a
# cartridge. The test cartridge "presses" counts presses of A (the X key) in
# the colour of the whole picture and measures its frame at power-on.
source "$QELVANE_E2E_LIB"

e2e_own_rom rom presses
e2e_start_x
for name in A B "x (E)" "x (e)"; do cp "$rom" "$E2E_DIR/$name.nes"; done
echo "not a cartridge" > "$E2E_DIR/garbage.nes"
# Board 13, which the table lacks; and MMC5 (5) without character ROM.
{ printf 'NES\032\001\001\322\000'; head -c 8 /dev/zero; tail -c +17 "$rom"; } > "$E2E_DIR/unknown.nes"
{ printf 'NES\032\002\000\120\000'; head -c 32776 /dev/zero; } > "$E2E_DIR/refused.nes"

centre() { e2e_pixel 320 240; }
changed_from() {
   local now
   for _ in $(seq 50); do
      now=$(centre)
      [ "$now" != "$1" ] && return 0
      sleep 0.2
   done
   e2e_fail "${2:-the cartridge} did not react to a press"
}
# The cartridge runs: a press changes the picture.
expect_running() {
   local before; before=$(centre)
   e2e_key x
   changed_from "$before" "$1"
}
title() { xdotool getwindowname "$(e2e_window)"; }
# Main > Open..., the file's name typed after the folder the selector shows.
open_file() {
   e2e_menu m
   e2e_key o
   sleep 1
   xdotool type --delay 60 "$1"
   e2e_key Return
   sleep 1
}
# Back to the game from the menu.
resume() { e2e_key Escape; sleep 0.5; }
quit_with_cartridge() {
   e2e_key Escape
   e2e_wait_menu
   e2e_exit_with_cartridge
}
recent() { sed -n "s/^recent$1 = //p" "$E2E_DIR/qelvanew.cfg"; }
expect_recent() {
   local n=0
   for path in "$@"; do
      [ "$(recent $n)" = "$path" ] || e2e_fail "recent$n is '$(recent $n)', expected '$path'"
      n=$((n + 1))
   done
}
passes() { od -An -tu2 -j16 -N2 "$E2E_DIR/$1.sav" | tr -d ' '; }

e2e_default_config "open_path = $E2E_DIR/"
e2e_launch
e2e_window >/dev/null
e2e_point 600 400
e2e_wait_menu
open_file A.nes
[ "$(title)" = "Qelvane - A.nes" ] || e2e_fail "window title '$(title)'"
expect_running A.nes
e2e_key Escape
e2e_wait_menu
open_file A.nes
e2e_key Escape
e2e_wait_menu
open_file B.nes
[ "$(title)" = "Qelvane - B.nes" ] || e2e_fail "window title '$(title)' after B.nes"
expect_running B.nes
e2e_pass "Main > Open runs the cartridge and names it in the window title"

e2e_key Escape
e2e_wait_menu
open_file garbage.nes
resume
expect_running "B.nes after the garbage"
e2e_key Escape
e2e_wait_menu
open_file unknown.nes
resume
expect_running "B.nes after the unsupported board"
[ "$(title)" = "Qelvane - B.nes" ] || e2e_fail "window title '$(title)' after the refusals"
quit_with_cartridge
e2e_expect_in messages.log "GUI: Failed to load ROM!"$'\n'
e2e_expect_in messages.log "GUI: Failed to load ROM: memory mapper #13 is not supported."$'\n'
[ ! -e "$E2E_DIR/unknown.sav" ] || e2e_fail "the refused image was started"
expect_recent "$E2E_DIR/B.nes" "$E2E_DIR/A.nes" "$E2E_DIR/A.nes" ""
e2e_pass "a garbage file and an unsupported board are refused and B.nes runs on; the recent list is B, A, A"

# The list comes back at the next start. Locked, it stays as it is; opening
# from it does not reorder it. "(E)" in the name runs PAL, "(e)" NTSC.
e2e_launch
e2e_window >/dev/null
e2e_point 600 400
e2e_wait_menu
e2e_menu m
e2e_key p l
open_file "x (E).nes"
e2e_key Escape
e2e_wait_menu
e2e_menu m
e2e_key p 1
[ "$(title)" = "Qelvane - A.nes" ] || e2e_fail "Open Recent > 1 opened '$(title)'"
expect_running "A.nes from the recent list"
e2e_key Escape
e2e_wait_menu
open_file "x (e).nes"
quit_with_cartridge
e2e_expect_in qelvanew.cfg "lock_recent = 1"$'\n'
expect_recent "$E2E_DIR/B.nes" "$E2E_DIR/A.nes" "$E2E_DIR/A.nes" ""
pal=$(passes "x (E)") ntsc=$(passes "x (e)")
[ $((pal * 10)) -gt $((ntsc * 11)) ] || e2e_fail "frame of 'x (E)' $pal passes, of 'x (e)' $ntsc: not PAL and NTSC"
e2e_pass "locked or opened from, the list stays B, A, A; x (E) runs PAL ($pal), x (e) NTSC ($ntsc)"

# The file selector stores its folder also when it is cancelled; Clear
# empties the list.
e2e_default_config "recent0 = $E2E_DIR/B.nes
recent1 = $E2E_DIR/A.nes"
e2e_launch
e2e_window >/dev/null
e2e_point 600 400
e2e_wait_menu
e2e_menu m
e2e_key o
sleep 1
e2e_key Escape
sleep 0.5
e2e_menu m
e2e_key p c
e2e_key Escape
e2e_wait_exit 20
e2e_expect_rc 0
e2e_expect_in qelvanew.cfg "open_path = /"$'\n'
expect_recent "" "" "" "" "" "" "" "" "" ""
e2e_pass "a cancelled file selector stores its folder; Clear empties the recent list"

# Named on the command line, a cartridge takes the region rule too:
# automatic finds "(E)", and the PAL setting holds for any name.
command_line_run() {
   e2e_default_config "$2"
   rm -f "$E2E_DIR/$1.sav"
   e2e_launch "$1.nes"
   e2e_window >/dev/null
   e2e_point 600 400
   sleep 1
   quit_with_cartridge
}
command_line_run "x (E)" ""
pal=$(passes "x (E)")
command_line_run "x (e)" ""
ntsc=$(passes "x (e)")
command_line_run "x (e)" "[timing]
machine_region = 2"
forced=$(passes "x (e)")
[ $((pal * 10)) -gt $((ntsc * 11)) ] && [ $((forced * 10)) -gt $((ntsc * 11)) ] ||
   e2e_fail "from the command line: x (E) $pal passes, x (e) $ntsc, x (e) with region PAL $forced"
e2e_pass "from the command line x (E) runs PAL ($pal), x (e) NTSC ($ntsc), and PAL when the region says so ($forced)"

# MMC5 refuses an image without character ROM, which only shows once the
# running cartridge is closed (its battery file written): the menu stays
# open without a cartridge and says why, and the program ends normally
# later (ESC on the bare menu bar, as without a cartridge).
e2e_default_config "open_path = $E2E_DIR/"
e2e_launch A.nes
e2e_window >/dev/null
e2e_point 600 400
sleep 1
rm -f "$E2E_DIR/A.sav"
e2e_key Escape
e2e_wait_menu
open_file refused.nes
sleep 1
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the refused image ended the program"
e2e_wait_menu 5
[ -f "$E2E_DIR/A.sav" ] || e2e_fail "A.sav was not written when A.nes closed"
# Main > Resume is greyed (its text in the theme's disabled colour), and r
# does not leave the menu.
e2e_menu m
e2e_key r
sleep 0.5
import -window root "$E2E_DIR/main.png"
[ "$(e2e_count_color "$E2E_DIR/main.png" 24 32 140 12 "#006600")" -gt 20 ] || e2e_fail "Main > Resume is not drawn disabled"
e2e_key Escape
e2e_wait_menu 5
e2e_key Escape
e2e_wait_exit 20
e2e_expect_rc 0
e2e_expect_not_in stderr "PANIC"
e2e_expect_not_in stdout "Executed frames: "
e2e_expect_in messages.log "GUI: Failed to load ROM: memory mapper #5 (MMC5 + ExSound) refused the image."$'\n'
e2e_expect_in qelvanew.cfg "theme = 3"$'\n'
e2e_pass "a board that refuses the image leaves the menu open without a cartridge; the program ends normally"
