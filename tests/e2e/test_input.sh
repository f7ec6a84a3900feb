# The controllers and the input poll on a running cartridge: the default
# Start key leaves nes15's title screen, the chat line shows its text on
# screen and in the log, and ESC with the menu disabled ends the program.
source "$QELVANE_E2E_LIB"

e2e_shared_rom rom nes15-1.0.0/nes15-NTSC.nes
e2e_start_x

# Pixels that differ between two screenshots.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1 || true; }

e2e_default_config "disable_gui = 1"
e2e_launch "$rom"
e2e_window >/dev/null
sleep 3
e2e_screenshot "$E2E_DIR/title.png"
sleep 1
e2e_screenshot "$E2E_DIR/title-again.png"

# Start is Enter in key set 1.
e2e_key Return
sleep 2
e2e_screenshot "$E2E_DIR/game.png"
still=$(differing "$E2E_DIR/title.png" "$E2E_DIR/title-again.png")
moved=$(differing "$E2E_DIR/title.png" "$E2E_DIR/game.png")
[ "$moved" -gt $((still + 2000)) ] || e2e_fail "the title screen did not change on Start ($moved vs $still pixels)"
e2e_pass "Start leaves the title screen"

# The chat line: BACKSPACE opens it, the text is typed, Enter sends it. The
# text is shown as typed, never taken as a format.
e2e_screenshot "$E2E_DIR/before-chat.png"
e2e_key BackSpace
win=$(e2e_window)
xdotool type --window "$win" --delay 120 'hello %d %s'
sleep 0.3
e2e_key Return
sleep 0.5
e2e_screenshot "$E2E_DIR/chat.png"
[ "$(differing "$E2E_DIR/before-chat.png" "$E2E_DIR/chat.png")" -gt 40 ] || e2e_fail "no chat message on screen"
e2e_pass "chat line shown on screen"

# ESC with the menu interface disabled ends the program.
e2e_key Escape
e2e_wait_exit 20
e2e_expect_rc 0
e2e_expect_in stdout "Executed frames: "
# The log is complete once the program has closed it.
e2e_expect_in messages.log "hello %d %s"
e2e_expect_in qelvanew.cfg "key1_scancodes = 24 26 64 67 84 85 82 83"
e2e_expect_in qelvanew.cfg "player_2_device = 2"
e2e_pass "ESC ends the program with the frame count"
