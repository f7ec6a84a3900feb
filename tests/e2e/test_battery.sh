# A cartridge with battery-backed RAM leaves NAME.sav holding its work RAM
# when the program ends, and reads it back at the next start.
source "$QELVANE_E2E_LIB"
e2e_start_x
e2e_own_rom rom battery
cp "$rom" "$E2E_DIR/battery.nes"
e2e_default_config "disable_gui = 1
save_path = $E2E_DIR/saves"
mkdir "$E2E_DIR/saves"

for run in 1 2; do
   e2e_launch battery.nes
   e2e_window >/dev/null
   sleep 0.5
   e2e_key Escape
   e2e_wait_exit 20
   e2e_expect_rc 0
   sav="$E2E_DIR/saves/battery.sav"
   [ -f "$sav" ] || e2e_fail "no battery file after run $run"
   [ "$(stat -c %s "$sav")" = 8192 ] || e2e_fail "battery file is not 8 KB"
   count=$(od -An -tu1 -N1 "$sav" | tr -d ' ')
   [ "$count" = "$run" ] || e2e_fail "after run $run the start count is $count"
   [ "$(dd if="$sav" bs=1 skip=1 count=4 2>/dev/null)" = "SAVE" ] || e2e_fail "work RAM not in the battery file"
done
ls "$E2E_DIR/saves" | grep -q '\.tmp$' && e2e_fail "temporary file left behind"
e2e_pass "battery RAM kept across runs"

# A battery file that Main > Close cannot write (its folder is missing) is
# reported in the menu's message box, which covers the game's messages.
e2e_default_config "save_path = $E2E_DIR/missing/"
e2e_launch battery.nes
e2e_window >/dev/null
e2e_point 600 400
sleep 0.5
e2e_key Escape
e2e_wait_menu
e2e_menu m
e2e_key c
sleep 0.5
e2e_key Escape
e2e_wait_exit 20
e2e_expect_rc 2
e2e_expect_in messages.log "GUI: Could not save the battery RAM to $E2E_DIR/missing/battery.sav: No such file or directory."
e2e_pass "a battery file that Close cannot write is reported in the menu's message box"
