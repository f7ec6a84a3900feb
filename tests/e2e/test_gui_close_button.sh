# The close button (X) of a dialog closes it and leaves the menu interface
# as it was: the screen is the one before the dialog opened, and the Help
# menu is drawn in the same font and place as before, pixel for pixel.
source "$QELVANE_E2E_LIB"

e2e_start_x

# The program's window as it shows now, with the pointer out of the way:
# window_shot FILE [W H].
window_shot() {
   local ox oy
   e2e_point 600 400
   read -r ox oy < <(e2e_window_origin)
   import -window root "$E2E_DIR/root.png"
   convert "$E2E_DIR/root.png" -crop "${2:-640}x${3:-480}+$ox+$oy" +repage "$1"
}

# The menu bar with the Help menu open, as the top of the window shows it.
help_shot() {
   e2e_menu h
   sleep 0.7
   window_shot "$1" 640 200
   e2e_key Escape
   sleep 0.3
}

differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

e2e_default_config
e2e_launch
e2e_window >/dev/null
e2e_point 600 400
e2e_wait_menu
window_shot "$E2E_DIR/desktop.png"
help_shot "$E2E_DIR/help.png"

# Each dialog: the menu keys that open it and the middle of its close button.
# The font is 6 x 8 pixels, so "About" (288 x 260) is centred at (176, 110)
# with its X at (440, 114), "Shortcuts" (335 x 212) at (152, 134) with its X
# at (463, 138), and "Input" (233 x 193) at (203, 143) with its X at (412, 147).
while IFS='|' read -r name keys x y; do
   # shellcheck disable=SC2086
   e2e_key $keys
   sleep 0.7
   window_shot "$E2E_DIR/open.png"
   [ "$(differing "$E2E_DIR/open.png" "$E2E_DIR/desktop.png")" -gt 1000 ] || e2e_fail "$name did not open"
   e2e_click "$x" "$y"
   window_shot "$E2E_DIR/closed.png"
   [ "$(differing "$E2E_DIR/closed.png" "$E2E_DIR/desktop.png")" = 0 ] ||
      e2e_fail "the screen after $name's close button is not the one before it opened"
   help_shot "$E2E_DIR/help_after.png"
   [ "$(differing "$E2E_DIR/help_after.png" "$E2E_DIR/help.png")" = 0 ] ||
      e2e_fail "the Help menu is drawn differently after $name was closed with its close button"
   e2e_pass "$name's close button leaves the menus as they were"
done <<TABLE
About|alt+h a|448|120
Shortcuts|alt+h s|471|144
Input|alt+o i c|420|153
TABLE

e2e_key Escape
e2e_wait_exit 20
e2e_expect_rc 0
