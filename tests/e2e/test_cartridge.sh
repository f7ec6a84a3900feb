# Starting with a cartridge on the command line: a board that is supported
# announces itself and the machine runs; a file that is no cartridge, a path
# that is no file to read and a cartridge for an unsupported board each end
# with their PANIC line.
source "$QELVANE_E2E_LIB"

e2e_start_x
e2e_default_config "disable_gui = 1"

# A mapper-0 cartridge (a public one, when it is here): the board line, then
# the machine keeps running.
if e2e_find_shared_rom nestest other/nestest.nes; then
   e2e_launch "$nestest"
   for _ in $(seq 100); do
      grep -qF "Using memory mapper #0" "$E2E_DIR/stdout" 2>/dev/null && break
      kill -0 "$E2E_PID" 2>/dev/null || break
      sleep 0.1
   done
   e2e_expect_in stdout "Using memory mapper #0 (No mapper) (1 PRG, 1 CHR).

"
   sleep 1
   kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program stopped after starting the cartridge"
   e2e_expect_not_in stderr "PANIC"
   # With the menu interface disabled, ESC ends the program.
   e2e_key Escape
   e2e_wait_exit 20
   e2e_expect_rc 0
   e2e_expect_in stdout "Executed frames: "
   e2e_pass "mapper-0 cartridge starts and ESC ends it"
fi

# Not a cartridge at all.
head -c 4096 /dev/urandom | tr -d 'N' > "$E2E_DIR/garbage.nes"
e2e_run 20 garbage.nes
e2e_expect_rc 1
[ "$(cat "$E2E_DIR/stderr")" = "PANIC: Failed to load ROM file (bad format?)." ] || e2e_fail "unexpected load failure text"
e2e_expect_not_in stdout "Using memory mapper"
e2e_pass "garbage file refused"

# Paths that are no file to read: refused at once, the PANIC line and then
# the path with the reason. The FIFO has no writer: it must not be waited on.
mkdir "$E2E_DIR/folder.nes"
mkfifo "$E2E_DIR/fifo.nes"
unreadable="$E2E_DIR/locked.nes"
cp "$E2E_DIR/garbage.nes" "$unreadable"
chmod 000 "$unreadable"
# Root reads any file; a write-only kernel attribute is refused even to root.
if [ "$(id -u)" -eq 0 ]; then
   unreadable=/sys/bus/cpu/uevent
   [ -f "$unreadable" ] && [ -z "$(find "$unreadable" -perm /444)" ] || unreadable=""
fi
cases=("missing.nes:No such file or directory" "folder.nes:Is a directory" "fifo.nes:Not a regular file")
if [ -n "$unreadable" ]; then
   cases+=("$unreadable:Permission denied")
else
   e2e_note "running as root, and no write-only kernel attribute to stand for an unreadable file"
fi
for entry in "${cases[@]}"; do
   path=${entry%%:*} reason=${entry#*:}
   start=$(date +%s)
   e2e_run 10 "$path"
   e2e_expect_rc 1
   [ "$(cat "$E2E_DIR/stderr")" = "PANIC: Failed to load ROM file (bad format?).
$path: $reason" ] || e2e_fail "unexpected refusal of $path: $(cat "$E2E_DIR/stderr")"
   [ $(( $(date +%s) - start )) -lt 5 ] || e2e_fail "$path took more than 5 s to refuse"
done
e2e_pass "missing, folder, FIFO and unreadable paths refused with the reason"

# A well-formed image for mapper 22, which no board here serves: the load
# succeeds, the machine start does not.
{
   printf 'NES\032\002\001\140\020\0\0\0\0\0\0\0\0'
   head -c $((2 * 16384 + 8192)) /dev/zero
} > "$E2E_DIR/vrc2.nes"
e2e_run 20 vrc2.nes
e2e_expect_rc 1
# The sound driver is up by now, and the ALSA library may report the missing
# sound card on standard error first: only the PANIC line is the program's.
[ "$(grep -v '^ALSA lib ' "$E2E_DIR/stderr")" = "PANIC: mmc_init() failed (unsupported mapper?)." ] || e2e_fail "unexpected board failure text"
e2e_expect_not_in stdout "Using memory mapper"
e2e_pass "mapper-22 cartridge refused"
