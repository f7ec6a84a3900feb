#!/usr/bin/env bash
# Installs what is missing, builds the Release program and starts it:
#   ./run.sh [cartridge]
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target qelvane
cartridge=()
[ $# -gt 0 ] && cartridge=("$(readlink -f "$1")")
exec "$top/build/qelvane" "${cartridge[@]}"
