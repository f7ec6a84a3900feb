# Shared by the end-to-end tests. A test is run as `bash test_X.sh QELVANE`:
# it sources this file, which copies the program into a folder of its own
# (the config and log sit beside the executable), puts a recording xmessage
# first on PATH, and offers helpers to run it under a private X server.
set -euo pipefail

E2E_BINARY=$(readlink -f "$1")
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/qelvane-e2e.XXXXXX")
E2E_XVFB_PID=""
E2E_PID=""
E2E_RC=""
# The program's last run as the helpers saw it, for the report of a failure:
# its process ("run" for one in the foreground), when it started, when it was
# seen to have ended, and the time limit e2e_run gave it.
E2E_RUN_PID=""
E2E_RUN_START_MS=""
E2E_RUN_END_MS=""
E2E_RUN_LIMIT=""
# A command that fails outside the checks ends the test through set -e; it is
# kept for the report (errtrace: also inside functions).
E2E_FAILED_COMMAND=""
set -E
trap 'E2E_FAILED_COMMAND="line $LINENO: $BASH_COMMAND (status $?)"' ERR

# Ends a background process of the test: e2e_stop PID. The program ends
# through its shut-down on the signal; a process still there after three
# seconds (the X server, or a program hung in its shut-down) is killed.
e2e_stop() {
   kill "$1" 2>/dev/null || return 0
   for _ in $(seq 30); do
      kill -0 "$1" 2>/dev/null || break
      sleep 0.1
   done
   kill -9 "$1" 2>/dev/null || true
   wait "$1" 2>/dev/null || true
}

e2e_cleanup() {
   local status=$?
   # A test that failed without saying so (set -e) is reported here.
   if [ "$status" -ne 0 ] && [ "$status" -ne "${E2E_SKIP_CODE:-77}" ] && [ ! -e "$E2E_DIR/reported" ]; then
      echo "FAIL: the test ended with status $status${E2E_FAILED_COMMAND:+ after $E2E_FAILED_COMMAND}" >&2
      e2e_dump
   fi
   [ -n "$E2E_PID" ] && e2e_stop "$E2E_PID"
   [ -n "$E2E_XVFB_PID" ] && e2e_stop "$E2E_XVFB_PID"
   if [ -z "${E2E_KEEP:-}" ]; then rm -rf "$E2E_DIR"; else echo "kept $E2E_DIR"; fi
}
trap e2e_cleanup EXIT

cp "$E2E_BINARY" "$E2E_DIR/qelvane"
# Sound clients (the program through ALSA's PulseAudio plugin, pactl) keep
# their runtime files in the test's folder: without a runtime folder they
# make one in /tmp, which stays.
export XDG_RUNTIME_DIR="$E2E_DIR/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$E2E_DIR/stub"
cat > "$E2E_DIR/stub/xmessage" <<STUB
#!/bin/sh
printf '%s\n' "\$*" >> "$E2E_DIR/xmessage.log"
exit 0
STUB
chmod +x "$E2E_DIR/stub/xmessage"
export PATH="$E2E_DIR/stub:$PATH"

# Ends the test as failed, with what became of the program and the last lines
# it wrote. Inside $(...) the exit ends only that subshell, so the test's own
# shell is told to end as well (a loop that asks again would otherwise go on
# failing until ctest's time limit); the mark keeps the report from being
# given twice.
E2E_TOP_PID=$$
trap 'exit 1' USR1
e2e_fail() {
   echo "FAIL: $*" >&2
   [ -e "$E2E_DIR/reported" ] || e2e_dump
   : >"$E2E_DIR/reported"
   [ "$BASH_SUBSHELL" -eq 0 ] || kill -USR1 "$E2E_TOP_PID" 2>/dev/null || true
   exit 1
}
e2e_pass() { echo "PASS: $*"; }
# Ends the test as skipped: ctest shows it so (its SKIP_RETURN_CODE is 77).
E2E_SKIP_CODE=77
e2e_skip() { echo "SKIP: $*"; exit "$E2E_SKIP_CODE"; }
# A part of a test left out while the rest runs: noted, not a skip.
e2e_note() { echo "NOT RUN: $*"; }

# What became of the program, then the last lines of its output, its log, the
# recorded message boxes and the X server's log.
e2e_dump() {
   e2e_report_run >&2
   for f in stdout stderr messages.log xmessage.log xvfb.log; do
      [ -f "$E2E_DIR/$f" ] && { echo "--- $f, last lines:"; tail -n 20 "$E2E_DIR/$f" | cut -c 1-400; } >&2
   done
   return 0
}

# Notes the start of a program run: e2e_run_started PID ("run" for one in the
# foreground).
e2e_run_started() {
   E2E_RUN_PID=$1
   E2E_RUN_START_MS=$(e2e_now_ms)
   E2E_RUN_END_MS=""
   E2E_RUN_LIMIT=""
   E2E_RC=""
}

# Collects the exit status of the program that ended in the background.
e2e_collect() {
   set +e; wait "$E2E_PID" 2>/dev/null; E2E_RC=$?; set -e
   [ "$E2E_PID" = "$E2E_RUN_PID" ] && E2E_RUN_END_MS=$(e2e_now_ms)
   E2E_PID=""
}

# The exit status with what it means: e2e_status_text STATUS.
e2e_status_text() {
   local text="exit status $1"
   if [ -n "$E2E_RUN_LIMIT" ] && [ "$1" = 124 ]; then
      text="$text (timeout's: still running after ${E2E_RUN_LIMIT} s, it ended on timeout's SIGTERM)"
   elif [ -n "$E2E_RUN_LIMIT" ] && [ "$1" = 137 ]; then
      text="$text (timeout's: still running after ${E2E_RUN_LIMIT} s and killed 3 s after its SIGTERM)"
   elif [ "$1" -gt 128 ] && [ "$1" -lt 160 ]; then
      text="$text (128 + SIG$(kill -l $(($1 - 128)) 2>/dev/null || echo "?"))"
   fi
   echo "$text"
}

# One line on the program's last run: whether it still runs, its exit status,
# and how long it ran.
e2e_report_run() {
   local now since=""
   now=$(e2e_now_ms)
   [ -n "$E2E_RUN_START_MS" ] && since="$((now - E2E_RUN_START_MS)) ms"
   if [ -z "$E2E_RUN_PID" ]; then
      echo "--- the program: not started"
   elif [ -n "$E2E_PID" ] && [ "$E2E_PID" != "$E2E_RUN_PID" ]; then
      # Started by the test itself, not through the helpers.
      if kill -0 "$E2E_PID" 2>/dev/null; then
         echo "--- the program: still running (pid $E2E_PID, started by the test; its start time is not known)"
      else
         echo "--- the program: ended (pid $E2E_PID, started by the test; its status and time are not known)"
      fi
   elif [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null; then
      echo "--- the program: still running, $since after its start"
   elif [ -n "$E2E_PID" ] && [ "$BASH_SUBSHELL" -gt 0 ]; then
      echo "--- the program: ended by now, at most $since after its start"
   elif [ -n "$E2E_PID" ]; then
      e2e_collect
      echo "--- the program: ended by now with $(e2e_status_text "$E2E_RC"), at most $since after its start"
   elif [ -n "$E2E_RUN_END_MS" ]; then
      echo "--- the program: ended with $(e2e_status_text "$E2E_RC") after $((E2E_RUN_END_MS - E2E_RUN_START_MS)) ms"
   else
      # The test waited for it, or stopped it, itself.
      echo "--- the program: ended${E2E_RC:+ with $(e2e_status_text "$E2E_RC")}, as the test saw; it started $since before this report"
   fi
}

# The config, from standard input. Without sound hardware the tests use
# ALSA's null device.
e2e_config() { cat > "$E2E_DIR/qelvanew.cfg"; }
e2e_default_config() {
   e2e_config <<CFG
[sound]
alsa_device = null

[gui]
first_run = 0
$*
CFG
}

# The cartridge helpers set the variable VAR to the cartridge's path in the
# test's own shell (inside $(...) a skip would end only the subshell, so
# they refuse to run there).
# e2e_shared_rom VAR PATH: a cartridge from the public set, or skip the test.
e2e_shared_rom() {
   e2e_rom_call $#
   e2e_set_rom "$1" "${QELVANE_SHARED_ROMS:-}/$2" || e2e_skip "test cartridge $2 is not available here"
}

# e2e_find_shared_rom VAR PATH: the same for a part of a test, which is left
# out (false, and noted) when the cartridge is not here.
e2e_find_shared_rom() {
   e2e_rom_call $#
   e2e_set_rom "$1" "${QELVANE_SHARED_ROMS:-}/$2" && return 0
   e2e_note "test cartridge $2 is not available here"
   return 1
}

# e2e_shared_tool VAR NAME: a tool from the shared tools folder
# ($QELVANE_SHARED_TOOLS, ../shared/tools beside the checkout), or skip the
# test.
e2e_shared_tool() {
   e2e_rom_call $#
   local path="${QELVANE_SHARED_TOOLS:-}/$2"
   [ -x "$path" ] || e2e_skip "shared tool $2 is not available here"
   printf -v "$1" '%s' "$path"
}

# e2e_own_rom VAR NAME: one of our own test cartridges, or skip the test.
e2e_own_rom() {
   e2e_rom_call $#
   e2e_set_rom "$1" "${QELVANE_TEST_ROMS:-}/$2.nes" || e2e_skip "test cartridge $2 was not assembled (cc65 missing?)"
}

# e2e_find_own_rom VAR NAME: the same for a part of a test.
e2e_find_own_rom() {
   e2e_rom_call $#
   e2e_set_rom "$1" "${QELVANE_TEST_ROMS:-}/$2.nes" && return 0
   e2e_note "test cartridge $2 was not assembled (cc65 missing?)"
   return 1
}

e2e_rom_call() {
   [ "$1" -eq 2 ] || e2e_fail "${FUNCNAME[1]} takes a variable name and a file name"
   [ "$BASH_SUBSHELL" -eq 0 ] || e2e_fail "${FUNCNAME[1]} called inside \$(...)"
}

e2e_set_rom() {
   [ -f "$2" ] || return 1
   printf -v "$1" '%s' "$2"
}

# A private X server; DISPLAY points at it afterwards. By default the server
# resets itself whenever its last client leaves, and a connection that is
# still being set up then (the program starting while one of the test's
# xdotool calls ends) is cut off: the program stops with "no system driver".
# -noreset keeps the server as it is between the program runs of a test.
# e2e_start_x [SCREEN [ARGUMENT...]]: the first screen's size and depth, and
# further arguments for Xvfb (more screens: ":N.1" names the second).
e2e_start_x() {
   local fifo="$E2E_DIR/display"
   # The server's redirection empties the file only once it starts: a second
   # server of a test would else be taken to have the number of the first.
   rm -f "$fifo"
   Xvfb -displayfd 3 -screen 0 "${1:-1024x768x24}" "${@:2}" -nolisten tcp -noreset 3>"$fifo" >"$E2E_DIR/xvfb.log" 2>&1 &
   E2E_XVFB_PID=$!
   for _ in $(seq 100); do
      [ -s "$fifo" ] && break
      sleep 0.1
   done
   [ -s "$fifo" ] || e2e_fail "Xvfb did not start"
   export DISPLAY=":$(head -n1 "$fifo")"
   # Under load the server may take a moment to accept clients.
   for _ in $(seq 100); do
      xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
      sleep 0.1
   done
   e2e_fail "Xvfb does not accept clients"
}

# Before a program run: a private X server that has gone would only show as
# the program's own failure to start.
e2e_check_x() {
   if [ -n "$E2E_XVFB_PID" ] && ! kill -0 "$E2E_XVFB_PID" 2>/dev/null; then
      e2e_fail "the X server has ended"
   fi
   return 0
}

# Runs the program to its end: e2e_run TIMEOUT [ARGS...]; sets E2E_RC.
e2e_run() {
   local limit=$1; shift
   e2e_check_x
   e2e_run_started run
   E2E_RUN_LIMIT=$limit
   set +e
   (cd "$E2E_DIR" && timeout -k 3 "$limit" ./qelvane "$@" >stdout 2>stderr)
   E2E_RC=$?
   set -e
   E2E_RUN_END_MS=$(e2e_now_ms)
}

# Starts the program in the background: e2e_launch [ARGS...].
e2e_launch() {
   e2e_check_x
   (cd "$E2E_DIR" && exec ./qelvane "$@" >stdout 2>stderr) &
   E2E_PID=$!
   e2e_run_started "$E2E_PID"
}

# Waits for the running program to end: e2e_wait_exit TIMEOUT; sets E2E_RC.
# A program still running then is stopped when the test ends.
e2e_wait_exit() {
   local limit=$1 start
   start=$(e2e_now_ms)
   while kill -0 "$E2E_PID" 2>/dev/null; do
      [ $(($(e2e_now_ms) - start)) -le $((limit * 1000)) ] || e2e_fail "the program did not exit within ${limit}s"
      sleep 0.1
   done
   e2e_collect
}

# Waits for the running program to end soon after it was asked to:
# e2e_wait_gone LIMIT_MS WHAT; sets E2E_RC and E2E_TOOK (the milliseconds it
# took), fails when it is still running after LIMIT_MS.
e2e_wait_gone() {
   local limit=$1 what=$2 start
   start=$(e2e_now_ms)
   while kill -0 "$E2E_PID" 2>/dev/null; do
      [ $(($(e2e_now_ms) - start)) -le "$limit" ] || e2e_fail "still running ${limit} ms after $what"
      sleep 0.05
   done
   E2E_TOOK=$(($(e2e_now_ms) - start))
   e2e_collect
}
e2e_now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The program's window id, once it is mapped.
e2e_window() {
   local id=""
   for _ in $(seq 100); do
      id=$(xdotool search --onlyvisible --name '^Qelvane' 2>/dev/null | head -n1 || true)
      [ -n "$id" ] && break
      sleep 0.1
   done
   [ -n "$id" ] || e2e_fail "no Qelvane window appeared"
   echo "$id"
}

# Presses and lets go of each key in the program's window, holding it HOLD
# seconds and pausing GAP after it: e2e_send_keys HOLD GAP KEY... A key that
# ends the program may close the window before it is let go; it is let go
# all the same, or the X server would repeat it into the next program run.
e2e_send_keys() {
   local hold=$1 gap=$2; shift 2
   local win; win=$(e2e_window)
   for k in "$@"; do
      xdotool keydown --window "$win" "$k"; sleep "$hold"
      xdotool keyup --window "$win" "$k" 2>/dev/null || xdotool keyup "$k"; sleep "$gap"
   done
}

# Moves the X focus to the program's window, then presses keys there:
# e2e_key KEY...
e2e_key() {
   xdotool windowfocus --sync "$(e2e_window)" 2>/dev/null || true
   e2e_send_keys 0.15 0.1 "$@"
}

# Keys sent straight to the program's window without moving the X focus:
# e2e_press KEY... (after the focus has been moved to the window, as e2e_key
# does, now and then a key of a quick sequence is lost, which long runs of
# menu keys cannot afford).
e2e_press() { e2e_send_keys 0.1 0.08 "$@"; }

# e2e_run_reporting_cartridge NAME SECONDS TEXT: runs the battery-backed
# NAME.nes from the program's folder for SECONDS, ends it with ESC and checks
# the $6000 report in the NAME.sav that the program writes at exit: status 0,
# the signature DE B0 61, and TEXT as the first line of the result text.
e2e_run_reporting_cartridge() {
   local name=$1 seconds=$2 text=$3 sav="$E2E_DIR/$1.sav"
   rm -f "$sav"
   e2e_launch "$name.nes"
   e2e_window >/dev/null
   sleep "$seconds"
   e2e_key Escape
   e2e_wait_exit 20
   e2e_expect_rc 0
   e2e_expect_not_in stderr "PANIC"
   [ -f "$sav" ] || e2e_fail "$name: no $name.sav written at exit"
   [ "$(stat -c %s "$sav")" = 8192 ] || e2e_fail "$name: $name.sav is not 8 KB"
   local head; head=$(od -An -tx1 -N4 "$sav" | tr -d ' \n')
   local got; got=$(head -c 256 "$sav" | tail -c +5 | tr '\0' '\n' | sed -n 1p)
   [ "$head" = "00deb061" ] || e2e_fail "$name: status and signature $head, text: $got"
   [ "$got" = "$text" ] || e2e_fail "$name: text '$got', expected '$text'"
   e2e_pass "$name reports: $got"
}

# A screenshot of the root window as PNG: e2e_screenshot FILE.
e2e_screenshot() { import -window root "$1"; }

e2e_expect_rc() { [ "$E2E_RC" = "$1" ] || e2e_fail "exit code $E2E_RC, expected $1"; }

# e2e_holds FILE TEXT: FILE (relative to the program's folder) contains TEXT
# as it stands, line ends and all (grep -F would take each line of TEXT as a
# pattern of its own, and an empty line matches anything).
e2e_holds() {
   local content
   content=$(cat "$E2E_DIR/$1" 2>/dev/null; printf x)
   [[ "${content%x}" == *"$2"* ]]
}
e2e_expect_in() { e2e_holds "$1" "$2" || e2e_fail "$1 lacks: $2"; }
e2e_expect_not_in() { ! e2e_holds "$1" "$2" || e2e_fail "$1 has: $2"; }

# ---------------------------------------------------------------- the menu interface

# Window points below are relative to the program's window.
e2e_window_origin() {
   local geometry
   geometry=$(xdotool getwindowgeometry --shell "$(e2e_window)")
   echo "$(sed -n 's/^X=//p' <<<"$geometry") $(sed -n 's/^Y=//p' <<<"$geometry")"
}

# The colour at window point X Y, as #RRGGBB: e2e_pixel X Y [SCREENSHOT]
# (a fresh screenshot of the root window unless one is given).
e2e_pixel() {
   local x=$1 y=$2 shot=${3:-} ox oy
   read -r ox oy < <(e2e_window_origin)
   if [ -z "$shot" ]; then shot="$E2E_DIR/pixel.png"; import -window root "$shot"; fi
   convert "$shot" -crop "1x1+$((ox + x))+$((oy + y))" -depth 8 txt:- | tail -n1 | awk '{print $3}'
}

# Pixels of COLOR in a window rectangle: e2e_count_color SHOT X Y W H COLOR.
e2e_count_color() {
   local ox oy
   read -r ox oy < <(e2e_window_origin)
   convert "$1" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -fill black +opaque "$6" \
      -fill white -opaque "$6" -format "%[fx:int(mean*w*h+0.5)]" info:
}

# Waits up to SECONDS for window point X Y to show COLOR; false when it never
# does: e2e_wait_pixel X Y COLOR SECONDS.
e2e_wait_pixel() {
   for _ in $(seq $(($4 * 5))); do
      [ "$(e2e_pixel "$1" "$2")" = "$3" ] && return 0
      sleep 0.2
   done
   return 1
}

# The menu bar in the default theme: its background at (18, 18).
E2E_MENU_BAR_COLOR="#005400"
e2e_wait_menu() {
   e2e_wait_pixel 18 18 "$E2E_MENU_BAR_COLOR" "${1:-20}" || e2e_fail "the menu bar did not appear"
}

# An alert box in the middle of a 640 x 480 window (its fill is the theme's
# window colour, the same as the menu bar's in the default theme).
e2e_alert_shown() {
   [ "$(e2e_count_color "$1" 270 228 100 24 "$E2E_MENU_BAR_COLOR")" -gt 1200 ]
}
e2e_wait_alert() {
   for _ in $(seq $((${1:-20} * 5))); do
      import -window root "$E2E_DIR/alert.png"
      e2e_alert_shown "$E2E_DIR/alert.png" && return 0
      sleep 0.2
   done
   e2e_fail "no alert appeared"
}

# Main > Exit from the open menu interface while a cartridge is loaded:
# answers the question with Return and expects a clean end.
e2e_exit_with_cartridge() {
   e2e_menu m
   e2e_key x
   e2e_wait_alert
   e2e_key Return
   e2e_wait_exit 20
   e2e_expect_rc 0
}

# Moves the pointer to window point X Y (which also gives the window the
# focus): e2e_point X Y.
e2e_point() {
   local ox oy
   read -r ox oy < <(e2e_window_origin)
   xdotool mousemove -- $((ox + $1)) $((oy + $2))
   sleep 0.2
}

# Clicks window point X Y with the left button.
e2e_click() {
   e2e_point "$1" "$2"
   xdotool mousedown 1; sleep 0.15; xdotool mouseup 1
   sleep 0.4
}

# Drags with the left button from window point X Y by DX DY: e2e_drag X Y DX DY.
e2e_drag() {
   local ox oy
   read -r ox oy < <(e2e_window_origin)
   e2e_point "$1" "$2"
   xdotool mousedown 1; sleep 0.3
   xdotool mousemove -- $((ox + $1 + $3)) $((oy + $2 + $4)); sleep 0.3
   xdotool mouseup 1
   sleep 0.5
}

# Opens a menu of the menu bar by its underlined letter: e2e_menu LETTER.
e2e_menu() { e2e_key "alt+$1"; }

# A part of the program's window as it shows now, as PNG: e2e_shot FILE
# [W H [X Y]] (the whole 640 x 480 window by default).
e2e_shot() {
   local ox oy
   read -r ox oy < <(e2e_window_origin)
   import -window root "$E2E_DIR/root.png"
   convert "$E2E_DIR/root.png" -crop "${2:-640}x${3:-480}+$((ox + ${4:-0}))+$((oy + ${5:-0}))" +repage "$1"
}

# The number of pixels in which two pictures of the same size differ.
e2e_differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# e2e_wait_shot WANT FILE REFERENCE [W H [X Y]]: takes shots of that part of
# the window into FILE until one is what WANT asks for: SAME, the same as
# REFERENCE pixel for pixel; STEADY, the same as the shot before it (the
# program has finished drawing; REFERENCE is not used); or a number N, steady
# and differing from REFERENCE in more than N pixels. False when none is
# within 20 s; E2E_DIFFERING holds the count of the last shot.
e2e_wait_shot() {
   local want=$1 file=$2 reference=$3 previous="$E2E_DIR/previous.png" start steady
   shift 3
   start=$(e2e_now_ms)
   e2e_shot "$previous" "$@"
   while :; do
      sleep 0.1
      e2e_shot "$file" "$@"
      steady=0
      [ "$(e2e_differing "$file" "$previous")" = 0 ] && steady=1
      E2E_DIFFERING=0
      [ "$want" = STEADY ] || E2E_DIFFERING=$(e2e_differing "$file" "$reference")
      case $want in
         SAME) [ "$E2E_DIFFERING" = 0 ] && return 0 ;;
         STEADY) [ "$steady" = 1 ] && return 0 ;;
         *) [ "$steady" = 1 ] && [ "$E2E_DIFFERING" -gt "$want" ] && return 0 ;;
      esac
      [ $(($(e2e_now_ms) - start)) -le 20000 ] || return 1
      cp "$file" "$previous"
   done
}

# Presses a key in the menu interface and waits until the window shows that
# it was handled, leaving that shot in key_shown.png: e2e_key_shown KEY WHAT.
# The window must change in more pixels than the program's pointer takes
# when it moves (about 160), and hold still. A menu may drop the letter of an
# item that came before it was open: the next key waits for this.
e2e_key_shown() {
   e2e_shot "$E2E_DIR/before_key.png"
   e2e_key "$1"
   e2e_wait_shot 400 "$E2E_DIR/key_shown.png" "$E2E_DIR/before_key.png" ||
      e2e_fail "$2 did not show after $1 (the window changed in $E2E_DIFFERING pixels)"
}

# Opens a menu of the menu bar by its letter and waits until it is drawn:
# e2e_open_menu LETTER.
e2e_open_menu() { e2e_key_shown "alt+$1" "the menu"; }

# Runs the program without a cartridge, where it waits in its menu
# interface, and leaves the menu with ESC once it is drawn:
# e2e_run_menu TIMEOUT [ARGS...]; sets E2E_RC.
e2e_run_menu() {
   local limit=$1; shift
   e2e_launch "$@"
   e2e_window >/dev/null
   e2e_wait_menu "$limit"
   e2e_key Escape
   e2e_wait_exit "$limit"
}

# ---------------------------------------------------------------- the dialog test driver

# The test driver (tests/e2e/gui_driver.cpp), which runs dialogs of the menu
# interface on their own, beside the program; skips the test when it was
# not built.
e2e_need_driver() {
   [ -x "${QELVANE_GUI_DRIVER:-}" ] || e2e_skip "the dialog test driver was not built"
   cp "$QELVANE_GUI_DRIVER" "$E2E_DIR/gui_driver"
}

# Starts the driver in the background and waits until it has drawn its
# screen: e2e_driver ARGS... Its reports go to stdout in the test's folder.
e2e_driver() {
   e2e_check_x
   (cd "$E2E_DIR" && exec ./gui_driver "$@" >stdout 2>stderr) &
   E2E_PID=$!
   e2e_run_started "$E2E_PID"
   e2e_window >/dev/null
   e2e_wait_report '^ready' 10
   sleep 0.5
}

# Waits up to SECONDS (default 10) for a line of the program's stdout that
# matches the regular expression: e2e_wait_report REGEX [SECONDS].
e2e_wait_report() {
   for _ in $(seq $((${2:-10} * 10))); do
      grep -q -- "$1" "$E2E_DIR/stdout" 2>/dev/null && return 0
      sleep 0.1
   done
   e2e_fail "no report matching '$1'"
}

# ---------------------------------------------------------------- the end of a run

# How the program ended, for the messages of the tests that end it (after
# e2e_wait_gone): its exit status and how long it took to end.
e2e_how_it_ended() { echo "$(e2e_status_text "$E2E_RC") after $E2E_TOOK ms"; }

# e2e_ended_with CODE WHAT: the program ended with exit code CODE; a failure
# says how it did end.
e2e_ended_with() {
   [ "$E2E_RC" = "$1" ] || e2e_fail "$2: $(e2e_how_it_ended), expected exit code $1"
}

# The keys of a settings file, one "[section] key" a line, sorted:
# e2e_settings_keys FILE.
e2e_settings_keys() {
   awk '/^\[/ { section = $0; next } / = / { sub(/ = .*/, ""); print section " " $0 }' "$1" | sort
}

# e2e_battery_game_files: our battery cartridge as battery.nes in the
# test's folder, and an empty save folder beside it, $saves.
e2e_battery_game_files() {
   e2e_own_rom battery battery
   cp "$battery" "$E2E_DIR/battery.nes"
   saves="$E2E_DIR/saves"
   mkdir "$saves"
}

# e2e_note_every_key_of_an_esc_run: a run of the battery game (under the
# test's own `config`) ended with ESC; the keys of its settings file, those
# every run writes, go to $E2E_DIR/every_key for e2e_expect_run_kept.
e2e_note_every_key_of_an_esc_run() {
   config
   e2e_launch battery.nes
   e2e_window >/dev/null
   e2e_key Escape
   e2e_wait_exit 20
   e2e_expect_rc 0
   e2e_settings_keys "$E2E_DIR/qelvanew.cfg" >"$E2E_DIR/every_key"
}

# e2e_battery_holds FILE COUNT: the battery file of our battery cartridge
# is whole and holds the start count COUNT and its mark "SAVE".
e2e_battery_holds() {
   [ -f "$1" ] && [ "$(stat -c %s "$1")" = 8192 ] &&
      [ "$(od -An -tu1 -N1 "$1" | tr -d ' ')" = "$2" ] &&
      [ "$(dd if="$1" bs=1 skip=1 count=4 2>/dev/null)" = "SAVE" ]
}

# Our battery cartridge leaves the picture off: once it runs (and has counted
# its start in the work RAM), the window shows the grey of its backdrop.
E2E_BATTERY_BACKDROP="#717171"
e2e_wait_battery_game() {
   e2e_wait_pixel 320 240 "$E2E_BATTERY_BACKDROP" 20 ||
      e2e_fail "the game's picture did not appear: $(e2e_pixel 320 240) at (320, 240)"
}

# What a battery file holds, for a failure message: e2e_battery_shows FILE.
e2e_battery_shows() {
   [ -f "$1" ] || { echo "no file"; return; }
   echo "$(stat -c %s "$1") bytes beginning $(od -An -tx1 -N5 "$1" | tr -s ' ')"
}

# Message boxes that stay up: the recording xmessage of this folder then
# waits (as a box waits for its OK) until it is ended, 30 s at most. The
# process of the box last shown is in box.pid.
e2e_waiting_message_box() {
   cat > "$E2E_DIR/stub/xmessage" <<STUB
#!/bin/sh
printf '%s\n' "\$*" >> "$E2E_DIR/xmessage.log"
echo \$\$ > "$E2E_DIR/box.pid"
exec sleep 30
STUB
}

# Two signals to a process with GAP seconds between them (0: none), the
# pause taken without starting a process, so that it is as short as asked:
# e2e_signal_pair FIRST SECOND GAP PID.
e2e_signal_pair() {
   local first=$1 second=$2 gap=$3 pid=$4 pause
   # A pipe that never gets a line: reading it waits out the timeout.
   exec {pause}<> <(:)
   kill -s "$first" "$pid"
   [ "$gap" = 0 ] || read -r -t "$gap" -u "$pause" || true
   kill -s "$second" "$pid"
   exec {pause}<&-
}

# Waits up to 10 s until the program's main thread has stayed in one system
# call (the same call, arguments and place) for MS milliseconds, as it does
# when a call it made does not return: e2e_wait_main_thread_held MS WHAT.
e2e_wait_main_thread_held() {
   local file="/proc/$E2E_PID/task/$E2E_PID/syscall" start held_since="" last="" now call
   start=$(e2e_now_ms)
   while now=$(e2e_now_ms) && [ $((now - start)) -le 10000 ]; do
      call=$(cat "$file" 2>/dev/null) || e2e_fail "$2: the main thread's system call cannot be read"
      if [ "$call" != "$last" ] || [ "$call" = running ]; then
         last=$call
         held_since=$now
      elif [ $((now - held_since)) -ge "$1" ]; then
         return 0
      fi
      sleep 0.02
   done
   e2e_fail "$2: the main thread was never held in one call for $1 ms (last: $last)"
}

# What keeps the real-time sound sink (the shared tool realtime-sound and
# the PulseAudio programs it runs) from running here, or nothing.
e2e_sound_sink_missing() {
   local program
   [ -x "${QELVANE_SHARED_TOOLS:-}/realtime-sound" ] || { echo "shared tool realtime-sound is not available here"; return; }
   for program in pulseaudio parecord pactl; do
      command -v "$program" >/dev/null ||
         { echo "$program is not installed (Debian packages pulseaudio, pulseaudio-utils)"; return; }
   done
}

# The real-time sound sink for the program runs that follow, until
# e2e_stop_sound_sink (skips the test when it cannot run): PULSE_SERVER is
# exported for them, and E2E_SOUND_SERVER_PID is the sound server's process
# (kill -STOP it for a sound server that stops answering; the tool wakes it
# at the end, also when the test's folder is removed first).
e2e_start_sound_sink() {
   local missing
   missing=$(e2e_sound_sink_missing)
   [ -z "$missing" ] || e2e_skip "$missing"
   rm -f "$E2E_DIR/sink" "$E2E_DIR/sink.done"
   "$QELVANE_SHARED_TOOLS/realtime-sound" "$E2E_DIR/sink.wav" bash -c \
      'printf "%s\n%s\n" "$PULSE_SERVER" "$REALTIME_SOUND_SERVER_PID" > "$1.new" && mv "$1.new" "$1"
       while [ ! -e "$2" ] && [ -d "${2%/*}" ]; do sleep 0.1; done' _ "$E2E_DIR/sink" "$E2E_DIR/sink.done" >/dev/null 2>&1 &
   E2E_SINK_PID=$!
   for _ in $(seq 100); do
      [ -s "$E2E_DIR/sink" ] && break
      sleep 0.1
   done
   [ -s "$E2E_DIR/sink" ] || e2e_fail "the real-time sound sink did not start"
   PULSE_SERVER=$(sed -n 1p "$E2E_DIR/sink")
   E2E_SOUND_SERVER_PID=$(sed -n 2p "$E2E_DIR/sink")
   export PULSE_SERVER
}
e2e_stop_sound_sink() {
   touch "$E2E_DIR/sink.done"
   wait "$E2E_SINK_PID" 2>/dev/null || true
   unset PULSE_SERVER
}

# Waits up to SECONDS (default 10) until the program plays into the sink.
e2e_wait_sound_stream() {
   for _ in $(seq $((${1:-10} * 10))); do
      [ -n "$(pactl list short sink-inputs 2>/dev/null)" ] && return 0
      sleep 0.1
   done
   e2e_fail "the program's sound did not reach the sink"
}

# e2e_expect_run_kept BATTERY RUN WHAT: after a run of our battery cartridge
# ended, its battery file holds the start count RUN and "SAVE", the settings
# file holds every key of $E2E_DIR/every_key (the keys of a run that ended
# normally), and no temporary file of a write is left in the test's folder.
e2e_expect_run_kept() {
   local missing left
   e2e_battery_holds "$1" "$2" ||
      e2e_fail "$3 ($(e2e_how_it_ended)): the battery file holds $(e2e_battery_shows "$1"), not start $2 and SAVE"
   missing=$(comm -13 <(e2e_settings_keys "$E2E_DIR/qelvanew.cfg") "$E2E_DIR/every_key" | head -n 5)
   [ -z "$missing" ] || e2e_fail "$3 ($(e2e_how_it_ended)): the settings file lacks $(echo $missing)"
   left=$(find "$E2E_DIR" -name '*.tmp' | head -n 3)
   [ -z "$left" ] || e2e_fail "$3 ($(e2e_how_it_ended)): temporary files are left: $(echo $left)"
}
