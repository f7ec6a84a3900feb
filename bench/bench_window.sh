#!/usr/bin/env bash
# Frame rate of the real program in its window, unthrottled, against the
# headless frame rate of bench_frames on the same cartridge in the same run.
#   bench/bench_window.sh [BUILD_DIR] [SECONDS] [RUNS]
# BUILD_DIR holds the program and bench/bench_frames (default: build beside
# this script's folder). Each cartridge runs RUNS times (default 3) for
# SECONDS each (default 5) in a 640x480 window at 32 bits under a private X
# server with the default blitter, frame_skip_min = 1 (the loop never waits
# for the frame timer) and the default cpu_usage; the medians are printed.
# The window figure counts the frames drawn between the window's appearance
# and ESC. bench_frames renders no sound, so the compared window figure is
# taken with the sound output off ([audio] enable_output = 0, the sound unit
# still runs its register writes); the figure with sound on ALSA's null
# device is printed beside it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(readlink -f "${1:-$here/../build}")
seconds=${2:-5}
runs=${3:-3}
roms=${QELVANE_SHARED_ROMS:-$here/../../shared/roms}
cartridges=(spritecans-2011/spritecans.nes nes15-1.0.0/nes15-NTSC.nes instr_test-v5/official_only.nes)

[ -x "$build/qelvane" ] && [ -x "$build/bench/bench_frames" ] ||
   { echo "bench_window: no qelvane and bench/bench_frames in $build" >&2; exit 1; }

bench_name=bench_window
. "$here/xserver.sh"

cp "$build/qelvane" "$work/qelvane"
cat >"$work/settings" <<CFG
[sound]
alsa_device = null

[audio]
enable_output = 1

[gui]
first_run = 0
disable_gui = 1

[timing]
frame_skip_min = 1

[video]
screen_width = 640
screen_height = 480
color_depth = 32
CFG

now() { date +%s.%N; }

# Frames drawn per second in the window: window_fps CARTRIDGE SOUND (0 or 1).
window_fps() {
   sed "s/^enable_output = .*/enable_output = $2/" "$work/settings" >"$work/qelvanew.cfg"
   (cd "$work" && exec ./qelvane "$1" >stdout 2>stderr) &
   program_pid=$!
   local win; win=$(bench_window_id) || { echo "bench_window: no window for $1" >&2; exit 1; }
   local start; start=$(now)
   sleep "$seconds"
   xdotool keydown --window "$win" Escape 2>/dev/null
   local stop; stop=$(now)
   sleep 0.1
   xdotool keyup --window "$win" Escape 2>/dev/null || true
   wait "$program_pid" || true
   program_pid=""
   local rendered
   rendered=$(sed -n 's/^Executed frames: [0-9]* (\([0-9]*\) rendered)\.$/\1/p' "$work/stdout")
   [ -n "$rendered" ] || { echo "bench_window: no frame count for $1" >&2; cat "$work/stderr" >&2; exit 1; }
   awk -v n="$rendered" -v a="$start" -v b="$stop" 'BEGIN { printf "%.0f", n / (b - a) }'
}

headless_fps() {
   "$build/bench/bench_frames" "$1" 20000 | sed -n 's/.*: \([0-9.]*\) frames\/s.*/\1/p' |
      awk '{ printf "%.0f", $1 }'
}

median() { tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-16s %10s %10s %7s %12s\n' cartridge window headless ratio "with sound"
for cartridge in "${cartridges[@]}"; do
   path="$roms/$cartridge"
   [ -f "$path" ] || { echo "bench_window: $cartridge is not available here, skipped" >&2; continue; }
   w=() h=() ws=()
   for _ in $(seq "$runs"); do
      w+=("$(window_fps "$path" 0)")
      h+=("$(headless_fps "$path")")
      ws+=("$(window_fps "$path" 1)")
   done
   wm=$(echo "${w[*]}" | median)
   hm=$(echo "${h[*]}" | median)
   wsm=$(echo "${ws[*]}" | median)
   printf '%-16s %10s %10s %7.2f %12s\n' "$(basename "$cartridge" .nes)" "$wm" "$hm" \
      "$(awk -v a="$wm" -v b="$hm" 'BEGIN { print a / b }')" "$wsm"
done
