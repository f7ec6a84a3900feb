# Long lines of letters of several bytes in the settings file, as its first
# line and deep inside it: the program runs, and its first run leaves the
# file as every later run leaves it, byte for byte, with each such line as
# it was written (up to three spaces in front of it).
source "$QELVANE_E2E_LIB"
e2e_start_x
config="$E2E_DIR/qelvanew.cfg"

# COUNT copies of TEXT: repeated TEXT COUNT.
repeated() { local out=""; for _ in $(seq "$2"); do out+=$1; done; printf '%s' "$out"; }

euros=$(repeated "€" 400)
faces=$(repeated "😀" 300)
accents=$(repeated "é" 600)
# Letters of four bytes across bytes 255 and 256 of the line and across 511
# and 512 two bytes off that place: no spaces in front save this line.
unsaved="$(repeated "😀" 64)yy$(repeated "😀" 75)"
long_lines=("k3 = $euros" "# $accents" "k4 = $faces" "k5 = $unsaved" "$unsaved = ")
e2e_config <<CFG
${long_lines[0]}

[sound]
alsa_device = null

[gui]
first_run = 0
${long_lines[1]}

[mine]
${long_lines[2]}
${long_lines[3]}
${long_lines[4]}
CFG

for run in 1 2 3; do
   e2e_run_menu 20
   e2e_expect_rc 0
   e2e_expect_not_in stderr "PANIC"
   cp "$config" "$E2E_DIR/after_run_$run"
done
for line in "${long_lines[@]}"; do
   grep -qxF -- "$line" <(sed 's/^ \{0,3\}//' "$config") ||
      e2e_fail "a long line (${line:0:12}...) is not in the file as it was written"
done
cmp -s "$E2E_DIR/after_run_1" "$E2E_DIR/after_run_2" ||
   e2e_fail "the second run changed the file the first left: $(cmp "$E2E_DIR/after_run_1" "$E2E_DIR/after_run_2")"
cmp -s "$E2E_DIR/after_run_2" "$E2E_DIR/after_run_3" ||
   e2e_fail "the third run changed the file: $(cmp "$E2E_DIR/after_run_2" "$E2E_DIR/after_run_3")"
e2e_pass "long lines of wide letters: the file settles after one run, each line as it was written"
