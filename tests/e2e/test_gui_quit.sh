# Every way out while the menu interface is open: a signal or the window's
# close button ends the program through its shut-down from inside an alert,
# the file selector or the exit question, and runs no menu item on its way
# out, not even a greyed one picked just before; the exit question takes its
# letters. Each step waits for what the program shows or writes.
source "$QELVANE_E2E_LIB"
e2e_start_x
[ -x "${QELVANE_E2E_CLOSE_WINDOW:-}" ] || e2e_skip "the close-button tool was not built"
e2e_own_rom battery battery
cp "$battery" "$E2E_DIR/battery.nes"

# How long the program may take to end once it is asked to. A dialog that
# kept waiting for the user would never end (nothing else closes it, and the
# program has no timer that ends it on its own), so a bound of seconds still
# tells that fault apart. The shut-down writes the settings, the log and the
# battery file and syncs them to disk: 60 to 120 ms on an idle machine, but a
# sync waits behind every other build's writes on a busy disk, which can
# take seconds; 5 s leaves room for that.
SHUT_DOWN_MS=5000

# Points of the Main menu's items, and the fill of the one highlighted (the
# default theme).
MAIN_MENU_OPEN_ITEM="165 62"
MAIN_MENU_SNAPSHOT_ITEM="165 122"
MENU_HIGHLIGHT_COLOR="#007F00"

# The open menu interface, with or without a cartridge (in a game ESC opens
# it): start_menu [CARTRIDGE].
start_menu() {
   e2e_default_config
   e2e_launch "$@"
   e2e_window >/dev/null
   e2e_point 600 400
   if [ $# -gt 0 ]; then
      e2e_wait_battery_game
      e2e_key Escape
   fi
   e2e_wait_menu
}

# Picks the greyed item of the open Main menu by its letter: pick_greyed
# NAME LETTER X Y. The menu handles the key by highlighting the item, which
# it then holds as chosen.
pick_greyed() {
   e2e_key "$2"
   e2e_wait_pixel "$3" "$4" "$MENU_HIGHLIGHT_COLOR" 20 ||
      e2e_fail "the greyed $1 was not highlighted by its letter: $(e2e_pixel "$3" "$4") at ($3, $4)"
}

wait_alert_gone() {
   for _ in $(seq 100); do
      import -window root "$E2E_DIR/after.png"
      e2e_alert_shown "$E2E_DIR/after.png" || return 0
      sleep 0.2
   done
   e2e_fail "$1"
}

# wait_logged TEXT: waits until messages.log holds TEXT.
wait_logged() {
   for _ in $(seq 200); do
      e2e_holds messages.log "$1" && return 0
      sleep 0.1
   done
   e2e_fail "messages.log did not get: $1"
}

# The shut-down ran: the settings file that e2e_default_config wrote holds
# no [video] section, only the shut-down's write-back puts one there; with a
# cartridge, the count of frames is its last line: expect_shut_down
# [CARTRIDGE]. It was the main thread's own: the watchdog, which writes the
# files of a program held up in a loop that ignores the request, says so.
expect_shut_down() {
   e2e_expect_in qelvanew.cfg "screen_width = 640"
   [ $# -eq 0 ] || e2e_expect_in stdout "Executed frames:"
   e2e_expect_not_in stderr "held up"
   e2e_expect_not_in stderr "without waiting any longer"
}

# The exit question: c is Cancel and brings the menu back; o is OK.
start_menu battery.nes
e2e_open_menu m
e2e_key x
e2e_wait_alert
e2e_key c
wait_alert_gone "c left the exit question open"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "c in the exit question ended the program"
e2e_wait_menu
e2e_open_menu m
e2e_key x
e2e_wait_alert
e2e_key o
e2e_wait_exit 20
e2e_expect_rc 0
e2e_pass "c in the exit question returns to the menu, o ends the program"

# A greyed item picked just before a request to end runs no more than it
# did when picked: Save Snapshot without a cartridge writes no picture.
start_menu
e2e_open_menu m
# shellcheck disable=SC2086
pick_greyed "Save Snapshot" s $MAIN_MENU_SNAPSHOT_ITEM
kill -TERM "$E2E_PID"
e2e_wait_gone "$SHUT_DOWN_MS" "SIGTERM"
e2e_expect_rc 143
expect_shut_down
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
e2e_wait_battery_game
e2e_key F12
wait_logged "Replay recording session started."
e2e_key Escape
e2e_wait_menu
e2e_open_menu m
# shellcheck disable=SC2086
pick_greyed "Open..." o $MAIN_MENU_OPEN_ITEM
"$QELVANE_E2E_CLOSE_WINDOW" "$win" || e2e_fail "could not send the close request"
e2e_wait_gone "$SHUT_DOWN_MS" "the close button"
e2e_expect_rc 0
expect_shut_down battery.nes
[ -s "$E2E_DIR/battery.qr0" ] || e2e_fail "the replay being recorded was not kept"
e2e_pass "the close button after the greyed Open... ends the program"

# SIGTERM ends the program from inside Allegro's own dialogs, without a
# cartridge and in a game, and from inside the exit question: Help >
# Version..., Main > Open... and Main > Exit with a game.
while IFS='|' read -r name cartridge menu item; do
   start_menu $cartridge
   e2e_open_menu "$menu"
   e2e_key "$item"
   # Each is a box in the middle of the window.
   e2e_wait_alert
   kill -TERM "$E2E_PID"
   e2e_wait_gone "$SHUT_DOWN_MS" "SIGTERM in $name"
   e2e_expect_rc 143
   expect_shut_down $cartridge
   e2e_expect_not_in stderr "PANIC"
   e2e_pass "SIGTERM in $name ends the program through its shut-down ($E2E_TOOK ms)"
done <<TABLE
the version alert||h|v
the file selector||m|o
the version alert in a game|battery.nes|h|v
the file selector in a game|battery.nes|m|o
the exit question|battery.nes|m|x
TABLE
