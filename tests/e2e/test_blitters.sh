# Every blitter chosen through the configuration ([video] blitter, screen
# size, colour depth) shows nes15's title screen: the picture where its
# blitter puts it, black around it, and, scaled back to 256 x 240, close to
# what the normal blitter shows; the configuration keeps the id. A screen too
# small for its blitter shows the notice instead. The screenshots stay in
# $E2E_DIR (E2E_KEEP=1 keeps the folder) for looking at.
source "$QELVANE_E2E_LIB"

e2e_shared_rom rom nes15-1.0.0/nes15-NTSC.nes
e2e_start_x 1280x1024x24

# Shows the title screen with one blitter: shoot ID WIDTH HEIGHT DEPTH NAME;
# the window's picture is left in NAME.png.
shoot() {
   e2e_default_config "disable_gui = 1

[video]
blitter = $1
screen_width = $2
screen_height = $3
color_depth = $4"
   e2e_launch "$rom"
   local win; win=$(e2e_window)
   sleep 3
   import -window "$win" "$E2E_DIR/$5.png"
   e2e_key Escape
   e2e_wait_exit 20
   e2e_expect_rc 0
   e2e_expect_in qelvanew.cfg "blitter = $1"
}

# Pixels that are not black in NAME.png outside the rectangle W H X Y.
lit_outside() {
   convert "$E2E_DIR/$1.png" -fill black -draw "rectangle $4,$5 $(($4 + $2 - 1)),$(($5 + $3 - 1))" \
      -fill white +opaque black -format "%[fx:int(mean*w*h+0.5)]" info:
}

# The rectangle W H X Y of NAME.png scaled to 256 x 240 into NAME-small.png.
shrink() {
   convert "$E2E_DIR/$1.png" -crop "$2x$3+$4+$5" +repage -filter box -resize '256x240!' "$E2E_DIR/$1-small.png"
}

# Root-mean-square difference of two 256 x 240 pictures, in thousandths.
difference() {
   { compare -metric RMSE "$E2E_DIR/$1" "$E2E_DIR/$2" null: 2>&1 || true; } | sed 's/.*(\(.*\)).*/\1/' |
      awk '{ printf "%d", $1 * 1000 }'
}

mean() { convert "$E2E_DIR/$1" -colorspace gray -format "%[fx:int(mean*1000)]" info:; }

# The normal blitter's picture is the reference.
shoot 0 640 480 32 normal
shrink normal 256 240 192 120
[ "$(lit_outside normal 256 240 192 120)" -eq 0 ] || e2e_fail "normal: pixels lit outside its picture"
reference_mean=$(mean normal-small.png)
[ "$reference_mean" -gt 100 ] || e2e_fail "normal: no title screen ($reference_mean)"
e2e_pass "normal blitter shows the title screen at (192, 120)"

# id, screen width and height, depth, picture width and height, the most
# the picture may differ from the reference (thousandths), file name.
while read -r id width height depth pw ph most name <&3; do
   shoot "$id" "$width" "$height" "$depth" "$name"
   x=$((width / 2 - pw / 2)); y=$((height / 2 - ph / 2))
   lit=$(lit_outside "$name" "$pw" "$ph" "$x" "$y")
   [ "$lit" -eq 0 ] || e2e_fail "$name: $lit pixels lit outside its picture at ($x, $y)"
   shrink "$name" "$pw" "$ph" "$x" "$y"
   off=$(difference "$name-small.png" normal-small.png)
   [ "$off" -le "$most" ] || e2e_fail "$name: the picture differs from the normal one by $off/1000"
   e2e_pass "$name at ${depth} bits on ${width}x${height}: picture at ($x, $y), $off/1000 from the normal one"
done 3<<CASES
1 640 480 32 256 240 60 des
1 320 240 8 256 240 80 des-8bit
2 640 480 32 512 480 60 interpolated-2x
3 640 480 16 512 480 60 2xscl-16bit
4 640 480 32 512 480 60 des2
5 640 480 32 512 480 60 super-2xscl
6 640 480 24 512 480 60 ultra-2xscl-24bit
7 640 480 32 512 480 60 hq2x
8 640 480 32 602 480 150 ntsc
8 602 480 16 602 480 150 ntsc-16bit
9 1024 768 32 768 720 60 interpolated-3x
10 1024 768 32 768 720 60 hq3x
11 1280 1024 32 1024 960 60 hq4x
12 640 480 32 512 480 60 stretched
-1 1024 768 32 768 720 60 automatic
CASES

# hq3x on 800 x 600: the notice in the middle, no picture.
shoot 10 800 600 32 notice
lit=$(lit_outside notice 400 40 200 280)
[ "$lit" -eq 0 ] || e2e_fail "notice: $lit pixels lit away from the notice"
notice_lit=$(convert "$E2E_DIR/notice.png" -crop 400x40+200+280 +repage -fill white +opaque black \
   -format "%[fx:int(mean*w*h+0.5)]" info:)
[ "$notice_lit" -gt 200 ] || e2e_fail "notice: no text ($notice_lit pixels)"
e2e_pass "hq3x on 800x600 shows only the notice"
