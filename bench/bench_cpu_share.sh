#!/usr/bin/env bash
# Processor share of the real program playing at its normal rate (60 frames
# a second) with the default settings, for each cpu_usage mode: the
# program's user and system time from /proc over a span after start-up,
# divided by that span, in cores. The sound plays into a sink that takes it
# in real time (../shared/tools/realtime-sound, a private PulseAudio null
# sink), so the audio stream paces the frames as a sound card does; without
# that tool or PulseAudio it goes to ALSA's null device, which takes it at
# any pace, and the script says so.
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
cartridge=$(readlink -f "${3:-$roms/spritecans-2011/spritecans.nes}")
realtime_sound=${QELVANE_SHARED_TOOLS:-$here/../../shared/tools}/realtime-sound
settle=3

[ -x "$build/qelvane" ] || { echo "bench_cpu_share: no qelvane in $build" >&2; exit 1; }
[ -f "$cartridge" ] || { echo "bench_cpu_share: $cartridge is not available here" >&2; exit 1; }

bench_name=bench_cpu_share
. "$here/xserver.sh"
cp "$build/qelvane" "$work/qelvane"

# The real-time sink, or ALSA's null device.
sink=pulse
if [ ! -x "$realtime_sound" ] || ! command -v pulseaudio >/dev/null; then
   echo "bench_cpu_share: no real-time sink here ($realtime_sound, pulseaudio): sound on ALSA's null device"
   sink=null
fi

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
alsa_device = $sink

[gui]
first_run = 0
disable_gui = 1

[timing]
cpu_usage = $1
CFG
   if [ "$sink" = pulse ]; then
      # The sink's server runs for the program's lifetime; its recording is not needed.
      (cd "$work" && exec "$realtime_sound" "$work/sink.wav" ./qelvane "$cartridge" >stdout 2>stderr) &
      sink_pid=$!
      program_pid=""
      for _ in $(seq 100); do
         program_pid=$(pgrep -P "$sink_pid" -x qelvane || true)
         [ -n "$program_pid" ] && break
         sleep 0.05
      done
      [ -n "$program_pid" ] || { echo "bench_cpu_share: the program did not start" >&2; exit 1; }
   else
      (cd "$work" && exec ./qelvane "$cartridge" >stdout 2>stderr) &
      program_pid=$!
      sink_pid=$program_pid
   fi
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
   wait "$sink_pid" || true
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

echo "$(basename "$cartridge"), ${seconds} s after ${settle} s of start-up, sound on the $sink device:"
for mode in 1 0 2; do
   measure "$mode"
done
