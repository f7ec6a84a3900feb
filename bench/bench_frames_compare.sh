#!/usr/bin/env bash
# bench_frames of two builds in the same run: the headless frame rate of an
# earlier build (BASE) and of this one (NEW) on spritecans, nes15 and
# official_only, the runs taking turns so that both see the same machine.
#   bench/bench_frames_compare.sh BASE_BUILD_DIR [NEW_BUILD_DIR] [RUNS] [FRAMES]
# Prints the median frames per second of RUNS runs (default 7) of FRAMES
# drawn frames (default 3000) each, and NEW's speed-up over BASE.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BASE_BUILD_DIR [NEW_BUILD_DIR] [RUNS] [FRAMES]" >&2; exit 2; }
base=$(readlink -f "$1")
new=$(readlink -f "${2:-$here/../build}")
runs=${3:-7}
frames=${4:-3000}
roms=${QELVANE_SHARED_ROMS:-$here/../../shared/roms}
cartridges=(spritecans-2011/spritecans.nes nes15-1.0.0/nes15-NTSC.nes instr_test-v5/official_only.nes)

for build in "$base" "$new"; do
   [ -x "$build/bench/bench_frames" ] || { echo "bench_frames_compare: no bench/bench_frames in $build" >&2; exit 1; }
done

fps() { "$1/bench/bench_frames" "$2" "$frames" | sed -n 's/.*: \([0-9.]*\) frames\/s.*/\1/p'; }
median() { tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-16s %10s %10s %9s\n' cartridge base new speed-up
for cartridge in "${cartridges[@]}"; do
   path="$roms/$cartridge"
   [ -f "$path" ] || { echo "bench_frames_compare: $cartridge is not available here, skipped" >&2; continue; }
   b=() n=()
   for _ in $(seq "$runs"); do
      b+=("$(fps "$base" "$path")")
      n+=("$(fps "$new" "$path")")
   done
   bm=$(echo "${b[*]}" | median)
   nm=$(echo "${n[*]}" | median)
   printf '%-16s %10.0f %10.0f %8.2fx\n' "$(basename "$cartridge" .nes)" "$bm" "$nm" \
      "$(awk -v a="$bm" -v b="$nm" 'BEGIN { print b / a }')"
done
