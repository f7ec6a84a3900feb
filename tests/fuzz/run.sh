#!/usr/bin/env bash
# Runs one fuzz target for longer: tests/fuzz/run.sh TARGET SECONDS [JOBS]
#
# TARGET is the name after "fuzz_" (rom, state, replay, patches, text, config, sound).
# The fuzz build goes to build-fuzz/ (made when missing). New inputs go to a
# scratch corpus, build-fuzz/corpus/TARGET, that starts from the committed
# seeds, so the seeds in tests/fuzz/corpus stay small; findings (crash-*,
# timeout-*, leak-*, oom-*) are written to build-fuzz/findings/TARGET. The
# closing lines of the log give the executions and the coverage reached.
set -euo pipefail
if [ $# -lt 2 ]; then
   echo "usage: $0 TARGET SECONDS [JOBS]" >&2
   exit 2
fi
target=$1
seconds=$2
jobs=${3:-1}
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$top/build-fuzz
seeds=$top/tests/fuzz/corpus/$target
dict=$top/tests/fuzz/$target.dict

if [ ! -f "$top/tests/fuzz/fuzz_$target.cpp" ]; then
   echo "$0: no fuzz target \"$target\"" >&2
   exit 2
fi
# Runs of several targets at once share the build: one builds at a time.
mkdir -p "$build"
exec 9>"$build/.run.lock"
flock 9
if [ ! -f "$build/CMakeCache.txt" ]; then
   CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQELVANE_FUZZ=ON -DQELVANE_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target "fuzz_$target" >/dev/null
flock -u 9
exec 9>&-

corpus=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
options=(-max_total_time="$seconds" -max_len=65536 -timeout=25 -rss_limit_mb=2048
         -artifact_prefix="$findings/" -print_final_stats=1)
[ -f "$dict" ] && options+=(-dict="$dict")
[ "$jobs" -gt 1 ] && options+=(-fork="$jobs" -ignore_crashes=0)

log=$build/findings/$target.log
echo "fuzz_$target for ${seconds}s into $corpus (log $log)"
status=0
(cd "$findings" && "$build/tests/fuzz/fuzz_$target" "${options[@]}" "$corpus" "$seeds") >"$log" 2>&1 || status=$?
grep -E "DONE|^#[0-9]+: cov" "$log" | tail -1 || true
grep -E "stat::(number_of_executed_units|average_exec_per_sec)" "$log" || true
if [ "$status" -ne 0 ] || ls "$findings" | grep -qE '^(crash|timeout|leak|oom|slow-unit)-'; then
   echo "fuzz_$target: FINDINGS (exit $status), see $log and $findings" >&2
   exit 1
fi
echo "fuzz_$target: no findings"
