# The audio output at start-up: the driver line with ALSA's null device, the
# PANIC line when only the "no sound" driver is installed, and a silent start
# with output switched off.
source "$QELVANE_E2E_LIB"

e2e_start_x

# Waits up to N seconds for the running program to print TEXT on standard
# output; the program is stopped afterwards if it still runs.
wait_for_stdout() {
   local limit=$1 text=$2
   for _ in $(seq $((limit * 10))); do
      grep -qF -- "$text" "$E2E_DIR/stdout" 2>/dev/null && break
      kill -0 "$E2E_PID" 2>/dev/null || break
      sleep 0.1
   done
   stop_program
   grep -qF -- "$text" "$E2E_DIR/stdout" || e2e_fail "stdout lacks: $text"
}

stop_program() {
   [ -n "$E2E_PID" ] && e2e_stop "$E2E_PID"
   E2E_PID=""
}

# ALSA's null device: the driver line names it and the rate in kHz.
e2e_default_config
e2e_launch
wait_for_stdout 20 "Audio initialized: ALSA (48 kHz)."
grep -q "^PANIC" "$E2E_DIR/stderr" && e2e_fail "PANIC with the null device"
e2e_pass "driver line with ALSA's null device"

# Another rate shows in the line; an out-of-range one is brought into range.
e2e_default_config "[audio]
sample_rate = 22050"
e2e_launch
wait_for_stdout 20 "Audio initialized: ALSA (22 kHz)."
e2e_default_config "[audio]
sample_rate = 10"
e2e_launch
wait_for_stdout 20 "Audio initialized: ALSA (8 kHz)."
e2e_pass "rate shown and clamped"

# Only the "no sound" driver: PANIC and exit code 1.
e2e_config <<CFG
[sound]
digi_card = 0

[gui]
first_run = 0
CFG
e2e_run 20
e2e_expect_rc 1
e2e_expect_in stderr "PANIC: Failed to initialize audio interface!"
e2e_expect_not_in stdout "Audio initialized"
e2e_pass "no sound driver gives the PANIC line"

# Output switched off: nothing is installed and nothing is printed.
e2e_config <<CFG
[sound]
digi_card = 0

[audio]
enable_output = 0

[gui]
first_run = 0
CFG
e2e_launch
sleep 2
stop_program
e2e_expect_not_in stdout "Audio initialized"
e2e_expect_not_in stderr "PANIC"
e2e_pass "output off starts silently"
