# The MMC5, Bandai, Sunsoft #4, VRC6 and VRC6V test cartridges end to end
# through the program. Each ends by turning rendering off with a green
# backdrop on a pass (red on a failure), so the middle of the window tells
# the result; then ESC ends the program.
source "$QELVANE_E2E_LIB"

e2e_start_x
# frame_skip_min keeps the frame loop from waiting for frame ticks.
e2e_default_config "disable_gui = 1

[timing]
frame_skip_min = 1"

for name in mmc5 bandai sunsoft4 vrc6 vrc6v; do
   cp "$(e2e_own_rom "$name")" "$E2E_DIR/$name.nes"
   e2e_launch "$name.nes"
   win=$(e2e_window)
   sleep 1.5
   import -window "$win" "$E2E_DIR/$name.png"
   e2e_key Escape
   e2e_wait_exit 20
   e2e_expect_rc 0
   e2e_expect_not_in stderr "PANIC"
   rgb=$(convert "$E2E_DIR/$name.png" -gravity center -crop 1x1+0+0 +repage \
         -format "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]" info:)
   read -r r g b <<<"$rgb"
   [ "$g" -gt 150 ] && [ "$g" -gt $((r + 60)) ] && [ "$g" -gt $((b + 60)) ] || e2e_fail "$name: the backdrop is $rgb, not the green of a pass"
   e2e_pass "$name passes (backdrop $rgb)"
done
