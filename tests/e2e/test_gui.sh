# The menu interface end to end: the version alert of the first run (with
# its empty second line), the menu bar in the default theme, menus opened by
# their letters, ESC without and with a cartridge, and the question before
# Exit while a cartridge runs.
source "$QELVANE_E2E_LIB"

e2e_own_rom rom sound_tone
e2e_start_x

# The window rows where each band of text starts in the middle of the
# version notice (above its button): text_band_tops SCREENSHOT.
text_band_tops() {
   local ox oy
   read -r ox oy < <(e2e_window_origin)
   convert "$1" -crop "240x36+$((ox + 200))+$((oy + 210))" +repage -colorspace gray -threshold 90% \
      -scale '1x36!' -threshold 0 txt:- |
      awk -F'[,: ]+' '/^[0-9]/ {
         bright = ($0 ~ /gray\(255\)|#FFFFFF|white/)
         if (bright && !before) { printf "%s%d", sep, 210 + $2; sep = " " }
         before = bright
      }'
}

# Frames the program reports at exit.
executed_frames() { sed -n 's/^Executed frames: \([0-9]*\) .*/\1/p' "$E2E_DIR/stdout"; }

# First run, no settings of the program's own: the version alert comes
# before the menu bar, and "o" dismisses it.
e2e_config <<CFG
[sound]
alsa_device = null
CFG
e2e_launch
e2e_window >/dev/null
e2e_point 600 400
e2e_wait_alert
[ "$(e2e_pixel 18 18 "$E2E_DIR/alert.png")" != "$E2E_MENU_BAR_COLOR" ] || e2e_fail "the menu bar is drawn before the alert is dismissed"
# Its text lines sit one font height (8 pixels) apart: the program's name
# and the web address are two lines apart, with the empty line between.
[ "$(text_band_tops "$E2E_DIR/alert.png")" = "216 232" ] ||
   e2e_fail "the version notice's text lines start at rows $(text_band_tops "$E2E_DIR/alert.png"), not 216 and 232"
e2e_key o
e2e_wait_menu
import -window root "$E2E_DIR/menu.png"
! e2e_alert_shown "$E2E_DIR/menu.png" || e2e_fail "the alert is still shown after o"
# The bar's outline and its items' background in the default theme.
[ "$(e2e_pixel 16 16 "$E2E_DIR/menu.png")" = "#00D800" ] || e2e_fail "the bar's outline is not the default theme's border colour"
[ "$(e2e_count_color "$E2E_DIR/menu.png" 18 18 300 2 "$E2E_MENU_BAR_COLOR")" -gt 500 ] || e2e_fail "the bar is not filled in the default theme's colour"
e2e_pass "the version alert first, then the menu bar in the default theme"

# ESC without a cartridge ends the program, with first_run written as 0.
e2e_key Escape
e2e_wait_exit 20
e2e_expect_rc 0
e2e_expect_in qelvanew.cfg "first_run = 0"
e2e_expect_in qelvanew.cfg "theme = 3"
e2e_expect_not_in stdout "Executed frames"
e2e_pass "ESC without a cartridge ends the program and the first run is over"

# A menu opens by its letter: Main, whose Resume is disabled without a
# cartridge (its text in the theme's disabled colour).
e2e_launch
e2e_window >/dev/null
e2e_point 600 400
e2e_wait_menu
e2e_menu m
sleep 0.5
import -window root "$E2E_DIR/main.png"
[ "$(e2e_count_color "$E2E_DIR/main.png" 24 32 140 12 "#006600")" -gt 20 ] || e2e_fail "Main > Resume is not drawn disabled"
e2e_pass "alt+m opens Main with Resume disabled"

# Help > Version shows the version alert again; the menu stays open.
e2e_key Escape
e2e_menu h
e2e_key v
e2e_wait_alert
e2e_key o
sleep 0.5
import -window root "$E2E_DIR/after-version.png"
! e2e_alert_shown "$E2E_DIR/after-version.png" || e2e_fail "the version alert stays after o"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "Help > Version ended the program"
e2e_pass "Help > Version shows the version alert"

# Options > Show Status toggles the status overlay setting.
e2e_menu o
e2e_key s
sleep 0.3
# Exit without a cartridge asks nothing.
e2e_menu m
e2e_key x
e2e_wait_exit 20
e2e_expect_rc 0
e2e_expect_in qelvanew.cfg "display_status = 1"
e2e_pass "Options > Show Status, and Main > Exit without a cartridge"

# A game: ESC opens the menu over the paused picture, ESC again resumes.
e2e_default_config
started=$(date +%s)
e2e_launch "$rom"
e2e_window >/dev/null
e2e_point 600 400
sleep 2
picture=$(e2e_pixel 320 200)
[ "$(e2e_pixel 18 18)" = "#000000" ] || e2e_fail "no black border left of the picture"
e2e_key Escape
e2e_wait_menu
[ "$(e2e_pixel 320 200)" = "$picture" ] || e2e_fail "the game picture is not shown under the menu"
sleep 4
e2e_key Escape
e2e_wait_pixel 18 18 "#000000" 10 || e2e_fail "ESC in the menu did not resume the game"
sleep 2
e2e_pass "ESC opens the menu over the game and ESC resumes it"

# Exit with a cartridge loaded asks first: Cancel (ESC) reopens the menu,
# OK (Enter) ends the program. Allegro draws the question in the window.
e2e_key Escape
e2e_wait_menu
e2e_menu m
e2e_key x
e2e_wait_alert
[ ! -s "$E2E_DIR/xmessage.log" ] || e2e_fail "the question went to a message box"
e2e_key Escape
e2e_wait_menu
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "Cancel ended the program"
e2e_exit_with_cartridge
elapsed=$(($(date +%s) - started))
frames=$(executed_frames)
[ -n "$frames" ] || e2e_fail "no frame count at exit"
# The menu was open for more than five of the seconds; the game runs 60
# frames a second at most.
[ "$frames" -le $((60 * (elapsed - 4))) ] || e2e_fail "$frames frames in $elapsed s: the game ran on under the menu"
e2e_pass "Exit asks while a cartridge is loaded ($frames frames in $elapsed s)"

# The close button and signals end the program from the open menu too,
# through the normal shut-down (the settings written) and without the
# question.
[ -x "${QELVANE_E2E_CLOSE_WINDOW:-}" ] || e2e_skip "the close-button tool was not built"
e2e_default_config
e2e_launch
win=$(e2e_window)
e2e_wait_menu
"$QELVANE_E2E_CLOSE_WINDOW" "$win" || e2e_fail "could not send the close request"
e2e_wait_exit 20
e2e_expect_rc 0
e2e_expect_in qelvanew.cfg "theme = 3"
e2e_launch "$rom"
win=$(e2e_window)
sleep 1
e2e_key Escape
e2e_wait_menu
"$QELVANE_E2E_CLOSE_WINDOW" "$win" || e2e_fail "could not send the close request"
e2e_wait_exit 20
e2e_expect_rc 0
e2e_expect_in stdout "Executed frames: "
e2e_default_config
e2e_launch
e2e_window >/dev/null
e2e_wait_menu
kill -TERM "$E2E_PID"
e2e_wait_exit 20
e2e_expect_rc 143
e2e_expect_in qelvanew.cfg "lock_recent = 0"
e2e_pass "the close button and SIGTERM end the program from the menu"
