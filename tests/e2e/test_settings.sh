# The settings file survives anything: a damaged layout (an empty section,
# duplicated sections and keys, a key outside any section) settles after one
# run, and values out of range, garbled, absurd or beyond the display are
# replaced and written back so, with no message box, PANIC or abort.
source "$QELVANE_E2E_LIB"
e2e_start_x 1024x768x24

# key_copies KEY: how many lines of the settings file set KEY.
key_copies() { grep -c "^$1 = " "$E2E_DIR/qelvanew.cfg" || true; }

# A damaged layout: three runs leave the file as the first left it, with
# one copy of each key, and the value set in the file is the one in force.
e2e_config <<CFG
brightness = 90
[sound]
alsa_device = null
[gui]
first_run = 0
[video]
[audio]
sample_rate = 44100
[video]
brightness = 35
brightness = -20
[AUDIO]
sample_rate = 22050
CFG
sizes=()
for run in 1 2 3; do
   e2e_run_menu 20
   e2e_expect_rc 0
   sizes+=("$(stat -c %s "$E2E_DIR/qelvanew.cfg")")
   [ "$run" = 1 ] && cp "$E2E_DIR/qelvanew.cfg" "$E2E_DIR/after_first.cfg"
done
[ "${sizes[1]}" = "${sizes[0]}" ] && [ "${sizes[2]}" = "${sizes[0]}" ] || e2e_fail "file sizes over three runs: ${sizes[*]}"
cmp -s "$E2E_DIR/qelvanew.cfg" "$E2E_DIR/after_first.cfg" || e2e_fail "the file changed after the first run"
for key in screen_width sample_rate frame_skip_max player_1_device enable_square_1; do
   [ "$(key_copies "$key")" = 1 ] || e2e_fail "$key appears $(key_copies "$key") times"
done
# The outside key stays outside; the one in [video] is the first copy.
[ "$(key_copies brightness)" = 2 ] || e2e_fail "brightness appears $(key_copies brightness) times"
sed -n '/^\[video\]/,/^\[/p' "$E2E_DIR/qelvanew.cfg" | grep -qx "brightness = 35" || e2e_fail "the brightness of [video] is not 35"
sed -n '/^\[audio\]/,/^\[/p' "$E2E_DIR/qelvanew.cfg" | grep -qx "sample_rate = 44100" || e2e_fail "the rate of [audio] is not 44100"
[ "$(grep -c '^\[video\]' "$E2E_DIR/qelvanew.cfg")" = 1 ] || e2e_fail "more than one [video] section"
e2e_pass "damaged layout settles after one run, one copy of each key (sizes ${sizes[*]})"

# Bad values of every kind at once: each replaced, and no message box.
rm -f "$E2E_DIR/xmessage.log"
e2e_default_config "disable_gui = 7
[timing]
cpu_usage = -4
frame_skip_max = 1000
[video]
screen_width = wide
screen_height = -480
color_depth = 12
force_fullscreen = -3
blitter = -5
brightness = 500
display_status = 2
edge_clipping = 9
stretch_width = 0
stretch_height = 100000
[audio]
sample_rate = 10
pseudo_stereo = 7
[input]
player_1_device = 9"
e2e_run_menu 20
e2e_expect_rc 0
e2e_expect_not_in stderr "PANIC"
[ ! -s "$E2E_DIR/xmessage.log" ] || e2e_fail "a message box was shown: $(cat "$E2E_DIR/xmessage.log")"
for setting in "disable_gui = 0" "cpu_usage = 0" "frame_skip_max = 60" "screen_width = 640" "screen_height = 480" \
               "color_depth = 32" "force_fullscreen = 0" "blitter = 12" "brightness = 100" "display_status = 0" \
               "edge_clipping = 0" "stretch_width = 512" "stretch_height = 768" "sample_rate = 8000" \
               "pseudo_stereo = 3" "player_1_device = 1"; do
   e2e_expect_in qelvanew.cfg "$setting"
done
e2e_pass "out of range, garbled and unknown values replaced, no message box"

# A size beyond the display: a window no larger than the desktop, not an
# X error; an enormous stretched picture still shows the game.
if e2e_find_shared_rom nestest other/nestest.nes; then
   e2e_default_config "disable_gui = 1
[video]
screen_width = 100000
screen_height = 100000
stretch_width = 100000
stretch_height = 100000"
   e2e_launch "$nestest"
   win=$(e2e_window)
   sleep 1
   read -r width height < <(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
   [ "$width" = 1024 ] && [ "$height" = 768 ] || e2e_fail "window of ${width}x${height} on a 1024x768 desktop"
   import -window "$win" "$E2E_DIR/large.png"
   [ "$(convert "$E2E_DIR/large.png" -format "%[fx:mean>0.01]" info:)" = 1 ] || e2e_fail "black picture"
   e2e_key Escape
   e2e_wait_exit 20
   e2e_expect_rc 0
   e2e_expect_in qelvanew.cfg "screen_width = 1024"
   e2e_expect_in qelvanew.cfg "stretch_height = 768"
   e2e_pass "sizes beyond the display: a desktop-sized window with the game in it"
fi

# A driver the display cannot open at the start: the start values' window,
# said on screen and in the log, and written back.
rm -f "$E2E_DIR/xmessage.log"
e2e_default_config "
[video]
driver = DGA2
screen_width = 800
screen_height = 600"
e2e_run_menu 20
e2e_expect_rc 0
e2e_expect_not_in stderr "PANIC"
[ ! -s "$E2E_DIR/xmessage.log" ] || e2e_fail "a message box was shown: $(cat "$E2E_DIR/xmessage.log")"
e2e_expect_in messages.log "The display could not show the video mode of the settings; a 640x480 window is used instead."
e2e_expect_in qelvanew.cfg "driver = 0"
e2e_expect_in qelvanew.cfg "screen_width = 640"
e2e_pass "a mode the display refuses falls back to the start values"
