# Help > Shortcuts... and Help > About... in the running program: each opens
# its dialog with its texts, closes on ESC or its close button, and stores
# where it was dragged under [dialogs]; the NetPlay menu does not open.
source "$QELVANE_E2E_LIB"

e2e_start_x

# The program's font is 6 x 8 pixels, so template units scale by 6/5 across
# and 4/3 down: "Shortcuts" is 335 x 212, centred at (152, 134) on the
# 640 x 480 window, and "About" 288 x 260 at (176, 110), its close button
# at (440, 114).
TEXT="#FFFFFF"   # the default theme's text
BORDER="#00D800" # and its outlines

# Text pixels in a window rectangle of a fresh screenshot: text_in X Y W H.
text_in() {
   import -window root "$E2E_DIR/help.png"
   e2e_count_color "$E2E_DIR/help.png" "$1" "$2" "$3" "$4" "$TEXT"
}

# Opens a Help item by its letter and checks that its dialog is drawn with
# its texts: open_help LETTER X Y W H.
open_help() {
   e2e_menu h
   e2e_key "$1"
   sleep 0.7
   [ "$(e2e_pixel "$2" "$3")" = "$BORDER" ] || e2e_fail "no dialog frame at $2,$3 after Help > $1"
   [ "$(text_in "$2" "$3" "$4" "$5")" -gt 1500 ] || e2e_fail "the dialog of Help > $1 shows no texts"
}

# The dialog at X Y W H has gone.
expect_closed() {
   [ "$(text_in "$1" "$2" "$3" "$4")" -lt 200 ] || e2e_fail "the dialog at $1,$2 is still shown"
}

stored() { sed -n "s/^$1 = //p" "$E2E_DIR/qelvanew.cfg"; }
hex_position() { printf '%X' $((($1 << 16) | $2)); }

e2e_default_config
e2e_launch
e2e_window >/dev/null
e2e_point 600 400
e2e_wait_menu

# NetPlay is disabled: alt+n opens nothing, while alt+o opens Options.
e2e_menu n
sleep 0.5
[ "$(text_in 260 30 200 80)" -lt 10 ] || e2e_fail "alt+n opened the NetPlay menu"
e2e_menu o
sleep 0.5
[ "$(text_in 214 30 130 80)" -gt 100 ] || e2e_fail "alt+o opened no menu"
e2e_key Escape
sleep 0.3
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "ESC in the Options menu ended the program"
e2e_pass "the NetPlay menu does not open"

# Shortcuts: opens with its list, ESC closes it, and a drag by (+30, +20)
# stores the new place.
open_help s 152 134 335 212
e2e_key Escape
sleep 0.5
expect_closed 152 134 335 212
[ -z "$(stored Shortcuts)" ] || e2e_fail "an unmoved dialog stored its position"
open_help s 152 134 335 212
e2e_drag 192 139 30 20
e2e_key Escape
sleep 0.5
[ "$(stored Shortcuts)" = "$(hex_position 182 154)" ] || e2e_fail "the drag stored '$(stored Shortcuts)'"
open_help s 182 154 335 212
e2e_key Escape
e2e_pass "Help > Shortcuts opens, closes and keeps where it was dragged"

# About: opens with its credits, its close button closes it, and a drag by
# (-50, +40) stores the new place.
open_help a 176 110 288 260
e2e_click 448 120
expect_closed 176 110 288 260
open_help a 176 110 288 260
e2e_drag 216 115 -50 40
e2e_key Escape
sleep 0.5
[ "$(stored About)" = "$(hex_position 126 150)" ] || e2e_fail "the drag stored '$(stored About)'"
e2e_pass "Help > About opens, closes and keeps where it was dragged"

# Both places outlive the run.
e2e_key Escape
e2e_wait_exit 20
e2e_expect_rc 0
[ "$(stored Shortcuts)" = "$(hex_position 182 154)" ] || e2e_fail "Shortcuts' place was not kept"
[ "$(stored About)" = "$(hex_position 126 150)" ] || e2e_fail "About's place was not kept"
e2e_pass "the places are kept in the settings"
