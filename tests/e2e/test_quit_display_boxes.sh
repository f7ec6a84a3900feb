# The display's end while the program waits in one of the boxes that wait
# for the user, and the program's window destroyed from outside.
#
# The X server ends (as at a logout, alone or together with SIGHUP) while
# the exit question, the file selector, a "- Error -" alert or a warning box
# is open: the boxes change nothing of the machine, so they rest, and the
# files of the run are written. The window destroyed with `xdotool
# windowclose` (as a crashed window manager or a tool does), in a game or in
# the menu: the X server refuses every drawing after it, which counts as the
# display's end. A refusal that is not about the window (the X server cannot
# reach the program's shared memory, as in a container that keeps its own)
# ends the program the same way, with a line that says so. Each round checks
# the battery file (the run's start count
# and "SAVE"), every key of the settings (and, with the warning box of a
# failed driver change open, that the driver stored is still the automatic
# one), the exit code (1 for the display's
# end, 129 with SIGHUP), that the line of the display's end came once, and
# that no temporary file and no box is left.
source "$QELVANE_E2E_LIB"
e2e_battery_game_files
config() { e2e_default_config "save_path = $saves"; }
# Warning boxes stay up until they are ended.
e2e_waiting_message_box

# How long the program may take to end: writing and syncing three files
# takes 50 to 300 ms here, but a sync can wait seconds behind other builds'
# writes on a busy disk; the bound catches a program that never ends.
END_MS=5000

# A game of the battery cartridge, with the pointer in the window.
start_game() {
   config
   e2e_launch battery.nes
   e2e_window >/dev/null
   e2e_point 600 400
   e2e_wait_battery_game
}

# The keys every run writes: those of a run ended with Main > Exit.
e2e_start_x
start_game
e2e_key Escape
e2e_wait_menu
e2e_exit_with_cartridge
e2e_settings_keys "$E2E_DIR/qelvanew.cfg" >"$E2E_DIR/every_key"
e2e_battery_holds "$saves/battery.sav" 1 ||
   e2e_fail "the run ended with Main > Exit left a battery file of $(e2e_battery_shows "$saves/battery.sav")"
e2e_stop "$E2E_XVFB_PID"
E2E_XVFB_PID=""

# Opening each box from the menu interface over the game.
open_question() {
   e2e_open_menu m
   e2e_key x
   e2e_wait_alert
}
open_selector() {
   e2e_open_menu m
   e2e_key o
   e2e_wait_alert
}
open_error() {
   # Options > Input > Configure..., then a device before a player.
   e2e_open_menu o
   e2e_key_shown i "the Input menu"
   e2e_key_shown c "the input dialog"
   e2e_key_shown a "the \"- Error -\" alert"
}
open_warning() {
   # Video > Driver > Windows > GDI, a driver that is not here.
   e2e_open_menu v
   e2e_press d w g
   for _ in $(seq 100); do
      if e2e_holds xmessage.log "set_gfx_mode() failed" && [ -s "$E2E_DIR/box.pid" ] &&
         kill -0 "$(cat "$E2E_DIR/box.pid")" 2>/dev/null; then
         return 0
      fi
      sleep 0.1
   done
   e2e_fail "no warning box came up"
}

# The files of round RUN and the ending: expect_kept RUN CODE WHAT LINE.
expect_kept() {
   local run=$1 code=$2 what=$3 line=$4
   e2e_ended_with "$code" "$what"
   e2e_expect_run_kept "$saves/battery.sav" "$run" "$what"
   [ "$(grep -c -F "$line" "$E2E_DIR/stderr")" = 1 ] ||
      e2e_fail "$what ($(e2e_how_it_ended)): the console does not say once: $line"
   e2e_expect_not_in stderr "held up"
   e2e_expect_not_in xmessage.log "Runtime assertion error"
   # A box the program ended goes once the system has reaped it.
   if [ -s "$E2E_DIR/box.pid" ]; then
      for _ in $(seq 20); do
         kill -0 "$(cat "$E2E_DIR/box.pid")" 2>/dev/null || return 0
         sleep 0.1
      done
      e2e_fail "$what ($(e2e_how_it_ended)): a box is still up"
   fi
}

CONNECTION_LOST="The connection to the X server was lost; the program ends."
WINDOW_LOST="The X server refused to draw in the program's window (it was destroyed); the program ends."

# Each round has an X server of its own: the box open, whether SIGHUP comes
# at the server's end, and the exit code.
run=1
while read -r box signal code; do
   run=$((run + 1))
   rm -f "$E2E_DIR/xmessage.log" "$E2E_DIR/box.pid"
   e2e_start_x
   start_game
   e2e_key Escape
   e2e_wait_menu
   "open_$box"
   what="the X server's end with the $box open"
   [ "$signal" = none ] || what="$what and SIG$signal"
   # At a logout the server's end and the signal come together.
   kill -TERM "$E2E_XVFB_PID"
   [ "$signal" = none ] || kill -s "$signal" "$E2E_PID"
   e2e_wait_gone "$END_MS" "$what"
   wait "$E2E_XVFB_PID" 2>/dev/null || true
   E2E_XVFB_PID=""
   expect_kept "$run" "$code" "$what" "$CONNECTION_LOST"
   # The mode the failed change started from is the one kept.
   [ "$box" != warning ] || grep -qxF "driver = 0" "$E2E_DIR/qelvanew.cfg" ||
      e2e_fail "$what: the settings keep the driver that failed: $(grep -F "driver = " "$E2E_DIR/qelvanew.cfg")"
   e2e_pass "$what: the files are kept, gone in $E2E_TOOK ms with exit code $code"
done <<TABLE
question none 1
selector none 1
error none 1
warning none 1
question HUP 129
selector HUP 129
error HUP 129
warning HUP 129
TABLE

# The window destroyed in a game and in the menu interface.
e2e_start_x
for place in game menu; do
   run=$((run + 1))
   rm -f "$E2E_DIR/xmessage.log" "$E2E_DIR/box.pid"
   start_game
   if [ "$place" = menu ]; then
      e2e_key Escape
      e2e_wait_menu
   fi
   what="the window destroyed in the $place"
   xdotool windowclose "$(e2e_window)"
   e2e_wait_gone "$END_MS" "$what"
   expect_kept "$run" 1 "$what" "$WINDOW_LOST"
   e2e_expect_not_in stderr "X Error"
   e2e_pass "$what: the files are kept, gone in $E2E_TOOK ms with exit code 1"
done

# The X server cannot attach the shared memory of a program in an IPC
# namespace of its own (a container that does not share the host's): its
# first picture is refused at the start, which is no destroyed window.
what="the X server refusing the program's shared memory"
if ! unshare --ipc true 2>/dev/null; then
   e2e_note "$what: an IPC namespace of the program's own needs root"
   exit 0
fi
REFUSED="The X server refused a request of the program; the program ends."
config
e2e_check_x
(cd "$E2E_DIR" && exec unshare --ipc ./qelvane battery.nes >stdout 2>stderr) &
E2E_PID=$!
e2e_run_started "$E2E_PID"
e2e_wait_gone "$END_MS" "$what"
e2e_ended_with 1 "$what"
[ "$(grep -c -F "$REFUSED" "$E2E_DIR/stderr")" = 1 ] ||
   e2e_fail "$what ($(e2e_how_it_ended)): the console does not say once: $REFUSED"
e2e_expect_not_in stderr "$WINDOW_LOST"
e2e_expect_not_in stderr "X Error"
e2e_pass "$what: gone in $E2E_TOOK ms with exit code 1, saying so"
