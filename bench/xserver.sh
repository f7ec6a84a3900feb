# shellcheck shell=bash
# Sourced by the benchmark scripts that run the real program: a work folder
# removed at exit, a private Xvfb as DISPLAY, and a stand-in for xmessage so
# that a message box cannot block a run. The caller names itself in
# $bench_name and may set $program_pid, which is killed at exit. Also gives
# bench_window_id.
for tool in Xvfb xdotool; do
   command -v "$tool" >/dev/null || { echo "$bench_name: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qelvane-bench.XXXXXX")
xvfb_pid=""
program_pid=""
cleanup() {
   [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
   [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
   rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "$bench_name: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

mkdir "$work/stub"
printf '#!/bin/sh\nexit 0\n' >"$work/stub/xmessage"
chmod +x "$work/stub/xmessage"
export PATH="$work/stub:$PATH"

# The program's window once it shows (up to 10 s), or failure.
bench_window_id() {
   local win
   for _ in $(seq 200); do
      win=$(xdotool search --onlyvisible --name '^Qelvane' 2>/dev/null | head -n1 || true)
      [ -n "$win" ] && { echo "$win"; return 0; }
      sleep 0.05
   done
   return 1
}
