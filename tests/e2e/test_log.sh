# The message log beside the executable: its header, appended below 65,536
# bytes and emptied past 65,535 (each run leaves the menu interface with
# ESC); what a run killed during a game has logged stays in the file.
source "$QELVANE_E2E_LIB"
e2e_start_x
e2e_default_config

e2e_run_menu 20
e2e_expect_rc 0
[ -f "$E2E_DIR/messages.log" ] || e2e_fail "no messages.log beside the executable"
[ "$(head -c 5 "$E2E_DIR/messages.log" | od -An -c | tr -d ' ')" = '\n---' ] || e2e_fail "log does not begin with the run header"
e2e_run_menu 20
[ "$(grep -c '^--- ' "$E2E_DIR/messages.log")" = 2 ] || e2e_fail "a second run does not append its header"
e2e_pass "header appended per run"

head -c 65535 /dev/zero | tr '\0' x > "$E2E_DIR/messages.log"
e2e_run_menu 20
size=$(stat -c %s "$E2E_DIR/messages.log")
[ "$size" -gt 65535 ] || e2e_fail "a 65,535-byte log was not appended to ($size bytes)"

head -c 65536 /dev/zero | tr '\0' x > "$E2E_DIR/messages.log"
e2e_run_menu 20
size=$(stat -c %s "$E2E_DIR/messages.log")
[ "$size" -lt 100 ] || e2e_fail "a 65,536-byte log was not emptied ($size bytes)"
e2e_pass "size rule"

# An unwritable log gives the warning box once and the program goes on.
rm -f "$E2E_DIR/messages.log"; mkdir "$E2E_DIR/messages.log"
e2e_run_menu 20
e2e_expect_rc 0
e2e_expect_in xmessage.log "Couldn't open log file"
[ "$(grep -c "Couldn't open log file" "$E2E_DIR/xmessage.log")" = 1 ] || e2e_fail "warning shown more than once"
e2e_pass "unopenable log warned once"

# A run killed in the middle of a game (no shut-down) keeps its log: the run
# header and the messages logged so far are in the file.
if e2e_find_own_rom rom presses; then
   rm -rf "$E2E_DIR/messages.log"
   e2e_launch "$rom"
   e2e_window >/dev/null
   sleep 1
   e2e_key 3
   sleep 1.5
   kill -KILL "$E2E_PID"
   set +e; wait "$E2E_PID"; E2E_RC=$?; set -e
   E2E_PID=""
   e2e_expect_rc 137
   [ -s "$E2E_DIR/messages.log" ] || e2e_fail "the log of a killed run is empty"
   [ "$(head -c 5 "$E2E_DIR/messages.log" | od -An -c | tr -d ' ')" = '\n---' ] || e2e_fail "the log of a killed run lacks the run header"
   e2e_expect_in messages.log $'\nMachine state slot set to 3.\n'
   e2e_pass "a killed run keeps the header and the messages logged before it ended"
fi
