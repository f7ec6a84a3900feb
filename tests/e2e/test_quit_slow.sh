# Slow is not stuck: a quit waits for a program that makes progress, however
# slow its disk or its share of the processor, and writes every file.
# - Every fsync delayed 2.5 s (strace's fault injection) while the file
#   selector is open, then SIGTERM or the close button: the selector closes,
#   and the shut-down's writes take their time.
# - Every rename delayed 2.5 s, then SIGTERM while a state save (F5) waits
#   in its rename: the save finishes, then the shut-down writes.
# - The program on SCHED_IDLE, sharing its one processor with three busy
#   loops, then SIGTERM or the close button.
# Only a write that the end cuts short is given up, and its temporary file
# goes with it.
# Each waited longer than the old deadlines (1.5 s), after which the files
# were given up as "held up in a call that did not return". Each round checks
# the battery file (the run's start count and "SAVE"), every key of the
# settings, the exit code, that no temporary file is left and that the
# console has none of the watchdog's lines.
source "$QELVANE_E2E_LIB"
command -v strace >/dev/null || e2e_skip "strace is not installed"
[ -x "${QELVANE_E2E_CLOSE_WINDOW:-}" ] || e2e_skip "the close-button tool was not built"
e2e_battery_game_files
config() { e2e_default_config "save_path = $saves"; }
# Room for the 1024 x 960 window of the starved program.
e2e_start_x 1280x1024x24

# A slow program ends when it has written its files; the bound only catches
# one that never ends.
END_MS=60000
DELAY_US=2500000

# The keys every run writes: those of a run ended with Main > Exit.
config
e2e_launch battery.nes
e2e_window >/dev/null
e2e_point 600 400
e2e_wait_battery_game
e2e_key Escape
e2e_wait_menu
e2e_exit_with_cartridge
e2e_settings_keys "$E2E_DIR/qelvanew.cfg" >"$E2E_DIR/every_key"
run=1

# The temporary files of a write of NAME in FOLDER: temps FOLDER NAME.
temps() { find "$1" -maxdepth 1 -name "$2.*.tmp"; }
# Waits up to 5 s for a write of NAME to begin: wait_temp FOLDER NAME.
wait_temp() {
   for _ in $(seq 100); do
      [ -n "$(temps "$1" "$2")" ] && return 0
      sleep 0.05
   done
   return 1
}

# The program of the game under strace, delaying each call of SYSCALLS:
# launch_slow SYSCALLS. E2E_PID is strace's (which ends with the program's
# status), PROGRAM the program's own.
launch_slow() {
   e2e_check_x
   (cd "$E2E_DIR" && exec strace -f -qq -o /dev/null -e trace="$1" -e inject="$1:delay_enter=$DELAY_US" \
      ./qelvane battery.nes >stdout 2>stderr) &
   E2E_PID=$!
   e2e_run_started "$E2E_PID"
   PROGRAM=""
   for _ in $(seq 100); do
      PROGRAM=$(pgrep -P "$E2E_PID" -x qelvane || true)
      [ -n "$PROGRAM" ] && break
      sleep 0.1
   done
   [ -n "$PROGRAM" ] || e2e_fail "the program did not start under strace"
}

# request REQUEST: SIGTERM to the program, or its window's close button.
request() {
   if [ "$1" = TERM ]; then
      kill -TERM "$PROGRAM"
   else
      "$QELVANE_E2E_CLOSE_WINDOW" "$(e2e_window)" || e2e_fail "could not send the close request"
   fi
}

# The end of round RUN: expect_end CODE WHAT.
expect_end() {
   e2e_wait_gone "$END_MS" "$2"
   e2e_ended_with "$1" "$2"
   e2e_expect_run_kept "$saves/battery.sav" "$run" "$2"
   for line in "held up" "without waiting"; do
      e2e_expect_not_in stderr "$line"
   done
}

# ---------------------------------------------------------------- a slow disk

while read -r name code; do
   run=$((run + 1))
   what="$name with every fsync taking 2.5 s and the file selector open"
   config
   launch_slow fsync
   e2e_window >/dev/null
   e2e_point 600 400
   e2e_wait_battery_game
   e2e_key Escape
   e2e_wait_menu
   e2e_open_menu m
   e2e_key o
   e2e_wait_alert
   request "$name"
   expect_end "$code" "$what"
   e2e_pass "$what: the files are kept, gone in $E2E_TOOK ms"
done <<TABLE
TERM 143
close 0
TABLE

run=$((run + 1))
what="SIGTERM during a state save whose rename takes 2.5 s"
config
launch_slow rename,renameat,renameat2
e2e_window >/dev/null
e2e_point 600 400
e2e_wait_battery_game
e2e_key F5
wait_temp "$saves" battery.qv0 || e2e_fail "$what: the state save did not begin"
kill -TERM "$PROGRAM"
expect_end 143 "$what"
[ -s "$saves/battery.qv0" ] || e2e_fail "$what: the state was not saved"
e2e_pass "$what: the state and the files are kept, gone in $E2E_TOOK ms"

# A write that the end cuts short: SIGTERM while the start-up's repair of
# the settings file (its "key=value" lines become "key = value") waits in
# its fsync. The start-up does not get through, and the program ends after
# a second, leaving the file as it was and no temporary file.
what="SIGTERM while the start-up's repair of the settings waits in its fsync"
printf '[sound]\nalsa_device=null\n\n[gui]\nfirst_run=0\n' >"$E2E_DIR/qelvanew.cfg"
cp "$E2E_DIR/qelvanew.cfg" "$E2E_DIR/settings.before"
launch_slow fsync
wait_temp "$E2E_DIR" qelvanew.cfg || e2e_fail "$what: the repair did not begin"
kill -TERM "$PROGRAM"
e2e_wait_gone "$END_MS" "$what"
e2e_ended_with 143 "$what"
e2e_expect_in stderr "The start-up did not get through"
cmp -s "$E2E_DIR/qelvanew.cfg" "$E2E_DIR/settings.before" || e2e_fail "$what: the settings file changed"
[ -z "$(temps "$E2E_DIR" qelvanew.cfg)" ] || e2e_fail "$what ($(e2e_how_it_ended)): the temporary file is left"
e2e_pass "$what: gone in $E2E_TOOK ms, the settings as they were and no temporary file"

# ---------------------------------------------------------------- a starved program

# The program on the last processor with three busy loops (each ends by
# itself after two minutes, should the test end first), its threads on
# SCHED_IDLE, which the scheduler gives only what the loops leave.
cpu=$(($(nproc) - 1))
while read -r name code; do
   run=$((run + 1))
   what="$name to a program on SCHED_IDLE sharing a busy processor"
   e2e_default_config "save_path = $saves
[video]
blitter = 11
screen_width = 1024
screen_height = 960"
   e2e_launch battery.nes
   e2e_window >/dev/null
   e2e_point 600 400
   # The game's grey backdrop, as hq4x draws it.
   e2e_wait_pixel 320 240 "#707070" 20 || e2e_fail "$what: the game's picture did not appear: $(e2e_pixel 320 240)"
   PROGRAM=$E2E_PID
   taskset -a -p -c "$cpu" "$PROGRAM" >/dev/null
   chrt -i -a -p 0 "$PROGRAM"
   loops=()
   for _ in 1 2 3; do
      taskset -c "$cpu" timeout 120 sh -c 'while :; do :; done' &
      loops+=($!)
   done
   sleep 1
   request "$name"
   expect_end "$code" "$what"
   kill "${loops[@]}" 2>/dev/null || true
   wait "${loops[@]}" 2>/dev/null || true
   e2e_pass "$what: the files are kept, gone in $E2E_TOOK ms"
done <<TABLE
TERM 143
close 0
TABLE
