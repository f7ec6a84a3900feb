# Start-up without a cartridge: the banner, the disabled-menu refusal, the
# settings written back (the menu interface left with ESC), and a start with
# no display at all.
source "$QELVANE_E2E_LIB"

e2e_start_x

# The banner, and the menu interface disabled with no cartridge named.
e2e_default_config "disable_gui = 1"
e2e_run 20
e2e_expect_rc 1
[ "$(head -n1 "$E2E_DIR/stdout")" = "" ] || e2e_fail "banner does not begin with a blank line"
sed -n 2p "$E2E_DIR/stdout" | grep -q "Qelvane" || e2e_fail "second banner line does not name Qelvane"
sed -n 3p "$E2E_DIR/stdout" | grep -q "Allegro 4\." || e2e_fail "third banner line does not name the Allegro version"
[ "$(cat "$E2E_DIR/stderr")" = "The GUI is currently disabled in your configuration.
You must specify a path to a ROM file to load." ] || e2e_fail "unexpected refusal text"
e2e_pass "disabled menu interface refuses a start without a cartridge"

# Defaults written back: every one of the eight keys. The first run shows
# the version alert, which "o" dismisses.
rm -f "$E2E_DIR/qelvanew.cfg"
e2e_config <<CFG
[sound]
alsa_device = null
CFG
e2e_launch
e2e_window >/dev/null
e2e_wait_alert
e2e_key o
e2e_wait_menu
e2e_key Escape
e2e_wait_exit 20
e2e_expect_rc 0
for k in frame_skip_min frame_skip_max machine_region enable_resync resync_grace_frames cpu_usage disable_gui first_run; do
   e2e_expect_in qelvanew.cfg "$k = "
done
e2e_expect_in qelvanew.cfg "first_run = 0"
e2e_expect_in qelvanew.cfg "frame_skip_max = 3"
e2e_pass "settings written back"

# Changed values survive the round trip.
e2e_config <<CFG
[sound]
alsa_device = null
[gui]
first_run = 0
[timing]
frame_skip_max = 5
cpu_usage = 2
CFG
e2e_run_menu 20
e2e_expect_in qelvanew.cfg "frame_skip_max = 5"
e2e_expect_in qelvanew.cfg "cpu_usage = 2"
e2e_pass "settings kept"

# A folder deeper than 1,023 characters still keeps the config and the log
# beside the executable.
deep="$E2E_DIR"
while [ ${#deep} -lt 1300 ]; do deep="$deep/$(printf 'f%.0s' $(seq 200))"; done
mkdir -p "$deep"
cp "$E2E_DIR/qelvane" "$deep/qelvane"
printf '[sound]\nalsa_device = null\n[gui]\ndisable_gui = 1\n' > "$deep/qelvanew.cfg"
set +e; (cd "$deep" && timeout -k 3 20 ./qelvane >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr"); E2E_RC=$?; set -e
e2e_expect_rc 1
e2e_expect_in stderr "The GUI is currently disabled in your configuration."
[ -f "$deep/messages.log" ] || e2e_fail "no messages.log beside an executable in a deep folder"
e2e_pass "config and log beside an executable in a deep folder"

# A folder whose path is longer than the system's limit (4,096): the system
# gives no path for the executable, and the start stops with a PANIC line
# instead of putting the config and the log in some other folder. The
# folders are made and entered one at a time (a path that long cannot be
# named at once), and the program is started from the folder above its own.
long_name=$(printf 'g%.0s' $(seq 200))
deepest=$(cd "$deep" && for _ in $(seq 15); do mkdir "$long_name" && cd "$long_name"; done &&
   cp "$E2E_DIR/qelvane" . && printf '[sound]\nalsa_device = null\n' >qelvanew.cfg && pwd -L | wc -c)
[ "$deepest" -gt 4200 ] || e2e_fail "the deepest folder's path is only $deepest characters long"
rm -f "$E2E_DIR/messages.log"
set +e
(cd "$deep" && for _ in $(seq 14); do cd "$long_name" || exit 99; done &&
   timeout -k 3 20 "./$long_name/qelvane" >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr")
E2E_RC=$?
set -e
e2e_expect_rc 1
e2e_expect_in stderr "PANIC: The path of the program's folder is too long!"
written=$(cd "$deep/$long_name" && find . -name messages.log -o -name qelvanew.cfg | sed 's/g\{200\}/G/g')
[ "$written" = "./G/G/G/G/G/G/G/G/G/G/G/G/G/G/qelvanew.cfg" ] ||
   e2e_fail "files were written (G: a folder of the long name): $written"
e2e_pass "an executable in a folder past the path limit stops the start with a PANIC line ($deepest characters)"

# Without a display, Allegro cannot start: a PANIC line and exit code 1.
set +e; (cd "$E2E_DIR" && env -u DISPLAY timeout -k 3 20 ./qelvane >stdout 2>stderr); E2E_RC=$?; set -e
e2e_expect_rc 1
grep -q "^PANIC: " "$E2E_DIR/stderr" || e2e_fail "no PANIC line without a display"
e2e_pass "no display gives a PANIC line"

# A FIFO in place of the settings file is never opened (its reader would
# wait for a writer for good): the start stops with a PANIC line and the
# reason, and the FIFO stays.
rm -f "$E2E_DIR/qelvanew.cfg"
mkfifo "$E2E_DIR/qelvanew.cfg"
set +e; (cd "$E2E_DIR" && timeout -k 3 20 ./qelvane >stdout 2>stderr); E2E_RC=$?; set -e
e2e_expect_rc 1
e2e_expect_in stderr "PANIC: Failed to repair the configuration file!"
e2e_expect_in stderr "$E2E_DIR/qelvanew.cfg: Not a regular file"
[ -p "$E2E_DIR/qelvanew.cfg" ] || e2e_fail "the FIFO in place of the settings file was replaced"
rm -f "$E2E_DIR/qelvanew.cfg"
e2e_pass "a FIFO in place of the settings file stops the start with the reason and stays"

# A configuration file holding bytes that no UTF-8 text holds (Allegro's
# parser never returns from some of them) is read with '?' in their place.
printf '[sound]\nalsa_device = null\n[gui]\ndisable_gui = 1\nfont = \375\277\277\277\277\277x\n' > "$E2E_DIR/qelvanew.cfg"
e2e_run 20
e2e_expect_rc 1
e2e_expect_in stderr "You must specify a path to a ROM file to load."
e2e_expect_in qelvanew.cfg "disable_gui = 1"
LC_ALL=C grep -q $'\375' "$E2E_DIR/qelvanew.cfg" && e2e_fail "the byte Allegro cannot read is still there"
e2e_pass "configuration with unreadable bytes"
