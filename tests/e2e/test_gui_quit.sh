# Every way out while the menu interface is open: a signal or the window's
# close button ends the program from inside an alert, the file selector or
# the exit question within a second, and runs no menu item on its way out,
# not even a greyed one picked just before; the exit question takes its
# letters.
source "$QELVANE_E2E_LIB"
e2e_start_x
[ -x "${QELVANE_E2E_CLOSE_WINDOW:-}" ] || e2e_skip "the close-button tool was not built"
e2e_own_rom battery battery
cp "$battery" "$E2E_DIR/battery.nes"

# The open menu interface, with or without a cartridge (in a game ESC opens
# it): start_menu [CARTRIDGE].
start_menu() {
   e2e_default_config
   e2e_launch "$@"
   e2e_window >/dev/null
   e2e_point 600 400
   if [ $# -gt 0 ]; then
      sleep 1
      e2e_key Escape
   fi
   e2e_wait_menu
}

alert_gone() {
   sleep 0.5
   import -window root "$E2E_DIR/after.png"
   ! e2e_alert_shown "$E2E_DIR/after.png"
}

# The exit question: c is Cancel and brings the menu back; o is OK.
start_menu battery.nes
e2e_menu m
e2e_key x
e2e_wait_alert
e2e_key c
alert_gone || e2e_fail "c left the exit question open"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "c in the exit question ended the program"
e2e_wait_menu 5
e2e_menu m
e2e_key x
e2e_wait_alert
e2e_key o
e2e_wait_exit 20
e2e_expect_rc 0
e2e_pass "c in the exit question returns to the menu, o ends the program"

# A greyed item picked just before a request to end runs no more than it
# did when picked: Save Snapshot without a cartridge writes no picture.
start_menu
e2e_menu m
e2e_key s
sleep 0.5
kill -TERM "$E2E_PID"
e2e_wait_gone 2000 "SIGTERM"
e2e_expect_rc 143
ls "$E2E_DIR"/snap*.pcx >/dev/null 2>&1 && e2e_fail "a snapshot was written on the way out"
e2e_expect_not_in messages.log "Snapshot saved"
e2e_pass "SIGTERM after the greyed Save Snapshot writes no file"

# Open... is greyed while a replay records; the close button after picking
# it ends the program (the replay kept) instead of opening the selector.
rm -f "$E2E_DIR"/battery.qr0
e2e_default_config
e2e_launch battery.nes
win=$(e2e_window)
e2e_point 600 400
sleep 1
e2e_key F12
sleep 0.5
e2e_key Escape
e2e_wait_menu
e2e_menu m
e2e_key o
sleep 0.5
"$QELVANE_E2E_CLOSE_WINDOW" "$win" || e2e_fail "could not send the close request"
e2e_wait_gone 2000 "the close button"
e2e_expect_rc 0
[ -s "$E2E_DIR/battery.qr0" ] || e2e_fail "the replay being recorded was not kept"
e2e_pass "the close button after the greyed Open... ends the program"

# SIGTERM ends the program from inside Allegro's own dialogs and the exit
# question: Help > Version..., Main > Open... and Main > Exit with a game.
while IFS='|' read -r name cartridge keys; do
   start_menu $cartridge
   # shellcheck disable=SC2086
   e2e_key $keys
   # Each is a box in the middle of the window.
   e2e_wait_alert
   sleep 0.5
   kill -TERM "$E2E_PID"
   e2e_wait_gone 1000 "SIGTERM with $name open"
   e2e_expect_rc 143
   e2e_expect_not_in stderr "PANIC"
   e2e_pass "SIGTERM with $name open ends the program within a second ($E2E_TOOK ms)"
done <<TABLE
the version alert||alt+h v
the file selector||alt+m o
the exit question|battery.nes|alt+m x
TABLE
