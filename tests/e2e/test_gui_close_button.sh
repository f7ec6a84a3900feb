# The close button (X) of a dialog closes it and leaves the menu interface
# as it was: the screen is the one before the dialog opened, and the Help
# menu is drawn in the same font and place as before, pixel for pixel. Each
# step waits for what the program shows.
source "$QELVANE_E2E_LIB"

e2e_start_x

# The program draws its own pointer, an arrow whose black outline passes
# through the pointer's place. The shots are taken with it at (600, 400), out
# of every dialog's way.
POINTER_COLOR="#000000"

# Moves the pointer out of the way and waits until the program draws it
# there. The move is made again until then: while the menu interface starts,
# Allegro may still put the pointer elsewhere.
park_pointer() {
   local start seen
   start=$(e2e_now_ms)
   while :; do
      e2e_point 600 400
      seen=$(e2e_pixel 600 400)
      [ "$seen" = "$POINTER_COLOR" ] && return 0
      [ $(($(e2e_now_ms) - start)) -le 20000 ] ||
         e2e_fail "the program did not draw its pointer at (600, 400): $seen there"
   done
}

# The part of the window around a close button at window point X Y, as W H
# X Y: button_area X Y.
button_area() { echo 24 20 $(($1 - 12)) $(($2 - 8)); }

# open_dialog NAME KEYS X Y: opens the dialog with the menu keys, each once
# the one before has shown, and waits until its close button at X Y is
# drawn, leaving its shot in button.png: the place no longer shows the
# desktop (no menu reaches down there).
open_dialog() {
   local area keys
   read -r -a area < <(button_area "$3" "$4")
   read -r -a keys <<<"$2"
   convert "$E2E_DIR/desktop.png" -crop "${area[0]}x${area[1]}+${area[2]}+${area[3]}" +repage "$E2E_DIR/desktop_button.png"
   e2e_open_menu "${keys[0]}"
   for key in "${keys[@]:1:${#keys[@]}-2}"; do
      e2e_key_shown "$key" "the submenu of $key"
   done
   e2e_key "${keys[-1]}"
   e2e_wait_shot 10 "$E2E_DIR/button.png" "$E2E_DIR/desktop_button.png" "${area[@]}" ||
      e2e_fail "$1 did not open: the place of its close button shows the desktop ($E2E_DIFFERING pixels differ)"
}

# press_close NAME X Y: clicks the close button at window point X Y of the
# dialog open_dialog opened, each step once the program shows the one before
# it: its pointer drawn over the button, the button held down, then let go
# (the pointer stays until then: let go elsewhere, the press would count for
# nothing).
press_close() {
   local area
   read -r -a area < <(button_area "$2" "$3")
   e2e_point "$2" "$3"
   e2e_wait_shot 10 "$E2E_DIR/pointed.png" "$E2E_DIR/button.png" "${area[@]}" ||
      e2e_fail "the program did not draw its pointer on $1's close button"
   xdotool mousedown 1
   if ! e2e_wait_shot 10 "$E2E_DIR/pressed.png" "$E2E_DIR/pointed.png" "${area[@]}"; then
      xdotool mouseup 1
      e2e_fail "$1's close button did not show the press"
   fi
   xdotool mouseup 1
   e2e_wait_shot 10 "$E2E_DIR/released.png" "$E2E_DIR/pressed.png" "${area[@]}" ||
      e2e_fail "$1's close button still shows the press after it was let go"
}

close_help() {
   e2e_key Escape
   e2e_wait_shot SAME "$E2E_DIR/now.png" "$E2E_DIR/desktop.png" ||
      e2e_fail "the screen after the Help menu closed is not the one before it opened ($E2E_DIFFERING pixels differ)"
}

e2e_default_config
e2e_launch
e2e_window >/dev/null
e2e_wait_menu
park_pointer
e2e_wait_shot STEADY "$E2E_DIR/desktop.png" - || e2e_fail "the menus did not stop changing"
# The top of the window with the Help menu open.
e2e_open_menu h
convert "$E2E_DIR/key_shown.png" -crop 640x200+0+0 +repage "$E2E_DIR/help.png"
close_help

# Each dialog: the menu keys that open it and the middle of its close button.
# The font is 6 x 8 pixels, so "About" (288 x 260) is centred at (176, 110)
# with its X at (440, 114), "Shortcuts" (335 x 212) at (152, 134) with its X
# at (463, 138), and "Input" (233 x 193) at (203, 143) with its X at (412, 147).
while IFS='|' read -r name keys x y; do
   open_dialog "$name" "$keys" "$x" "$y"
   press_close "$name" "$x" "$y"
   park_pointer
   e2e_wait_shot SAME "$E2E_DIR/closed.png" "$E2E_DIR/desktop.png" ||
      e2e_fail "the screen after $name's close button is not the one before it opened ($E2E_DIFFERING pixels differ)"
   e2e_open_menu h
   e2e_wait_shot SAME "$E2E_DIR/help_after.png" "$E2E_DIR/help.png" 640 200 ||
      e2e_fail "the Help menu is drawn differently after $name was closed with its close button ($E2E_DIFFERING pixels differ)"
   close_help
   e2e_pass "$name's close button leaves the menus as they were"
done <<TABLE
About|h a|448|120
Shortcuts|h s|471|144
Input|o i c|420|153
TABLE

e2e_key Escape
e2e_wait_exit 20
e2e_expect_rc 0
