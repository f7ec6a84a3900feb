# Every file the program keeps is replaced through a temporary file of its
# own beside it: synced to the disk, renamed over the old file, and the
# folder synced after the rename. Two runs in one folder that end together,
# their writes overlapping, both end as asked and report nothing, and the
# settings file is one run's whole file. A full save folder gives the
# system's reason for the machine states and the replay too.
source "$QELVANE_E2E_LIB"
command -v strace >/dev/null || e2e_skip "strace is not installed (Debian package strace)"
e2e_own_rom rom battery
# A second, smaller screen: a run there writes other values into the
# settings file than a run on the first.
e2e_start_x 1024x768x24 -screen 1 640x480x16
display=$DISPLAY
cp "$rom" "$E2E_DIR/battery.nes"
saves="$E2E_DIR/saves"
mkdir "$saves"
config="$E2E_DIR/qelvanew.cfg"

# Waits up to 20 s for a line of the log: e2e_wait_log LINE.
wait_log() {
   for _ in $(seq 200); do
      grep -qxF -- "$1" "$E2E_DIR/messages.log" 2>/dev/null && return 0
      sleep 0.1
   done
   e2e_fail "the log never held: $1"
}
wait_saved() {
   for _ in $(seq 100); do
      [ -s "$1" ] && return 0
      sleep 0.1
   done
   e2e_fail "no ${1##*/} was written"
}

# ---------------------------------------------------------------- synced to the disk

# The faults of a trace (strace -f -y) of the renames: each must come after
# an fsync of the file renamed, and be followed by an fsync of the folder it
# went to before the next rename. One line a fault.
rename_faults() {
   awk -v here="$E2E_DIR" '
      function absolute(path) { return path ~ /^\// ? path : here "/" path }
      function folder(path) { sub(/\/[^\/]*$/, "", path); return path }
      # A call that another thread broke in two is put together again.
      / <unfinished \.\.\.>$/ { sub(/ <unfinished \.\.\.>$/, ""); partial[$1] = $0; next }
      /<\.\.\. [a-z0-9_]+ resumed>/ { rest = $0; sub(/^.*resumed>/, "", rest); $0 = partial[$1] rest }
      / fsync\(/ && / = 0$/ {
         path = $0; sub(/^[^<]*</, "", path); sub(/>.*$/, "", path)
         synced[$1, path] = 1
         if (path == waiting[$1]) waiting[$1] = ""
      }
      / rename[a-z0-9]*\(/ && / = 0$/ {
         split($0, quoted, "\"")
         from = absolute(quoted[2]); to = absolute(quoted[4])
         if (waiting[$1] != "") print "no fsync of " waiting[$1] " after the rename to " last[$1]
         if (!synced[$1, from]) print "no fsync of " from " before it was renamed to " to
         waiting[$1] = folder(to); last[$1] = to
      }
      END { for (pid in waiting) if (waiting[pid] != "") print "no fsync of " waiting[pid] " after the rename to " last[pid] }
   ' "$1"
}

printf '[header]\nversion = 100\npatch_count = 1\n\n[patch00]\ntitle = Lives\naddress = 75A\nvalue = 9\nmatch_value = 3\nenabled = 0\n' \
   >"$saves/battery.qpt"
e2e_default_config "disable_gui = 1
save_path = $saves"
(cd "$E2E_DIR" && exec strace -f -qq -y -o trace -e trace=openat,rename,renameat,renameat2,fsync \
   ./qelvane battery.nes >stdout 2>stderr) &
E2E_PID=$!
e2e_run_started "$E2E_PID"
e2e_window >/dev/null
e2e_point 600 400
e2e_wait_battery_game
e2e_key F5
wait_saved "$saves/battery.qv0"
e2e_key F3
wait_saved "$saves/battery.qsv"
e2e_key F12
wait_log "Replay recording session started."
e2e_key F12
wait_saved "$saves/battery.qr0"
e2e_key F1
wait_saved "$E2E_DIR/snap0000.pcx"
e2e_key Escape
e2e_wait_gone 5000 "ESC"
e2e_ended_with 0 "the run under strace"
for file in "$saves"/battery.{qv0,qsv,qr0,sav,qpt} "$E2E_DIR/snap0000.pcx" "$config"; do
   grep -qE " rename[a-z0-9]*\(.*\"${file#"$E2E_DIR"/}\"\) = 0$| rename[a-z0-9]*\(.*\"$file\"\) = 0$" "$E2E_DIR/trace" ||
      e2e_fail "${file##*/} was not renamed into place ($(e2e_how_it_ended))"
done
faults=$(rename_faults "$E2E_DIR/trace")
[ -z "$faults" ] || e2e_fail "$(e2e_how_it_ended): $faults"
ls "$E2E_DIR" "$saves" | grep -q '\.tmp$' && e2e_fail "a temporary file was left behind"
e2e_pass "$(grep -cE ' rename[a-z0-9]*\(.* = 0$' "$E2E_DIR/trace") files (states, replay, snapshot, battery RAM," \
   "patch list, settings) synced, renamed into place and their folder synced after each rename"

# ---------------------------------------------------------------- two runs in one folder

# A window 1000 pixels across: the second screen brings it to its own 640
# (and its 16 bits).
two_runs_config() {
   e2e_config <<CFG
[sound]
alsa_device = null

[gui]
first_run = 0

[video]
screen_width = 1000
screen_height = 480
CFG
}
READY_LINES=("GUI: 1000x480 32-bit, X11 window." "GUI: 640x480 16-bit, X11 window.")

# What a run alone on each screen leaves.
for screen in 0 1; do
   two_runs_config
   rm -f "$E2E_DIR/messages.log"
   DISPLAY="$display.$screen" e2e_launch
   wait_log "${READY_LINES[$screen]}"
   kill -TERM "$E2E_PID"
   e2e_wait_gone 5000 "SIGTERM"
   e2e_ended_with 143 "the run alone on screen $screen"
   cp "$config" "$E2E_DIR/alone.$screen"
done
cmp -s "$E2E_DIR/alone.0" "$E2E_DIR/alone.1" && e2e_fail "the two screens gave the same settings file"

# A run under strace whose every fsync takes 0.3 s: run_slowed SCREEN;
# sets SLOWED_PID (strace's) and PROGRAM_PID.
run_slowed() {
   (cd "$E2E_DIR" && DISPLAY="$display.$1" exec strace -f -qq -o /dev/null -e trace=fsync \
      -e inject=fsync:delay_enter=300000 ./qelvane >"stdout.$1" 2>"stderr.$1") &
   SLOWED_PID=$!
   PROGRAM_PID=""
   for _ in $(seq 100); do
      PROGRAM_PID=$(pgrep -P "$SLOWED_PID" || true)
      [ -n "$PROGRAM_PID" ] && return 0
      sleep 0.05
   done
   e2e_fail "the run under strace on screen $1 did not start"
}

# Both stopped together, SIGTERM to the first and SIGINT to the second: both
# write the settings file at once, each fsync slowed so that the writes
# overlap.
wins=(0 0)
for try in $(seq 20); do
   two_runs_config
   rm -f "$E2E_DIR/messages.log"
   run_slowed 0
   first=$SLOWED_PID first_program=$PROGRAM_PID
   E2E_PID=$first
   e2e_run_started "$first"
   run_slowed 1
   second=$SLOWED_PID second_program=$PROGRAM_PID
   wait_log "${READY_LINES[0]}"
   wait_log "${READY_LINES[1]}"
   kill -TERM "$first_program"
   kill -INT "$second_program"
   set +e; wait "$first"; first_rc=$?; wait "$second"; second_rc=$?; set -e
   E2E_PID=""
   E2E_RC=$first_rc
   [ "$first_rc.$second_rc" = 143.130 ] ||
      e2e_fail "try $try: the runs ended with $(e2e_status_text "$first_rc") and $(e2e_status_text "$second_rc")," \
         "not 143 and 130: $(cat "$E2E_DIR"/stderr.[01] | grep -v '^ALSA' | head -n 4)"
   reports=$(grep -h "Could not" "$E2E_DIR"/stderr.[01] || true)
   [ -z "$reports" ] || e2e_fail "try $try: $reports"
   if cmp -s "$config" "$E2E_DIR/alone.0"; then
      wins[0]=$((wins[0] + 1))
   elif cmp -s "$config" "$E2E_DIR/alone.1"; then
      wins[1]=$((wins[1] + 1))
   else
      e2e_fail "try $try: the settings file is neither run's: $(diff "$E2E_DIR/alone.0" "$config" | head -n 10)"
   fi
   ls "$E2E_DIR" | grep -q '\.tmp$' && e2e_fail "try $try: a temporary file was left behind: $(ls "$E2E_DIR")"
done
e2e_pass "20 pairs of runs stopped together, their writes overlapping: exit codes 143 and 130, nothing" \
   "reported, and the settings file whole (the first run's ${wins[0]} times, the second's ${wins[1]})"

# ---------------------------------------------------------------- a full save folder

# The save folder on a file system of 64 KB of its own, filled, in a mount
# namespace of the run's own (which needs root).
if [ "$(id -u)" != 0 ] || ! unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs "$1"' _ "$saves" 2>/dev/null; then
   e2e_note "a full save folder is a tmpfs in a mount namespace of the run's own, which needs root and a" \
      "system that lets it make one"
   exit 0
fi
e2e_default_config "disable_gui = 1
save_path = $saves"
rm -f "$E2E_DIR/messages.log"
(cd "$E2E_DIR" && exec unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs "$1" &&
   { head -c 1048576 /dev/zero >"$1/filler" 2>/dev/null; exec ./qelvane battery.nes; }' _ "$saves" >stdout 2>stderr) &
E2E_PID=$!
e2e_run_started "$E2E_PID"
e2e_window >/dev/null
e2e_point 600 400
e2e_wait_battery_game
full="No space left on device."
e2e_key F5
wait_log "Could not save the machine state to $saves/battery.qv0: $full"
e2e_key F3
wait_log "Could not save the machine state to $saves/battery.qsv: $full"
e2e_key F12
wait_log "Replay recording session started."
e2e_key F12
wait_log "Could not save the replay to $saves/battery.qr0: $full"
e2e_key Escape
e2e_wait_gone 5000 "ESC"
e2e_ended_with 2 "the run with a full save folder"
e2e_expect_in stderr "Could not save the battery RAM to $saves/battery.sav: $full"
e2e_pass "a full save folder: F5, F3 and F12 give the system's reason, and the exit code is 2"
