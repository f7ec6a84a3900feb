# The board cartridges end to end through the program: each of our own
# board test cartridges, and the public MMC1 instruction test, runs until it
# has reported, then ESC ends the program. The cartridges are battery-backed,
# so the program writes their work RAM, with the $6000 report in it, to
# NAME.sav at exit: status 0, the signature DE B0 61 and the result text.
source "$QELVANE_E2E_LIB"

e2e_start_x
# frame_skip_min keeps the frame loop from waiting for frame ticks.
e2e_default_config "disable_gui = 1

[timing]
frame_skip_min = 1"

for name in mmc1 mmc2 mmc3 mmc4 unrom cnrom aorom gnrom dreams nina ffe_f3; do
   cp "$(e2e_own_rom "$name")" "$E2E_DIR/$name.nes"
   e2e_run_reporting_cartridge "$name" 1 "Passed"
done

# The MMC1 instruction test, as a battery-backed copy (header byte 6 bit 1)
# so that its report reaches the file too.
rom=$(e2e_shared_rom instr_test-v5/official_only.nes)
cp "$rom" "$E2E_DIR/official_only.nes"
flags=$(od -An -tu1 -j6 -N1 "$rom" | tr -d ' ')
printf "\\$(printf '%03o' $((flags | 2)))" |
   dd of="$E2E_DIR/official_only.nes" bs=1 seek=6 conv=notrunc status=none
e2e_run_reporting_cartridge official_only 8 "All 16 tests passed"
