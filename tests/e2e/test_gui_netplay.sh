# The NetPlay dialogs and the lobby under X, through the test driver, which
# calls the commands directly (the NetPlay menu itself is never enabled):
# Start as Server and Start as Client store what was typed under [netplay]
# on OK and nothing on Cancel, then fail, since there is no network
# transport; the lobby of a session the driver opens itself offers Load only
# to a server, never OK, sends chat lines as typed, and closes the session
# on ESC.
source "$QELVANE_E2E_LIB"

e2e_need_driver
e2e_start_x

# The program's font is 6 x 8 pixels, so template units scale by 6/5 across
# and 4/3 down: the "NetPlay" dialog is 184 x 136, centred at (228, 172) on
# the 640 x 480 window. Centres of its fields and buttons:
HOST=(338 213) PORT=(299 237) NICK=(328 264) OK=(320 289) CANCEL=(373 289)
# The lobby is 384 x 312 at (128, 84); its chat line's centre:
CHAT=(321 356)

# Types TEXT into the program's window: type_text TEXT.
type_text() { xdotool type --window "$(e2e_window)" --delay 80 -- "$1"; sleep 0.3; }

# Puts TEXT in place of a field's text: replace X Y TEXT.
replace() {
   e2e_point "$1" "$2"
   e2e_key End
   xdotool key --window "$(e2e_window)" --repeat 12 --delay 30 BackSpace
   type_text "$3"
}

# Appends TEXT to a field's text: append X Y TEXT.
append() {
   e2e_point "$1" "$2"
   e2e_key End
   type_text "$3"
}

# Waits for the driver's [netplay] report and its exit; then the report is
# checked: finished MESSAGE NETPLAY.
finished() {
   e2e_wait_report '^netplay '
   e2e_wait_exit 20
   e2e_expect_rc 0
   e2e_expect_in stdout "result 0 mode 0"
   e2e_expect_in stdout "message $1"
   e2e_expect_in stdout "netplay $2"
}

netplay_config() { e2e_default_config "
[netplay]
$*"; }

# Start as Server, port 2000: port and nick are stored, the host is not.
netplay_config "nick = bob"
e2e_driver netplay server
replace "${PORT[@]}" 2000
e2e_click "${OK[@]}"
finished "Failed to open server!" "host=- port=2000 nick=bob"
e2e_expect_in qelvanew.cfg "port = 2000"
e2e_expect_in qelvanew.cfg "nick = bob"
e2e_expect_not_in qelvanew.cfg "host ="
e2e_pass "Start as Server stores port and nick, then fails to open"

# A port that is no number is stored as 0.
e2e_driver netplay server
replace "${PORT[@]}" abc
e2e_click "${OK[@]}"
finished "Failed to open server!" "host=- port=0 nick=bob"
e2e_pass "a port of abc is stored as 0"

# Cancel stores nothing that was typed.
netplay_config "port = 1234
nick = bob"
e2e_driver netplay server
replace "${PORT[@]}" 2000
append "${NICK[@]}" xyz
e2e_click "${CANCEL[@]}"
e2e_wait_report '^netplay '
e2e_wait_exit 20
e2e_expect_in stdout "netplay host=- port=1234 nick=bob"
e2e_expect_not_in stdout "Failed"
e2e_expect_in qelvanew.cfg "port = 1234"
e2e_pass "Cancel stores nothing"

# Start as Client shows the stored host; host, port and nick are stored,
# then the connection fails.
netplay_config "host = old.example"
e2e_driver netplay client
append "${HOST[@]}" .net
append "${NICK[@]}" '50% %s'
e2e_click "${OK[@]}"
finished "Failed to connect to remote host!" "host=old.example.net port=10755 nick=50% %s"
e2e_expect_in qelvanew.cfg "host = old.example.net"
e2e_expect_in qelvanew.cfg "port = 10755"
e2e_pass "Start as Client stores host, port and nick, then fails to connect"

# The lobby of a server session (the pointer away from it, so that keys go
# to the shortcuts): OK is disabled, so "o" does nothing while "1" ticks
# player 1; ESC closes the session.
e2e_default_config
e2e_driver lobby server
e2e_point 600 450
e2e_key o 1
sleep 0.5
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the lobby closed on o"
e2e_key Escape
e2e_wait_report '^message '
e2e_wait_exit 20
e2e_expect_rc 0
e2e_expect_in stdout "result 0 mode 0 polls "
[ "$(sed -n 's/^result .* polls \([0-9]*\)$/\1/p' "$E2E_DIR/stdout")" -gt 0 ] || e2e_fail "the lobby did not poll the session"
e2e_expect_in stdout "load disabled 0 ok disabled 1"
e2e_expect_in stdout "players 1 0 0 0"
e2e_expect_in stdout "message NetPlay session closed."
e2e_pass "a server's lobby: Load enabled, OK disabled, ESC closes the session"

# A client's lobby: Load disabled too; a chat line with per-cent signs is
# sent as typed after the nick. A server's lobby after it offers Load again.
e2e_driver lobby client server
e2e_point "${CHAT[@]}"
type_text '50% %s %n'
e2e_key Return
e2e_wait_report '^chat '
e2e_expect_in stdout "chat <bob> 50% %s %n"
e2e_key Escape
e2e_wait_report '^message '
e2e_expect_in stdout "load disabled 1 ok disabled 1"
e2e_expect_in stdout "message NetPlay session closed."
sleep 0.5
e2e_key Escape
e2e_wait_exit 20
e2e_expect_rc 0
[ "$(grep '^load disabled' "$E2E_DIR/stdout" | sed -n 2p)" = "load disabled 0 ok disabled 1" ] ||
   e2e_fail "the server's lobby after a client's: $(grep '^load disabled' "$E2E_DIR/stdout" | tr '\n' ';')"
e2e_pass "a client's lobby: Load disabled, chat sent as typed, ESC closes the session; a server's lobby after it offers Load"
