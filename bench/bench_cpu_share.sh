#!/usr/bin/env bash
# Processor share of the real program playing at its normal rate (60 frames
# a second, the frame timer on) with the default settings and sound on
# ALSA's null device, for each cpu_usage mode: the program's user and system
# time from /proc over a span after start-up, divided by that span, in cores.
#   bench/bench_cpu_share.sh [BUILD_DIR] [SECONDS] [CARTRIDGE]
# BUILD_DIR holds the program (default: build beside this script's folder);
# SECONDS is the span measured (default 10), after 3 s of start-up; the
# cartridge defaults to spritecans. Also prints the share of each thread and
# the frames drawn per second, which must stay at 60.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(readlink -f "${1:-$here/../build}")
seconds=${2:-10}
roms=${QELVANE_SHARED_ROMS:-$here/../../shared/roms}
cartridge=${3:-$roms/spritecans-2011/spritecans.nes}
settle=3

[ -x "$build/qelvane" ] || { echo "bench_cpu_share: no qelvane in $build" >&2; exit 1; }
[ -f "$cartridge" ] || { echo "bench_cpu_share: $cartridge is not available here" >&2; exit 1; }

bench_name=bench_cpu_share
. "$here/xserver.sh"
cp "$build/qelvane" "$work/qelvane"

ticks=$(getconf CLK_TCK)

# User plus system clock ticks of a process or thread: cpu_ticks STAT_FILE.
cpu_ticks() { sed 's/.*) //' "$1" | awk '{ print $12 + $13 }'; }

# Ticks per thread name: thread_ticks PID, one "name ticks" line per thread.
thread_ticks() {
   for task in /proc/"$1"/task/*; do
      printf '%s %s\n' "$(tr ' ' '_' <"$task/comm")-${task##*/}" "$(cpu_ticks "$task/stat")"
   done
}

# measure MODE: prints "mode share fps" and the per-thread shares.
measure() {
   cat >"$work/qelvanew.cfg" <<CFG
[sound]
alsa_device = null

[gui]
first_run = 0
disable_gui = 1

[timing]
cpu_usage = $1
CFG
   (cd "$work" && exec ./qelvane "$cartridge" >stdout 2>stderr) &
   program_pid=$!
   local win; win=$(bench_window_id) || { echo "bench_cpu_share: no window" >&2; exit 1; }
   local shown; shown=$(date +%s.%N)
   sleep "$settle"
   local before after t0 t1
   before=$(cpu_ticks /proc/"$program_pid"/stat)
   thread_ticks "$program_pid" >"$work/threads.before"
   t0=$(date +%s.%N)
   sleep "$seconds"
   after=$(cpu_ticks /proc/"$program_pid"/stat)
   thread_ticks "$program_pid" >"$work/threads.after"
   t1=$(date +%s.%N)
   xdotool keydown --window "$win" Escape 2>/dev/null
   local stop; stop=$(date +%s.%N)
   sleep 0.1
   xdotool keyup --window "$win" Escape 2>/dev/null || true
   wait "$program_pid" || true
   program_pid=""
   local rendered
   rendered=$(sed -n 's/^Executed frames: [0-9]* (\([0-9]*\) rendered)\.$/\1/p' "$work/stdout")
   awk -v a="$before" -v b="$after" -v t="$ticks" -v s0="$t0" -v s1="$t1" -v m="$1" \
       -v n="${rendered:-0}" -v w0="$shown" -v w1="$stop" \
      'BEGIN { printf "cpu_usage %s: %.3f of a core (%.1f frames drawn a second)\n", m,
               (b - a) / t / (s1 - s0), n / (w1 - w0) }'
   join "$work/threads.before" "$work/threads.after" |
      awk -v t="$ticks" -v s0="$t0" -v s1="$t1" \
         '{ printf "   thread %-24s %.3f\n", $1, ($3 - $2) / t / (s1 - s0) }'
}

echo "$(basename "$cartridge"), ${seconds} s after ${settle} s of start-up:"
for mode in 1 0 2; do
   measure "$mode"
done
