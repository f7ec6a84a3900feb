# The audio output at start-up: the driver line with ALSA's null device, a
# start without sound when the settings choose the "no sound" driver, the
# PANIC line when a driver they name fails, and a silent start with output
# switched off. Without a cartridge each run waits in the menu interface,
# which ESC leaves.
source "$QELVANE_E2E_LIB"

e2e_start_x

# ALSA's null device: the driver line names it and the rate in kHz.
e2e_default_config
e2e_run_menu 20
e2e_expect_in stdout "Audio initialized: ALSA (48 kHz)."
grep -q "^PANIC" "$E2E_DIR/stderr" && e2e_fail "PANIC with the null device"
e2e_pass "driver line with ALSA's null device"

# Another rate shows in the line; an out-of-range one is brought into range.
e2e_default_config "[audio]
sample_rate = 22050"
e2e_run_menu 20
e2e_expect_in stdout "Audio initialized: ALSA (22 kHz)."
e2e_default_config "[audio]
sample_rate = 10"
e2e_run_menu 20
e2e_expect_in stdout "Audio initialized: ALSA (8 kHz)."
e2e_pass "rate shown and clamped"

# Only the "no sound" driver, chosen in the settings: the program starts
# without sound, says so once, and ends normally.
e2e_config <<CFG
[sound]
digi_card = 0

[gui]
first_run = 0
CFG
e2e_run_menu 20
e2e_expect_rc 0
e2e_expect_not_in stderr "PANIC"
e2e_expect_in stderr "No sound output (the sound settings choose no driver): the game runs without sound."
e2e_expect_not_in stdout "Audio initialized"
e2e_expect_in qelvanew.cfg "enable_output = 1"
e2e_pass "the no-sound driver starts without sound"

# A driver named in the settings that cannot be opened (ALSA on a device
# that does not exist) keeps its PANIC line and exit code 1.
e2e_config <<CFG
[sound]
digi_card = ALSA
alsa_device = qelvane_no_such_device

[gui]
first_run = 0
CFG
e2e_run 20
e2e_expect_rc 1
e2e_expect_in stderr "PANIC: Failed to initialize audio interface!"
e2e_expect_not_in stdout "Audio initialized"
e2e_pass "a named driver that fails gives the PANIC line"

# Output switched off: nothing is installed and nothing is printed.
e2e_config <<CFG
[sound]
digi_card = 0

[audio]
enable_output = 0

[gui]
first_run = 0
CFG
e2e_run_menu 20
e2e_expect_rc 0
e2e_expect_not_in stdout "Audio initialized"
e2e_expect_not_in stderr "PANIC"
e2e_pass "output off starts silently"
