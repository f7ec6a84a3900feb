# A standard output or error whose reader has gone (`qelvane game.nes | head
# -1`, a pager quit early) does not end the program: each write there fails,
# and the program runs on until it is asked to end, then writes its files.
# The standard error gets ALSA's lines at the start, the standard output the
# program's lines at the end of the run. Each round checks the battery file
# (the run's start count and "SAVE"), every key of the settings, the exit
# code of SIGTERM and that no temporary file is left.
source "$QELVANE_E2E_LIB"
e2e_start_x
e2e_own_rom battery battery
cp "$battery" "$E2E_DIR/battery.nes"
saves="$E2E_DIR/saves"
mkdir "$saves"
config() {
   e2e_default_config "disable_gui = 1
save_path = $saves"
}

# The keys every run writes: those of a run that ends with ESC.
config
e2e_launch battery.nes
e2e_window >/dev/null
e2e_key Escape
e2e_wait_exit 20
e2e_expect_rc 0
e2e_settings_keys "$E2E_DIR/qelvanew.cfg" >"$E2E_DIR/every_key"

run=1
for output in stdout stderr; do
   run=$((run + 1))
   what="SIGTERM with the $output in a pipe whose reader has gone"
   config
   e2e_check_x
   # The reader of the pipe ends at once.
   if [ "$output" = stdout ]; then
      (cd "$E2E_DIR" && exec ./qelvane battery.nes > >(true) 2>stderr) &
   else
      (cd "$E2E_DIR" && exec ./qelvane battery.nes >stdout 2> >(true)) &
   fi
   E2E_PID=$!
   e2e_run_started "$E2E_PID"
   e2e_window >/dev/null
   e2e_wait_battery_game
   kill -TERM "$E2E_PID"
   e2e_wait_gone 5000 "$what"
   e2e_ended_with 143 "$what"
   e2e_expect_run_kept "$saves/battery.sav" "$run" "$what"
   e2e_pass "$what: the program ran on, and its files are kept"
done
