#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and
# end-to-end tests on the Release build, then the unit tests again built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and last the fuzz targets'
# short runs. A stage whose tests fail does not keep the later ones from
# running; the script fails at the end if any did. A failed build stops it.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
failed=()
# run_tests NAME COMMAND...: runs one stage's tests, noting a failure.
run_tests() {
   local name=$1; shift
   "$@" || failed+=("$name")
}
"$top/scripts/deps.sh"

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$jobs"
run_tests "unit and end-to-end tests" ctest --test-dir "$top/build" --output-on-failure -j"$jobs"

cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQELVANE_SANITIZE=ON -DQELVANE_BENCH=OFF >/dev/null
cmake --build "$top/build-sanitize" -j"$jobs" --target qelvane_unit
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   run_tests "sanitizer build's unit tests" ctest --test-dir "$top/build-sanitize" -L unit --output-on-failure -j"$jobs"

# The fuzz targets (clang's libFuzzer, with both sanitizers), each for a short
# fixed number of runs from its seeds; any finding fails.
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQELVANE_FUZZ=ON -DQELVANE_BENCH=OFF >/dev/null
cmake --build "$top/build-fuzz" -j"$jobs" --target qelvane_fuzz
run_tests "fuzz runs" ctest --test-dir "$top/build-fuzz" -L fuzz --output-on-failure -j"$jobs"

if [ ${#failed[@]} -gt 0 ]; then
   printf 'FAILED: %s\n' "${failed[@]}" >&2
   exit 1
fi
