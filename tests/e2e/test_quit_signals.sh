# Two quit signals that come together, as `timeout` (SIGTERM to the program,
# then to its process group), systemd at a logout (SIGTERM, then SIGHUP) and
# a double Ctrl+C send them: the second never ends the program before its
# files are written. After each pair, with no gap and 1.5 ms apart, the
# battery file holds the run's start count and "SAVE", the settings file
# holds every key, and the exit code is the first signal's.
source "$QELVANE_E2E_LIB"
e2e_start_x
e2e_battery_game_files
config() {
   e2e_default_config "disable_gui = 1
save_path = $saves"
}

e2e_note_every_key_of_an_esc_run
[ "$(wc -l <"$E2E_DIR/every_key")" -gt 50 ] || e2e_fail "a run ended with ESC wrote only: $(cat "$E2E_DIR/every_key")"
e2e_battery_holds "$saves/battery.sav" 1 || e2e_fail "the run ended with ESC left a battery file of $(e2e_battery_shows "$saves/battery.sav")"

run=1
while read -r first second gap code; do
   run=$((run + 1))
   what="SIG$first and SIG$second $([ "$gap" = 0 ] && echo "with no gap" || echo "$gap s apart")"
   config
   e2e_launch battery.nes
   e2e_window >/dev/null
   e2e_wait_battery_game
   e2e_signal_pair "$first" "$second" "$gap" "$E2E_PID"
   e2e_wait_gone 3000 "$what"
   e2e_ended_with "$code" "$what"
   e2e_expect_run_kept "$saves/battery.sav" "$run" "$what"
   e2e_pass "$what: the files are whole and the exit code is $code ($E2E_TOOK ms)"
done <<TABLE
TERM TERM 0 143
TERM HUP 0 143
INT INT 0 130
TERM TERM 0.0015 143
TERM HUP 0.0015 143
INT INT 0.0015 130
TABLE
