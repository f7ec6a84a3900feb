#!/usr/bin/env bash
# How fast the dialogs of the menu interface take typed keys, and Allegro's
# own file selector beside them.
#   bench/bench_typing.sh [BUILD_DIR] [RUNS]
# BUILD_DIR holds tests/qelvane_gui_driver (default: build beside this
# script's folder), which runs each dialog through the program's own dialog
# runner (Main > Open... for the file selector) in a 640x480 window under a
# private X server. Into each dialog xdotool types 40 keys and then ESC:
# into the title field of Save State, the title and (after Tab) the code
# field of Add Cheat, the player keys 1 to 4 of the Input dialog, the path
# of the file selector. Each is typed twice, as fast as xdotool sends (about
# 200 keys a second), which gives the keys the dialog takes a second (the
# keys over the time from the first key sent until the dialog has closed),
# and at 25 keys a second, which gives how long after the last key the
# dialog is done (its lag: the text the user typed shows that much later).
# "fields" tells whether the fields held what was typed. The medians of
# RUNS runs (default 3) are printed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(readlink -f "${1:-$here/../build}")
runs=${2:-3}
driver="$build/tests/qelvane_gui_driver"
[ -x "$driver" ] || { echo "bench_typing: no tests/qelvane_gui_driver in $build" >&2; exit 1; }

bench_name=bench_typing
. "$here/xserver.sh"

cp "$driver" "$work/gui_driver"
mkdir "$work/folder"
cat >"$work/qelvanew.cfg" <<CFG
[sound]
alsa_device = null

[gui]
first_run = 0
open_path = $work/folder/

[video]
screen_width = 640
screen_height = 480
CFG

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The centre of object N of dialog NAME, in the window: centre NAME N.
centre() {
   (cd "$work" && ./gui_driver layout "$1") |
      sed -n "s/^object $2 at \([0-9]*\),\([0-9]*\) size \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p" |
      { read -r x y w h; echo "$((x + w / 2)) $((y + h / 2))"; }
}

# Moves the pointer to window point X Y of WINDOW and, with CLICK 1, clicks
# there: point WINDOW X Y CLICK.
point() {
   local geometry ox oy
   geometry=$(xdotool getwindowgeometry --shell "$1")
   ox=$(sed -n 's/^X=//p' <<<"$geometry")
   oy=$(sed -n 's/^Y=//p' <<<"$geometry")
   xdotool mousemove -- $((ox + $2)) $((oy + $3))
   sleep 0.2
   if [ "$4" = 1 ]; then
      xdotool mousedown 1
      sleep 0.15
      xdotool mouseup 1
      sleep 0.3
   fi
}

wait_line() {
   for _ in $(seq 1000); do
      grep -q -- "$1" "$work/stdout" 2>/dev/null && return 0
      sleep 0.01
   done
   echo "bench_typing: no '$1' from the driver" >&2
   cat "$work/stdout" "$work/stderr" >&2
   exit 1
}

# One run: typed MODE DIALOG X Y CLICK DELAY TEXT EXPECTED; sets sent and
# done, the milliseconds from the first key to the last one sent and to the
# dialog's close, and good, 1 when the field lines are EXPECTED (a
# "|"-separated list).
typed() {
   local mode=$1 dialog=$2 x=$3 y=$4 click=$5 delay=$6 text=$7 expected=$8
   (cd "$work" && exec ./gui_driver "$mode" ${dialog:+"$dialog"} >stdout 2>stderr) &
   program_pid=$!
   local win; win=$(bench_window_id) || { echo "bench_typing: no window" >&2; exit 1; }
   wait_line '^ready'
   sleep 0.5
   point "$win" "$x" "$y" "$click"
   local start
   start=$(now_ms)
   xdotool type --delay "$delay" -- "$text"
   xdotool key Escape
   sent=$(now_ms)
   wait_line '^closed'
   done=$(now_ms)
   wait "$program_pid" || true
   program_pid=""
   local fields; fields=$(sed -n 's/^field [0-9]* //p' "$work/stdout" | paste -sd'|')
   sent=$((sent - start))
   done=$((done - start))
   good=$([ "$fields" = "$expected" ] && echo 1 || echo 0)
}

median() { tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# 40 keys for each dialog (ESC is the 41st); the title fields keep 15
# characters and the code field 10.
title=abcdefghijklmnopqrstuvwxyzabcdefghijklmn
cheat_title=abcdefghijklmnopqrstuvwxyzabc
cheat_code=ABCDEFGHIJ
players=1234123412341234123412341234123412341234
path=abcdefghijklmnopqrstuvwxyzabcdefghijklmn

# bench LABEL MODE DIALOG X Y CLICK TEXT EXPECTED
bench() {
   local label=$1 mode=$2 dialog=$3 x=$4 y=$5 click=$6 text=$7 expected=$8
   local keys=$((${#text} + 1)) rates=() lags=() ok=1 r
   for _ in $(seq "$runs"); do
      typed "$mode" "$dialog" "$x" "$y" "$click" 1 "$text" "$expected"
      rates+=("$(awk -v k="$keys" -v t="$done" 'BEGIN { printf "%.0f", k * 1000 / t }')")
      [ "$good" = 1 ] || ok=0
      typed "$mode" "$dialog" "$x" "$y" "$click" 40 "$text" "$expected"
      lags+=("$((done - sent))")
      [ "$good" = 1 ] || ok=0
   done
   r=$(echo "${rates[*]}" | median)
   printf '%-24s %10s %14s %7s\n' "$label" "$r" "$(echo "${lags[*]}" | median)" \
      "$([ "$ok" = 1 ] && echo yes || echo NO)"
}

read -r sx sy < <(centre "Save State" 4)
read -r cx cy < <(centre "Add Cheat" 4)
printf '%-24s %10s %14s %7s\n' dialog "keys/s" "lag at 25/s ms" fields
bench "Save State title" type "Save State" "$sx" "$sy" 1 "$title" "${title:0:15}"
bench "Add Cheat title, code" type "Add Cheat" "$cx" "$cy" 1 "$cheat_title	$cheat_code" \
   "${cheat_title:0:15}|$cheat_code"
# Where nothing lies: the pointer rests there without a click.
bench "Input player keys" type "Input" 4 4 0 "$players" ""
bench "file selector path" open "" 4 4 0 "$path" ""
