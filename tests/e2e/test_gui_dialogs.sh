# The standard dialog runner and the themed check box under X, through the
# test driver that runs dialogs of the menu interface on their own: the
# stored positions under [dialogs] (centred without one, honoured, rewritten
# by a click on the frame, moved by a drag, kept on the screen), and a check
# box callback that runs once per click.
source "$QELVANE_E2E_LIB"

e2e_need_driver
e2e_start_x

# The "Save State" dialog on the 640 x 480 window; the driver reports its
# size. Its title strip is grabbed 40 pixels right and 5 down from its corner.

# Waits for the Nth report of a closed dialog and prints its position "X Y".
closed_at() {
   for _ in $(seq 100); do
      [ "$(grep -c '^closed' "$E2E_DIR/stdout")" -ge "$1" ] && break
      sleep 0.1
   done
   sed -n 's/^closed -\{0,1\}[0-9]* at \([0-9]*\),\([0-9]*\) .*/\1 \2/p' "$E2E_DIR/stdout" | sed -n "$1p"
}

# Allegro's configuration keys end at a blank: the title's blank is a '_'.
stored() { sed -n 's/^Save_State = //p' "$E2E_DIR/qelvanew.cfg"; }
hex_position() { printf '%X' $((($1 << 16) | $2)); }

e2e_default_config
e2e_driver dialog 5

# No stored position: centred, and closing it unmoved stores nothing.
e2e_key Escape
read -r x y < <(closed_at 1)
read -r W H < <(sed -n 's/^closed .* size \([0-9]*\)x\([0-9]*\)$/\1 \2/p' "$E2E_DIR/stdout" | head -n1)
[ "$x $y" = "$(((640 - W) / 2)) $(((480 - H) / 2))" ] || e2e_fail "not centred: $x $y"
[ -z "$(stored)" ] || e2e_fail "an unmoved dialog stored its position"
e2e_pass "no stored position centres the dialog"

# A click on the frame without moving closes and reopens the dialog in the
# same place and stores that place.
e2e_click $((x + 40)) $((y + 5))
e2e_key Escape
read -r x2 y2 < <(closed_at 2)
[ "$x2 $y2" = "$x $y" ] || e2e_fail "a click moved the dialog to $x2 $y2"
[ "$(stored)" = "$(hex_position "$x" "$y")" ] || e2e_fail "a click stored $(stored), not $(hex_position "$x" "$y")"
e2e_pass "a click on the frame stores the same position"

# A drag by (+30, +20) stores the moved position.
e2e_drag $((x + 40)) $((y + 5)) 30 20
e2e_key Escape
read -r x3 y3 < <(closed_at 3)
[ "$x3 $y3" = "$((x + 30)) $((y + 20))" ] || e2e_fail "dragged to $x3 $y3"
[ "$(stored)" = "$(hex_position $((x + 30)) $((y + 20)))" ] || e2e_fail "the drag stored $(stored)"
e2e_pass "a drag stores the moved position"

# Dragged past the top-left corner, the dialog stays on the screen, and so
# does the stored position.
e2e_drag $((x3 + 40)) $((y3 + 5)) -400 -300
e2e_key Escape
read -r x4 y4 < <(closed_at 4)
[ "$x4 $y4" = "0 0" ] || e2e_fail "dragged past the corner to $x4 $y4"
[ "$(stored)" = "0" ] || e2e_fail "a drag past the corner stored $(stored)"
e2e_pass "a drag past the top-left corner stores a position on the screen"
e2e_key Escape
e2e_wait_exit 20

# A stored position is honoured; one off the screen (as earlier versions
# stored after such a drag) is brought back onto it.
e2e_default_config "
[dialogs]
Save_State = 640032"
e2e_driver dialog 1
e2e_key Escape
[ "$(closed_at 1)" = "100 50" ] || e2e_fail "the stored position 100,50 gave $(closed_at 1)"
e2e_wait_exit 20
e2e_default_config "
[dialogs]
Save_State = FFE2FFF0"
e2e_driver dialog 1
e2e_key Escape
[ "$(closed_at 1)" = "$((640 - W)) $((480 - H))" ] || e2e_fail "an off-screen position gave $(closed_at 1)"
e2e_wait_exit 20
e2e_pass "a stored position is honoured and kept on the screen"

# The check box: its callback runs once per click, however long the button
# is held, and once for its shortcut key.
e2e_default_config
e2e_driver check
# The driver's check dialog is 250 x 104, centred; its box is at (20, 40).
x=$(((640 - 250) / 2)) y=$(((480 - 104) / 2))
e2e_point $((x + 25)) $((y + 45))
xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; sleep 0.5
xdotool mousedown 1; sleep 1.5; xdotool mouseup 1; sleep 0.5
e2e_key e
e2e_key o
e2e_wait_exit 20
[ "$(grep -c '^toggled' "$E2E_DIR/stdout")" = 3 ] || e2e_fail "toggles: $(grep '^toggled' "$E2E_DIR/stdout" | tr '\n' ' ')"
[ "$(sed -n 's/^toggled \(.*\)/\1/p' "$E2E_DIR/stdout" | tr '\n' ' ')" = "1 1 2 0 3 1 " ] || e2e_fail "toggle states: $(grep '^toggled' "$E2E_DIR/stdout" | tr '\n' ' ')"
e2e_expect_in stdout "closed 3 at"
e2e_pass "the check box callback runs once per click and once for its key"
