# A warning box (the message box of the WARNING texts, an xmessage window
# the program waits for) gives way to a request to end the program: SIGTERM
# and the window's close button close the box and end the program within a
# second, and the box's text is the one it always had. The boxes here wait
# 30 s (a recording xmessage that sleeps), so that each is seen up before
# the request comes.
source "$QELVANE_E2E_LIB"
e2e_start_x
[ -x "${QELVANE_E2E_CLOSE_WINDOW:-}" ] || e2e_skip "the close-button tool was not built"
e2e_waiting_message_box

# Waits until a box showing TEXT is up and waiting: box_up TEXT.
box_up() {
   for _ in $(seq 100); do
      if e2e_holds xmessage.log "$1" && [ -s "$E2E_DIR/box.pid" ] && kill -0 "$(cat "$E2E_DIR/box.pid")" 2>/dev/null; then
         return 0
      fi
      sleep 0.1
   done
   e2e_fail "no box showing: $1"
}

while IFS='|' read -r place text request code; do
   text=$(printf '%b' "$text")
   rm -rf "$E2E_DIR/xmessage.log" "$E2E_DIR/box.pid" "$E2E_DIR/messages.log"
   e2e_default_config
   if [ "$place" = start-up ]; then
      # A log file that cannot be opened.
      mkdir "$E2E_DIR/messages.log"
      e2e_launch
   else
      # Video > Driver > Windows > DirectX, a driver that is not here.
      e2e_launch
      e2e_point 600 400
      e2e_wait_menu
      # The Video menu is seen open before its items' letters go (sent
      # straight to the window: moving the X focus to it again here, after
      # the run before, leaves the menu deaf to them).
      e2e_shot "$E2E_DIR/before_menu.png"
      e2e_press alt+v
      e2e_wait_shot 400 "$E2E_DIR/menu.png" "$E2E_DIR/before_menu.png" ||
         e2e_fail "the Video menu did not open (the window changed in $E2E_DIFFERING pixels)"
      e2e_press d w d
   fi
   win=$(xdotool search --name '^Qelvane' 2>/dev/null | head -n1 || true)
   box_up "$text"
   box=$(cat "$E2E_DIR/box.pid")
   what="$request with the box of the $place up"
   if [ "$request" = TERM ]; then
      kill -TERM "$E2E_PID"
   else
      [ -n "$win" ] || e2e_fail "$what: the program has no window"
      "$QELVANE_E2E_CLOSE_WINDOW" "$win" || e2e_fail "$what: could not send the close request"
   fi
   e2e_wait_gone 1000 "$what"
   e2e_ended_with "$code" "$what"
   ! kill -0 "$box" 2>/dev/null || e2e_fail "$what ($(e2e_how_it_ended)): the box is still up"
   e2e_pass "$what: the box closed and the program ended in $E2E_TOOK ms"
done <<TABLE
start-up|WARNING\n\nCouldn't open log file\n\nat line 31 of log|TERM|143
menu|WARNING\n\nset_gfx_mode() failed|TERM|143
menu|WARNING\n\nset_gfx_mode() failed|close|0
TABLE
