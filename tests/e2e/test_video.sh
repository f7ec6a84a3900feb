# Video output under a real X server: the first start's mode and the settings
# written back, a depth that cannot be and an unknown blitter id, the font
# setting, and (with the video check tool) the mode changes with their
# fallbacks, the picture on screen against the frame buffer through the
# palette, and the brightness keys.
source "$QELVANE_E2E_LIB"

e2e_start_x 1024x768x24

# First start without video settings: a 640x480 window at the desktop's
# 32 bits, and the settings written back.
e2e_default_config
e2e_run_menu 20
e2e_expect_rc 0
for setting in "driver = 0" "screen_width = 640" "screen_height = 480" "color_depth = 32" \
               "force_fullscreen = 0" "blitter = 12" "filter_list = 0" "stretch_width = 512" \
               "stretch_height = 480" "brightness = 0" "display_status = 0" "enable_vsync = 0" \
               "edge_clipping = 0"; do
   e2e_expect_in qelvanew.cfg "$setting"
done
e2e_pass "first start writes back 32 bits and the defaults"

# A depth that does not exist is replaced by the desktop's, and an unknown
# blitter id by the stretched one, without a message box.
e2e_default_config "
[video]
color_depth = 12
blitter = 99"
rm -f "$E2E_DIR/xmessage.log"
e2e_run_menu 20
e2e_expect_rc 0
e2e_expect_not_in stderr "PANIC"
[ ! -s "$E2E_DIR/xmessage.log" ] || e2e_fail "a message box was shown: $(cat "$E2E_DIR/xmessage.log")"
e2e_expect_in qelvanew.cfg "color_depth = 32"
e2e_expect_in qelvanew.cfg "blitter = 12"
e2e_pass "an unknown depth and blitter id fall back without a message"

# A one-character font path is ignored; a path that does not exist, and a
# file or folder that is no font, is said on the console and in the log,
# without a message box, and the built-in font is used.
rm -f "$E2E_DIR/xmessage.log" "$E2E_DIR/messages.log"
e2e_default_config "font = x"
e2e_run_menu 20
e2e_expect_rc 0
[ ! -s "$E2E_DIR/xmessage.log" ] || e2e_fail "a one-character font path warned"
e2e_expect_not_in stderr "Font load failed"
e2e_expect_not_in messages.log "Font load failed"
echo "not a font" > "$E2E_DIR/nofont.pcx"
mkdir -p "$E2E_DIR/fonts"
# PATH|REASON
for font_case in "nofont.pcx|is no font Allegro can load" "/etc/passwd|is no font Allegro can load" \
                 "fonts|is no font Allegro can load" "missing.pcx|does not exist" \
                 "$E2E_DIR/fonts/missing.pcx|does not exist"; do
   path=${font_case%%|*} reason=${font_case#*|}
   rm -f "$E2E_DIR/xmessage.log" "$E2E_DIR/messages.log"
   e2e_default_config "font = $path"
   e2e_run_menu 20
   e2e_expect_rc 0
   [ ! -s "$E2E_DIR/xmessage.log" ] || e2e_fail "font $path: a message box was shown: $(cat "$E2E_DIR/xmessage.log")"
   warning="Font load failed: $path $reason; the built-in font is used."
   e2e_expect_in messages.log "$warning"
   e2e_expect_in stderr "$warning"
done
e2e_pass "font setting"

# Mode changes, the picture and the brightness keys, through the check tool.
tool="$(dirname "$E2E_BINARY")/bench/bench_video"
if [ ! -x "$tool" ]; then
   e2e_note "the video check tool was not built (benchmarks off)"
   exit 0
fi
cp "$tool" "$E2E_DIR/bench_video"
e2e_default_config
(cd "$E2E_DIR" && exec ./bench_video --check-modes >stdout 2>stderr) &
E2E_PID=$!
for _ in $(seq 200); do
   grep -q "^ready" "$E2E_DIR/stdout" 2>/dev/null && break
   kill -0 "$E2E_PID" 2>/dev/null || break
   sleep 0.1
done
grep -q "^ready" "$E2E_DIR/stdout" || e2e_fail "the check tool did not get ready"
! grep "^FAIL" "$E2E_DIR/stdout" || e2e_fail "mode changes"
e2e_expect_in stdout "ok: unavailable depth falls back to 32"
e2e_expect_in stdout "ok: driver setting stays as it was"
e2e_pass "mode changes fall back and keep the frame buffer and palette"

read -r px py < <(sed -n 's/^picture at //p' "$E2E_DIR/stdout")
win=$(e2e_window)
shot() {
   sleep 0.3
   import -window "$win" "$E2E_DIR/shot.png"
   convert "$E2E_DIR/shot.png" -crop "256x240+$px+$py" +repage "$E2E_DIR/$1"
}
differing() { compare -metric AE "$E2E_DIR/$1" "$E2E_DIR/$2" null: 2>&1 | cut -d' ' -f1 || true; }

shot picture.png
[ "$(differing picture.png expected.bmp)" = "0" ] || e2e_fail "screen differs from the frame buffer through the palette: $(differing picture.png expected.bmp) pixels"
e2e_pass "the picture on screen is the frame buffer through the palette"

e2e_key F11
for _ in $(seq 50); do grep -q "^brightness 55" "$E2E_DIR/stdout" && break; sleep 0.1; done
e2e_expect_in stdout "brightness 55"
shot brighter.png
[ "$(differing brighter.png expected.bmp)" != "0" ] || e2e_fail "F11 did not change the picture"
mean() { convert "$E2E_DIR/$1" -colorspace gray -format "%[fx:int(mean*1000)]" info:; }
[ "$(mean brighter.png)" -gt "$(mean picture.png)" ] || e2e_fail "F11 did not brighten the picture"
e2e_key F10 F10
for _ in $(seq 50); do grep -q "^brightness 45" "$E2E_DIR/stdout" && break; sleep 0.1; done
e2e_expect_in stdout "brightness 45"
shot darker.png
[ "$(mean darker.png)" -lt "$(mean picture.png)" ] || e2e_fail "F10 did not darken the picture"
e2e_pass "F10 and F11 change the brightness on screen"

# The status overlay in the bottom-left 72 x 128 pixels and the message
# history along the bottom, over the black around the picture.
touch "$E2E_DIR/overlays"
for _ in $(seq 50); do grep -q "^overlays on" "$E2E_DIR/stdout" && break; sleep 0.1; done
e2e_expect_in stdout "overlays on"
sleep 0.3
import -window "$win" "$E2E_DIR/overlays.png"
# White pixels in a region: region W H X Y.
white_in() {
   convert "$E2E_DIR/overlays.png" -crop "$1x$2+$3+$4" +repage -fill black +opaque white \
      -format "%[fx:int(mean*w*h+0.5)]" info:
}
[ "$(white_in 72 128 0 472)" -gt 50 ] || e2e_fail "no status overlay in the bottom-left corner"
[ "$(white_in 72 200 0 272)" -eq 0 ] || e2e_fail "status overlay drawn above its area"
th=8
# Slot 9, the newest, is the last row: y = H - (th + 1) - th - 7.
[ "$(white_in 220 $th 80 $((600 - (th + 1) - th - 7)))" -gt 50 ] || e2e_fail "no newest message on the bottom row of the history"
e2e_pass "status overlay and message history are drawn where they belong"

touch "$E2E_DIR/done"
e2e_wait_exit 20
e2e_expect_rc 0
e2e_expect_in qelvanew.cfg "brightness = 45"
e2e_pass "check tool finished"
