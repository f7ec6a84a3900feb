# The board cartridges end to end through the program: each of our own
# board test cartridges, and the public MMC1 instruction test, runs until it
# has reported, then ESC ends the program. The result is read one of two
# ways, as the table says:
#  report    the cartridge is battery-backed, so the program writes its work
#            RAM, with the $6000 report in it, to NAME.sav at exit
#            (e2e_run_reporting_cartridge);
#  backdrop  the cartridge ends by turning rendering off with a green
#            backdrop on a pass (red on a failure), so the middle of the
#            window tells the result.
source "$QELVANE_E2E_LIB"

e2e_start_x
# frame_skip_min keeps the frame loop from waiting for frame ticks.
e2e_default_config "disable_gui = 1

[timing]
frame_skip_min = 1"

# Checks the backdrop in the screenshot NAME.png: check_backdrop NAME.
check_backdrop() {
   local name=$1 rgb r g b
   rgb=$(convert "$E2E_DIR/$name.png" -gravity center -crop 1x1+0+0 +repage \
         -format "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]" info:)
   read -r r g b <<<"$rgb"
   [ "$g" -gt 150 ] && [ "$g" -gt $((r + 60)) ] && [ "$g" -gt $((b + 60)) ] ||
      e2e_fail "$name: the backdrop is $rgb, not the green of a pass"
   e2e_pass "$name passes (backdrop $rgb)"
}

# run_backdrop_cartridge NAME SECONDS: runs NAME.nes from the program's
# folder for SECONDS, takes a screenshot of its window, ends it with ESC and
# checks the backdrop.
run_backdrop_cartridge() {
   local name=$1 seconds=$2 win
   e2e_launch "$name.nes"
   win=$(e2e_window)
   sleep "$seconds"
   import -window "$win" "$E2E_DIR/$name.png"
   e2e_key Escape
   e2e_wait_exit 20
   e2e_expect_rc 0
   e2e_expect_not_in stderr "PANIC"
   check_backdrop "$name"
}

# NAME SECONDS CHECK
cartridges=(
   "mmc1 1 report" "mmc2 1 report" "mmc3 1 report" "mmc4 1 report" "unrom 1 report"
   "cnrom 1 report" "aorom 1 report" "gnrom 1 report" "dreams 1 report" "nina 1 report"
   "ffe_f3 1 report" "mmc5 1.5 backdrop" "bandai 1.5 backdrop" "sunsoft4 1.5 backdrop"
   "vrc6 1.5 backdrop" "vrc6v 1.5 backdrop"
)
for row in "${cartridges[@]}"; do
   read -r name seconds check <<<"$row"
   e2e_own_rom rom "$name"
   cp "$rom" "$E2E_DIR/$name.nes"
   case $check in
      report) e2e_run_reporting_cartridge "$name" "$seconds" "Passed" ;;
      backdrop) run_backdrop_cartridge "$name" "$seconds" ;;
   esac
done

# The MMC1 instruction test, as a battery-backed copy (header byte 6 bit 1)
# so that its report reaches the file too.
if e2e_find_shared_rom rom instr_test-v5/official_only.nes; then
   cp "$rom" "$E2E_DIR/official_only.nes"
   flags=$(od -An -tu1 -j6 -N1 "$rom" | tr -d ' ')
   printf "\\$(printf '%03o' $((flags | 2)))" |
      dd of="$E2E_DIR/official_only.nes" bs=1 seek=6 conv=notrunc status=none
   e2e_run_reporting_cartridge official_only 8 "All 16 tests passed"
fi
