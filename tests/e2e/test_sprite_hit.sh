# A sprite-0 hit on the last visible line, end to end through the program:
# our cartridge finds the hit on line 239 and reads $2002 once a frame in
# vblank, at eighteen different delays after the NMI; it reports "Passed"
# only when every read sees the hit. It runs once with every frame drawn and
# once with two frames in three skipped, and reports through its battery
# file.
source "$QELVANE_E2E_LIB"

e2e_start_x
e2e_own_rom rom sprite0_vblank
cp "$rom" "$E2E_DIR/sprite0_vblank.nes"

# frame_skip_min keeps the frame loop from waiting for frame ticks; at 3 it
# draws only every third frame.
for skip in 1 3; do
   e2e_default_config "disable_gui = 1

[timing]
frame_skip_min = $skip"
   e2e_run_reporting_cartridge sprite0_vblank 1 "Passed"
done
