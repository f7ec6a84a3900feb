# Every submenu of the menu tree opened from the menu bar with the keyboard
# alone, through the real menus while a cartridge is loaded: the dialog test
# driver lists, from the menu templates, the keys that reach each submenu
# (its letter, or the arrow keys where an earlier item has the same letter);
# each key path must draw a new popup of the submenu's item count, and ESC,
# once per level, must close exactly what was opened. The submenus that can
# never be chosen (the other systems' drivers, NetPlay) must open nothing.
source "$QELVANE_E2E_LIB"

[ -x "${QELVANE_GUI_DRIVER:-}" ] || e2e_skip "the dialog test driver was not built"
cp "$QELVANE_GUI_DRIVER" "$E2E_DIR/gui_driver"
e2e_own_rom rom sound_tone
e2e_start_x

e2e_default_config
(cd "$E2E_DIR" && timeout 30 ./gui_driver menu-keys >menu-keys.txt 2>driver.err) || e2e_fail "the driver could not list the menus"
count=$(grep -c '|' "$E2E_DIR/menu-keys.txt" || true)
[ "$count" = 44 ] || e2e_fail "the driver listed $count submenus, not 44"

e2e_launch "$rom"
e2e_window >/dev/null
e2e_point 600 400
sleep 1
e2e_key Escape
e2e_wait_menu

read -r ox oy < <(e2e_window_origin)
shot() { import -window root -crop "640x480+$ox+$oy" +repage "$E2E_DIR/$1"; }

# The rectangle "WxH+X+Y" around the pixels of the theme's border colour
# (the popups' outlines) that the second screenshot has and the first has not.
E2E_BORDER_COLOR="#00D800"
new_outline() {
   convert "$E2E_DIR/$1" "$E2E_DIR/$2" -compose difference -composite -fill white +opaque black "$E2E_DIR/changed.png"
   convert "$E2E_DIR/$2" -fill black +opaque "$E2E_BORDER_COLOR" -fill white -opaque "$E2E_BORDER_COLOR" "$E2E_DIR/border.png"
   convert "$E2E_DIR/changed.png" "$E2E_DIR/border.png" -compose multiply -composite -format '%@' info: 2>/dev/null
}
differs() { [ "$(compare -metric AE "$E2E_DIR/$1" "$E2E_DIR/$2" null: 2>&1)" != 0 ]; }
# shot_stable FILE: a screenshot that the next one a moment later repeats,
# so that nothing is being drawn.
shot_stable() {
   shot "$1"
   for _ in $(seq 30); do
      sleep 0.1
      shot stable.png
      differs "$1" stable.png || return 0
      mv "$E2E_DIR/stable.png" "$E2E_DIR/$1"
   done
}
# shot_when changed|same REFERENCE FILE: waits up to three seconds for the
# window to differ from (or equal) REFERENCE, then takes FILE once it is
# still.
shot_when() {
   for _ in $(seq 30); do
      shot "$3"
      if [ "$1" = changed ]; then differs "$2" "$3" && break; else differs "$2" "$3" || break; fi
      sleep 0.1
   done
   shot_stable "$3"
}
shot_stable bare.png
opened=0
while IFS='|' read -r depth items disabled path keys; do
   read -ra k <<<"$keys"
   last=$((${#k[@]} - 1))
   [ "$last" -gt 0 ] && e2e_press "${k[@]:0:$last}"
   shot_stable before.png
   e2e_press "${k[$last]}"
   shot_when changed before.png after.png
   box=$(new_outline before.png after.png)
   if [ "$disabled" = 1 ]; then
      # Its item is highlighted, but no popup is drawn; ESC leaves the
      # popups above it (or, on the bar, the highlight).
      [[ "$box" == 0x0* ]] || e2e_fail "$path: the disabled item opened $box ($keys)"
      closes=$((depth > 1 ? depth - 1 : 1))
   else
      height=$(sed 's/^[0-9]*x\([0-9]*\)+.*/\1/' <<<"$box")
      # A popup is 12 pixels an item, separators included, and its outline.
      [ "$height" = $((12 * items + 2)) ] || e2e_fail "$path: keys '$keys' drew an outline of $box, not a popup of $items items"
      closes=$depth
      opened=$((opened + 1))
   fi
   for _ in $(seq "$closes"); do e2e_press Escape; done
   shot_when same bare.png closed.png
   differs bare.png closed.png && e2e_fail "$path: ESC $closes times did not close what the keys opened"
done < <(grep '|' "$E2E_DIR/menu-keys.txt")
[ "$opened" = 40 ] || e2e_fail "$opened submenus opened, not 40"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended during the walk"
e2e_pass "the keyboard opens all 40 submenus that can be chosen; the 4 that cannot open nothing"

e2e_key Escape
sleep 1
e2e_key Escape
e2e_wait_menu
e2e_exit_with_cartridge
