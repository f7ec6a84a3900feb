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

# run_cartridge NAME SECONDS TEXT: runs NAME.nes from the program's folder
# for SECONDS, ends it with ESC and checks the report in NAME.sav.
run_cartridge() {
   local name=$1 seconds=$2 text=$3 sav="$E2E_DIR/$1.sav"
   rm -f "$sav"
   e2e_launch "$name.nes"
   e2e_window >/dev/null
   sleep "$seconds"
   e2e_key Escape
   e2e_wait_exit 20
   e2e_expect_rc 0
   e2e_expect_not_in stderr "PANIC"
   [ -f "$sav" ] || e2e_fail "$name: no $name.sav written at exit"
   [ "$(stat -c %s "$sav")" = 8192 ] || e2e_fail "$name: $name.sav is not 8 KB"
   local head; head=$(od -An -tx1 -N4 "$sav" | tr -d ' \n')
   local got; got=$(head -c 256 "$sav" | tail -c +5 | tr '\0' '\n' | sed -n 1p)
   [ "$head" = "00deb061" ] || e2e_fail "$name: status and signature $head, text: $got"
   [ "$got" = "$text" ] || e2e_fail "$name: text '$got', expected '$text'"
   e2e_pass "$name reports: $got"
}

for name in mmc1 mmc2 mmc3 mmc4 unrom cnrom aorom gnrom dreams nina ffe_f3; do
   cp "$(e2e_own_rom "$name")" "$E2E_DIR/$name.nes"
   run_cartridge "$name" 1 "Passed"
done

# The MMC1 instruction test, as a battery-backed copy (header byte 6 bit 1)
# so that its report reaches the file too.
rom=$(e2e_shared_rom instr_test-v5/official_only.nes)
cp "$rom" "$E2E_DIR/official_only.nes"
flags=$(od -An -tu1 -j6 -N1 "$rom" | tr -d ' ')
printf "\\$(printf '%03o' $((flags | 2)))" |
   dd of="$E2E_DIR/official_only.nes" bs=1 seek=6 conv=notrunc status=none
run_cartridge official_only 8 "All 16 tests passed"
