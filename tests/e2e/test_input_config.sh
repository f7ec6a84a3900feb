# The input dialog under X: first through the test driver, which runs it on
# its own and reports every alert's text (the refusals before a player is
# chosen, for the mouse, the joystick directions and calibration, a missing
# joystick), the device radios a player ticks and the mapping messages;
# then in the program over the probe cartridge, whose battery file shows
# the buttons the game read: a key mapped in the dialog drives the game at
# once and after a restart, and the old key no longer does.
source "$QELVANE_E2E_LIB"

e2e_need_driver
e2e_own_rom rom probe
cp "$rom" "$E2E_DIR/probe.nes"
e2e_start_x

# Where object N of the dialog lies, as the driver reported it: "X Y W H";
# and its centre: "X Y".
geometry() {
   sed -n "s/^object $1 at \([0-9]*\),\([0-9]*\) size \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p" "$E2E_DIR/layout"
}
centre() { geometry "$1" | { read -r x y w h; echo "$((x + w / 2)) $((y + h / 2))"; }; }

# Waits for the Nth alert the driver reported and checks its text:
# expect_alert N "LINE1|LINE2|LINE3|BUTTON"; then dismisses it with "o".
expect_alert() {
   for _ in $(seq 50); do
      [ "$(grep -c '^alert ' "$E2E_DIR/stdout")" -ge "$1" ] && break
      sleep 0.1
   done
   local got; got=$(grep '^alert ' "$E2E_DIR/stdout" | sed -n "$1p")
   [ "$got" = "alert $2" ] || e2e_fail "alert $1: '$got', expected '$2'"
   e2e_wait_alert
   e2e_key o
   sleep 0.3
}

# Waits for a message of the menu interface in the driver's log.
expect_message() {
   for _ in $(seq 50); do
      e2e_holds messages.log "GUI: $1"$'\n' && return 0
      sleep 0.1
   done
   e2e_fail "no message '$1'"
}

refusal() { echo "- Error -||$1|&OK"; }

e2e_default_config
e2e_driver input
grep '^object ' "$E2E_DIR/stdout" > "$E2E_DIR/layout"

# Before a player is chosen every action asks for one.
read -r kx2 ky2 < <(centre 9)
e2e_click "$kx2" "$ky2"
expect_alert 1 "$(refusal "Please select a player to modify first.")"
e2e_key a
expect_alert 2 "$(refusal "Please select a player to modify first.")"
e2e_pass "a device or a button before a player asks for one"

# Player 1 ticks its device, Key Set 1 (Allegro's square radio filled in the
# text colour), and unticks the one clicked before.
e2e_key 1
sleep 0.5
radio_filled() {
   local x y w h
   read -r x y w h < <(geometry "$1")
   # The square is as high as the font (8), centred in the object's height.
   [ "$(e2e_pixel $((x + 4)) $((y + (h - 8) / 2 + 4)) "$2")" = "#FFFFFF" ]
}
import -window root "$E2E_DIR/player1.png"
radio_filled 8 "$E2E_DIR/player1.png" || e2e_fail "player 1 does not show Key Set 1 ticked"
! radio_filled 9 "$E2E_DIR/player1.png" || e2e_fail "Key Set 2 stays ticked for player 1"
e2e_pass "player 1 shows Key Set 1 ticked"

# Key set buttons take the next key, ESC too.
e2e_key a
expect_message "Press any key."
e2e_key q
expect_message "Button mapped to scancode 17."
e2e_key b
sleep 0.3
e2e_key Escape
expect_message "Button mapped to scancode 59."
e2e_pass "A mapped to Q (scancode 17), B to ESC (scancode 59)"

# The joysticks: no directions; without a joystick a button waits until ESC
# gives up; a missing joystick is not calibrated.
e2e_key p
e2e_key u
expect_alert 3 "$(refusal "Unable to set direction buttons for joystick devices.")"
e2e_key a
expect_message "Press any button on joystick #1."
e2e_key x
sleep 0.3
e2e_key Escape
expect_message "Button mapping canceled."
e2e_key t
e2e_key s
expect_message "Press any button on joystick #2."
e2e_key Escape
sleep 0.3
[ "$(grep -c '^GUI: Button mapping canceled.$' "$E2E_DIR/messages.log")" = 2 ] || e2e_fail "ESC did not cancel the joystick #2 mapping"
read -r cx cy < <(centre 22)
e2e_click "$cx" "$cy"
expect_alert 4 "$(refusal "The selected joystick is not connected.")"
e2e_pass "joystick directions refused, ESC cancels a joystick button, a missing joystick is not calibrated"

# The mouse takes no buttons, and a key set needs no calibration.
e2e_key m
e2e_key a
expect_alert 5 "$(refusal "Unable to set buttons for mouse at this time.")"
e2e_key k
e2e_click "$cx" "$cy"
expect_alert 6 "$(refusal "The selected device does not require calibration.")"
e2e_key Escape
e2e_wait_exit 20
e2e_expect_rc 0
e2e_expect_in stdout "input player 0 device 1 ticked 8"$'\n'
e2e_expect_not_in qelvanew.cfg "joytype"
e2e_pass "mouse and key-set refusals; the dialog keeps player 1 on Key Set 1"

# ---------------------------------------------------------------- in the program

# The probe's battery file: the buttons it saw held since power-on ($6006).
held_buttons() { od -An -tu1 -j6 -N1 "$E2E_DIR/saves/probe.sav" | tr -d ' '; }

# Runs the probe cartridge, presses KEY in the game and ends the program
# with SIGTERM (its normal shut-down writes the battery file and settings).
play_and_stop() {
   e2e_launch probe.nes
   e2e_window >/dev/null
   sleep 1
   e2e_key "$1"
   sleep 0.5
   kill -TERM "$E2E_PID"
   e2e_wait_exit 20
   e2e_expect_rc 143
}

mkdir "$E2E_DIR/saves"
e2e_default_config "save_path = $E2E_DIR/saves"
rm -f "$E2E_DIR/messages.log"
e2e_launch probe.nes
e2e_window >/dev/null
sleep 1
e2e_key Escape
e2e_wait_menu
e2e_menu o
e2e_key i c
sleep 0.5
e2e_key 1 a
sleep 0.5
e2e_key q
sleep 0.3
# Player 2 on a joystick that is not there: calibration is refused (the
# alert in the window), and nothing is written for it.
e2e_key 2 p
read -r cx cy < <(centre 22)
e2e_click "$cx" "$cy"
e2e_wait_alert
e2e_key o
sleep 0.3
e2e_key e
e2e_key Escape
sleep 0.3
e2e_key Escape
e2e_wait_pixel 18 18 "#000000" 10 || e2e_fail "the game did not resume"
sleep 0.5
e2e_key q
sleep 0.5
kill -TERM "$E2E_PID"
e2e_wait_exit 20
e2e_expect_rc 143
e2e_expect_in messages.log "GUI: Press any key."$'\n'"GUI: Button mapped to scancode 17."$'\n'
e2e_expect_in qelvanew.cfg "key1_scancodes = 17 26 64 67 84 85 82 83"
e2e_expect_in qelvanew.cfg "player_2_device = 2"
e2e_expect_not_in qelvanew.cfg "joytype"
[ "$(held_buttons)" = 1 ] || e2e_fail "after the dialog Q held buttons $(held_buttons), expected A (1)"
e2e_pass "Q drives A as soon as the dialog closes; the settings keep it"

play_and_stop x
[ "$(held_buttons)" = 0 ] || e2e_fail "after a restart X still pressed buttons $(held_buttons)"
play_and_stop q
[ "$(held_buttons)" = 1 ] || e2e_fail "after a restart Q held buttons $(held_buttons), expected A (1)"
e2e_expect_not_in qelvanew.cfg "joytype"
e2e_pass "after a restart Q is A and X is nothing"
