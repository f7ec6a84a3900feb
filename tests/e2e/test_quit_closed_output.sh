# A standard output or error whose reader has gone (`qelvane game.nes | head
# -1`, a pager quit early) does not end the program: each write there fails,
# and the program runs on until it is asked to end, then writes its files.
# One that is closed (`qelvane game.nes >&-`) is the same: what the program
# writes there never reaches the connection to the X server or a file that
# it opens in its place (which kept the window from ever coming up).
# The standard error gets ALSA's lines at the start, the standard output the
# program's lines at the end of the run. Each round checks the battery file
# (the run's start count and "SAVE"), every key of the settings, the exit
# code of SIGTERM and that no temporary file is left.
source "$QELVANE_E2E_LIB"
e2e_start_x
e2e_battery_game_files
config() {
   e2e_default_config "disable_gui = 1
save_path = $saves"
}

e2e_note_every_key_of_an_esc_run

run=1
while read -r output state; do
   run=$((run + 1))
   what="SIGTERM with the $output $state"
   config
   e2e_check_x
   # The reader of a pipe ends at once.
   case "$output $state" in
      "stdout in a pipe whose reader has gone") (cd "$E2E_DIR" && exec ./qelvane battery.nes > >(true) 2>stderr) & ;;
      "stderr in a pipe whose reader has gone") (cd "$E2E_DIR" && exec ./qelvane battery.nes >stdout 2> >(true)) & ;;
      "stdout closed") (cd "$E2E_DIR" && exec ./qelvane battery.nes >&- 2>stderr) & ;;
      "stderr closed") (cd "$E2E_DIR" && exec ./qelvane battery.nes >stdout 2>&-) & ;;
   esac
   E2E_PID=$!
   e2e_run_started "$E2E_PID"
   e2e_window >/dev/null
   e2e_wait_battery_game
   kill -TERM "$E2E_PID"
   e2e_wait_gone 5000 "$what"
   e2e_ended_with 143 "$what"
   e2e_expect_run_kept "$saves/battery.sav" "$run" "$what"
   e2e_pass "$what: the program ran on, and its files are kept"
done <<TABLE
stdout in a pipe whose reader has gone
stderr in a pipe whose reader has gone
stdout closed
stderr closed
TABLE
