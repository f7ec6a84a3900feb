# The cheat manager under X, over the probe cartridge, which keeps the byte
# it reads at $D000 ($A5 in its ROM) in its battery file: a Game Genie code
# added while the game runs changes what the game reads at once; an invalid
# code is refused; the close button writes no patch list and Save does; the
# list comes back after a restart, and removing the patch (asked first,
# since it is active) gives the game its own byte again.
source "$QELVANE_E2E_LIB"

e2e_need_driver
e2e_own_rom rom probe
cp "$rom" "$E2E_DIR/probe.nes"
e2e_start_x
mkdir "$E2E_DIR/saves"
e2e_default_config "save_path = $E2E_DIR/saves"
qpt="$E2E_DIR/saves/probe.qpt"

# Where the objects of the two dialogs lie (the driver opens the display as
# the program does and reports them centred).
for dialog in "Cheat Manager" "Add Cheat"; do
   e2e_check_x
   (cd "$E2E_DIR" && ./gui_driver layout "$dialog" > "layout-${dialog// /_}") || e2e_fail "no layout of $dialog"
done
# The centre of object N of a dialog: centre Cheat_Manager|Add_Cheat N.
centre() {
   sed -n "s/^object $2 at \([0-9]*\),\([0-9]*\) size \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p" "$E2E_DIR/layout-$1" |
      { read -r x y w h; echo "$((x + w / 2)) $((y + h / 2))"; }
}
click_object() { local x y; read -r x y < <(centre "$1" "$2"); e2e_click "$x" "$y"; }

# The byte the probe last read at $D000, from its battery file.
probe_byte() { od -An -tx1 -j4 -N1 "$E2E_DIR/saves/probe.sav" | tr -d ' '; }

stop_program() {
   kill -TERM "$E2E_PID"
   e2e_wait_exit 20
   e2e_expect_rc 143
}

# Machine > Cheat Manager... (Main and Machine share the letter m: the
# Machine menu is the one right of Main).
manager_item() {
   e2e_menu m
   e2e_key Right c
   sleep 0.5
}
open_manager() {
   e2e_key Escape
   e2e_wait_menu
   manager_item
}

# Add in the open manager: typed title and code, then OK.
add_code() {
   e2e_key a
   sleep 0.5
   click_object Add_Cheat 4
   xdotool type --delay 150 "$1"
   sleep 0.5
   click_object Add_Cheat 7
   xdotool type --delay 150 "$2"
   sleep 0.5
   click_object Add_Cheat 8
   sleep 0.3
}

e2e_launch probe.nes
e2e_window >/dev/null
sleep 1
open_manager
add_code Probe zgaiaa
# An invalid code: refused with an alert, nothing added.
add_code Broken 12345
e2e_wait_alert
e2e_key o
sleep 0.3
# The close button keeps the list in memory and writes nothing.
click_object Cheat_Manager 1
sleep 0.3
[ ! -e "$qpt" ] || e2e_fail "the close button wrote the patch list"
# Save writes it.
manager_item
e2e_key s
sleep 0.3
[ -f "$qpt" ] || e2e_fail "Save did not write the patch list"
e2e_expect_in saves/probe.qpt "patch_count = 1"$'\n'
e2e_expect_in saves/probe.qpt "title = Probe"$'\n'"address = D000"$'\n'"value = 42"$'\n'"match_value = A5"$'\n'"enabled = 1"$'\n'
e2e_pass "a Game Genie code added, an invalid one refused; Save writes the list and the close button does not"

e2e_key Escape
e2e_wait_pixel 18 18 "#000000" 10 || e2e_fail "the game did not resume"
sleep 0.5
stop_program
[ "$(probe_byte)" = 42 ] || e2e_fail "the game read \$$(probe_byte) at \$D000 with the code, expected \$42"
e2e_pass "the game reads the patched byte \$42"

# After a restart the list is read and the patch armed at once.
e2e_launch probe.nes
e2e_window >/dev/null
sleep 1
stop_program
[ "$(probe_byte)" = 42 ] || e2e_fail "after a restart the game read \$$(probe_byte), expected \$42"
e2e_pass "the patch list comes back after a restart"

# Removing the active patch asks first; after OK and Save the game reads its
# own byte and the emptied list leaves no file.
e2e_launch probe.nes
e2e_window >/dev/null
sleep 1
open_manager
read -r lx ly < <(sed -n 's/^object 2 at \([0-9]*\),\([0-9]*\) .*/\1 \2/p' "$E2E_DIR/layout-Cheat_Manager")
e2e_click $((lx + 30)) $((ly + 6))
e2e_key r
e2e_wait_alert
e2e_key o
sleep 0.3
e2e_key s
sleep 0.3
[ ! -e "$qpt" ] || e2e_fail "saving the emptied list left the file"
e2e_key Escape
e2e_wait_pixel 18 18 "#000000" 10 || e2e_fail "the game did not resume"
sleep 0.5
stop_program
[ "$(probe_byte)" = a5 ] || e2e_fail "after removing the patch the game read \$$(probe_byte), expected \$A5"
[ ! -e "$qpt" ] || e2e_fail "the shut-down wrote an empty patch list"
e2e_pass "Remove asks for the active patch, and the game reads its own byte again"
