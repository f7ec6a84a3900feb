# The setting commands end to end, chosen with the keyboard through the real
# menus: a theme written and the menu redrawn in it; a Windows driver under
# X11 falling back to the X11 window; the colour depths; full screen, and a
# full screen that cannot be had falling back to the window; the raw sound
# dump of Audio > Record growing while the game runs and holding the MMC5
# cartridge's tone; and a batch of sound, video, input and machine settings
# written at exit and in force at the next start.
source "$QELVANE_E2E_LIB"

e2e_own_rom tone_rom mmc5_sound
e2e_own_rom rom sound_tone
e2e_start_x

# The value of KEY in [SECTION] of the settings file written at exit.
cfg_value() {
   awk -v section="[$1]" -v key="$2" '$0 == section { inside = 1; next } /^\[/ { inside = 0 }
      inside && $1 == key { print $3 }' "$E2E_DIR/qelvanew.cfg"
}
expect_cfg() {
   local got; got=$(cfg_value "$1" "$2")
   [ "$got" = "$3" ] || e2e_fail "[$1] $2 is '$got', expected $3"
}
# Waits for the menu bar to show COLOR (a mode change or a theme reopens the
# menu), giving the program a moment to begin first.
wait_bar() {
   sleep 0.8
   e2e_wait_pixel 18 18 "$1" "${2:-20}" || e2e_fail "the menu bar did not come back in $1 ($(e2e_pixel 18 18))"
}
# The message box along the bottom of the 640 x 480 window.
box_shot() {
   local ox oy
   read -r ox oy < <(e2e_window_origin)
   import -window root -crop "600x14+$((ox + 20))+$((oy + 449))" +repage "$E2E_DIR/$1"
}
# Before a mode change: a message of its own in the box (CPU usage Normal,
# the value in force), which only the reopened menu draws over.
mark_box() {
   e2e_press alt+o
   e2e_press c n
   sleep 0.3
   box_shot box-before.png
}
# After it: waits until the reopened menu has drawn its box.
wait_reopen() {
   for _ in $(seq 100); do
      sleep 0.2
      box_shot box-now.png
      [ "$(compare -metric AE "$E2E_DIR/box-before.png" "$E2E_DIR/box-now.png" null: 2>&1)" != 0 ] && break
   done
   sleep 0.5
}
# Leaves the menu and ends the program: without a cartridge ESC does.
quit_menu() {
   e2e_press Escape
   e2e_wait_exit 20
   e2e_expect_rc 0
}
# With a cartridge: Main > Exit and the question confirmed.
quit_game() {
   e2e_press alt+m
   e2e_press x
   e2e_wait_alert
   e2e_press Return
   e2e_wait_exit 20
   e2e_expect_rc 0
}
start_menu() {
   e2e_launch "$@"
   e2e_window >/dev/null
   e2e_point 600 400
   e2e_wait_menu
}
# Without a cartridge, in a theme whose menu bar is COLOR.
start_menu_in() {
   e2e_launch
   e2e_window >/dev/null
   e2e_point 600 400
   wait_bar "$1"
}
start_game() {
   e2e_launch "$@"
   e2e_window >/dev/null
   e2e_point 600 400
   sleep 1
   e2e_press Escape
   e2e_wait_menu
}

# ---------------------------------------------------------------- themes

# The menu bar (role 4) of Classic and of Hugs and Kisses at 32 bits.
CLASSIC_BAR="#2B82DD"
HUGS_BAR="#AF7777"
e2e_default_config
start_menu
e2e_press alt+o
e2e_press g 1
wait_bar "$CLASSIC_BAR"
[ "$(e2e_pixel 320 300)" = "#000000" ] || e2e_fail "Classic's desktop is not its plain black"
quit_menu
expect_cfg gui theme 0
start_menu_in "$CLASSIC_BAR"
e2e_press alt+o
e2e_press g 9
wait_bar "$HUGS_BAR"
quit_menu
expect_cfg gui theme 8
start_menu_in "$HUGS_BAR"
quit_menu
e2e_pass "a theme chosen redraws the menu in it, is written and is in force at the next start"

# A settings file whose last section, [gui], ends with a key without a
# value: the shut-down adds [timing] after it, and the [gui] keys written
# after that (the theme among them) still go under [gui], once each, so a
# plain restart comes up in the theme chosen.
e2e_config <<CFG
[sound]
alsa_device = null
[gui]
first_run = 0
recent0 =
CFG
start_menu
e2e_press alt+o
e2e_press g 1
wait_bar "$CLASSIC_BAR"
quit_menu
expect_cfg gui theme 0
for key in theme disable_gui save_path lock_recent; do
   [ -n "$(cfg_value gui "$key")" ] || e2e_fail "$key is not under [gui]"
   copies=$(grep -c "^$key = " "$E2E_DIR/qelvanew.cfg" || true)
   [ "$copies" = 1 ] || e2e_fail "$key is written $copies times"
done
start_menu_in "$CLASSIC_BAR"
quit_menu
expect_cfg gui theme 0
e2e_pass "after a key without a value at the end of [gui], the theme chosen stays under [gui] across a restart"

# ---------------------------------------------------------------- drivers

# Video > Driver > Windows > DirectX, then GDI: no such drivers here; the
# X11 window that ran before comes back each time, and the setting is what
# it was: automatic (0), or the X11 driver chosen by its id.
for setting in 0 XWIN; do
   e2e_default_config "[video]
driver = $setting
color_depth = 32"
   rm -f "$E2E_DIR/xmessage.log" "$E2E_DIR/messages.log"
   start_menu
   for item in d g; do
      mark_box
      e2e_press alt+v
      e2e_press d w "$item"
      wait_reopen
      wait_bar "$E2E_MENU_BAR_COLOR"
      kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the failed driver change ($item) ended the program"
   done
   quit_menu
   [ "$(grep -c "set_gfx_mode() failed" "$E2E_DIR/xmessage.log")" = 2 ] ||
      e2e_fail "not two warnings: $(cat "$E2E_DIR/xmessage.log")"
   expect_cfg video driver "$setting"
   [ "$(grep -c 'GUI: 640x480 32-bit, X11 window.' "$E2E_DIR/messages.log")" -ge 3 ] ||
      e2e_fail "the menu did not reopen in the X11 window"
done
# The X11 driver at the next start, and Automatic puts 0 back.
start_menu
mark_box
e2e_press alt+v
e2e_press d a
wait_reopen
quit_menu
expect_cfg video driver 0
e2e_pass "a Windows driver under X11 falls back to the X11 window; Automatic stores 0"

# ---------------------------------------------------------------- colour depths

# The menu bar's colour at each depth, as the screen shows it.
e2e_default_config
rm -f "$E2E_DIR/messages.log"
start_menu
for choice in "p 8 #005500" "t 15 #005200" "r 16 #005400" "u 24 #005400" "e 32 #005400" "r 16 #005400"; do
   read -r key depth color <<<"$choice"
   mark_box
   e2e_press alt+v
   e2e_press c "$key"
   wait_reopen
   wait_bar "$color"
done
quit_menu
expect_cfg video color_depth 16
sequence=$(sed -n 's/^GUI: 640x480 \([0-9]*\)-bit, X11 window\.$/\1/p' "$E2E_DIR/messages.log" | uniq | tr '\n' ' ')
[ "$sequence" = "32 8 15 16 24 32 16 " ] || e2e_fail "the depths shown were: $sequence"
rm -f "$E2E_DIR/messages.log"
start_menu
quit_menu
e2e_expect_in messages.log "GUI: 640x480 16-bit, X11 window."
e2e_pass "each colour depth reopens the menu at that depth; the last is in force at the next start"

# ---------------------------------------------------------------- full screen

# X11 full screen, and back to the window.
e2e_default_config
rm -f "$E2E_DIR/messages.log"
start_menu
# In full screen the keys go to whatever window has the keyboard.
full_key() { for k in "$@"; do xdotool keydown "$k"; sleep 0.15; xdotool keyup "$k"; sleep 0.1; done; }
full_key alt+v a f
sleep 3
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "full screen ended the program"
full_key alt+v a f
sleep 3
quit_menu
e2e_expect_in messages.log "GUI: 640x480 32-bit, X11 fullscreen."
expect_cfg video force_fullscreen 0
[ "$(grep 'GUI: 640x480 32-bit' "$E2E_DIR/messages.log" | tail -n1)" = "GUI: 640x480 32-bit, X11 window." ] ||
   e2e_fail "the menu did not come back in the window"

# Another program holds the pointer, so the full-screen mode cannot be set:
# the setting goes back, the window comes back and the menu works on.
if [ -x "${QELVANE_E2E_GRAB_POINTER:-}" ]; then
   e2e_default_config
   rm -f "$E2E_DIR/xmessage.log" "$E2E_DIR/messages.log"
   start_menu
   mark_box
   e2e_press alt+v
   e2e_press a
   "$QELVANE_E2E_GRAB_POINTER" >"$E2E_DIR/grab.out" &
   grab=$!
   for _ in $(seq 50); do grep -q grabbed "$E2E_DIR/grab.out" && break; sleep 0.1; done
   grep -q grabbed "$E2E_DIR/grab.out" || e2e_fail "the pointer could not be grabbed"
   e2e_press f
   wait_reopen
   wait_bar "$E2E_MENU_BAR_COLOR"
   e2e_stop "$grab"
   e2e_expect_in xmessage.log "set_gfx_mode() failed"
   e2e_press alt+o
   e2e_press s
   sleep 0.5
   quit_menu
   expect_cfg video force_fullscreen 0
   expect_cfg video display_status 1
   e2e_expect_not_in messages.log "fullscreen"
   e2e_pass "full screen and back; a full screen that cannot be set falls back to the window"
else
   e2e_note "the pointer-grab tool was not built: the failed full screen is not tried"
   e2e_pass "full screen and back"
fi

# ---------------------------------------------------------------- the raw sound dump

dump="$E2E_DIR/apudump.raw"
size() { stat -c %s "$dump" 2>/dev/null || echo 0; }
e2e_default_config
rm -f "$dump" "$E2E_DIR/messages.log"
start_game "$tone_rom"
e2e_press alt+a
e2e_press r s
sleep 0.5
[ -f "$dump" ] || e2e_fail "Record > Start made no $dump"
opened=$(size)
e2e_press Escape
sleep 2
first=$(size)
sleep 1.5
second=$(size)
[ "$first" -gt "$opened" ] && [ "$second" -gt "$first" ] || e2e_fail "the dump did not grow while the game ran: $opened, $first, $second bytes"
e2e_press Escape
e2e_wait_menu
e2e_press alt+a
e2e_press r t
sleep 0.5
stopped=$(size)
e2e_press Escape
sleep 1.5
[ "$(size)" = "$stopped" ] || e2e_fail "the dump grew after Record > Stop"
e2e_press Escape
e2e_wait_menu
quit_game
e2e_expect_in messages.log "GUI: Audio recording session started."
e2e_expect_in messages.log "GUI: Audio recording session stopped."
# 48000 Hz, 16 bits, stereo: four bytes a sample.
[ $((stopped % 4)) = 0 ] || e2e_fail "the dump holds $stopped bytes, not whole stereo samples"
if [ -x "${QELVANE_E2E_DUMP_PITCH:-}" ]; then
   pitch=$("$QELVANE_E2E_DUMP_PITCH" "$dump" 48000 16 2) || e2e_fail "the dump could not be read"
   hz=$(sed -n 's/^peak \([0-9.]*\) Hz.*/\1/p' <<<"$pitch")
   awk -v f="$hz" 'BEGIN { exit !(f > 440.4 * 0.99 && f < 440.4 * 1.01) }' ||
      e2e_fail "the dump's tone is at $pitch, not 440.4 Hz"
   e2e_pass "Record > Start and Stop: the dump grew while the game ran ($stopped bytes) and holds the 440.4 Hz tone ($hz Hz)"
else
   e2e_note "the pitch tool was not built: the dump's tone is not measured"
   e2e_pass "Record > Start and Stop: the dump grew while the game ran ($stopped bytes)"
fi

# ---------------------------------------------------------------- settings kept

# Chosen one after another from the menus while a game is loaded: the item's
# keys, then where it is written and the value.
settings=(
   "alt+m Right r p|timing machine_region 2"
   "alt+m Right Down Down Down Right a 2|timing autosave_interval 30"
   "alt+a m f 4|audio sample_rate 22050"
   "alt+a m q l|audio sample_size 8"
   "alt+a m q d|audio dithering 1"
   "alt+a m a 2|audio interpolate 2"
   "alt+a m c s|audio pseudo_stereo 2"
   "alt+a m c w|audio swap_channels 1"
   "alt+a t p|audio spatial_stereo 2"
   "alt+a t l|papu linear_echo 1"
   "alt+a f w|audio filter_list 4"
   "alt+a f h|audio filter_list 12"
   "alt+a c q|papu enable_square_2 0"
   "alt+a a i|papu ideal_triangle 0"
   "alt+v b 1|video blitter 0"
   "alt+v f c|video filter_list 2"
   "alt+v v|video enable_vsync 1"
   "alt+v l h|video edge_clipping 1"
   "alt+o i z|input enable_zapper 1"
   "alt+o c p|timing cpu_usage 0"
)
e2e_default_config
start_game "$rom"
for entry in "${settings[@]}"; do
   read -ra keys <<<"${entry%%|*}"
   e2e_press "${keys[@]}"
   sleep 0.3
done
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended while the settings were chosen"
quit_game
for entry in "${settings[@]}"; do
   read -r section key value <<<"${entry#*|}"
   # A key set twice (filter_list) holds the last value.
   last=$(printf '%s\n' "${settings[@]}" | sed -n "s/^.*|$section $key //p" | tail -n1)
   expect_cfg "$section" "$key" "$last"
done
e2e_pass "every setting chosen is in qelvanew.cfg after exit"

# At the next start each is read back as it was written, so the shut-down
# writes it unchanged; the sound output runs at the chosen rate.
cp "$E2E_DIR/qelvanew.cfg" "$E2E_DIR/first.cfg"
start_game "$rom"
quit_game
e2e_expect_in stdout "Audio initialized: ALSA (22 kHz)."
for entry in "${settings[@]}"; do
   read -r section key _ <<<"${entry#*|}"
   last=$(printf '%s\n' "${settings[@]}" | sed -n "s/^.*|$section $key //p" | tail -n1)
   expect_cfg "$section" "$key" "$last"
done
e2e_pass "every setting is in force after a restart and written back unchanged"
