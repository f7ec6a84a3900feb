# The X server ending under the program, as at a logout, alone or together
# with SIGTERM, in a game or in the menu interface: the program keeps its
# files (the battery RAM, the settings, the log) and is gone within three
# seconds, with 143 after SIGTERM and 1 when the server's end came alone.
source "$QELVANE_E2E_LIB"
e2e_own_rom battery battery
cp "$battery" "$E2E_DIR/battery.nes"
saves="$E2E_DIR/saves"
mkdir "$saves"

# Each round has an X server of its own, which it ends: the place the
# program is in, whether SIGTERM comes too, and the exit code.
run=0
while read -r place signal expected; do
   run=$((run + 1))
   e2e_start_x
   e2e_default_config "save_path = $saves"
   e2e_launch battery.nes
   e2e_window >/dev/null
   e2e_point 600 400
   sleep 1
   if [ "$place" = menu ]; then
      e2e_key Escape
      e2e_wait_menu
   fi
   [ "$signal" = TERM ] && kill -TERM "$E2E_PID"
   kill -TERM "$E2E_XVFB_PID"
   e2e_wait_gone 3000 "the end of the X server"
   wait "$E2E_XVFB_PID" 2>/dev/null || true
   E2E_XVFB_PID=""
   what="the X server's end ($signal, $place)"
   e2e_expect_rc "$expected"
   [ "$(od -An -tu1 -N1 "$saves/battery.sav" | tr -d ' ')" = "$run" ] || e2e_fail "$what: battery RAM not written"
   e2e_expect_in qelvanew.cfg "screen_width = 640"
   e2e_expect_in qelvanew.cfg "player_1_device = 1"
   [ "$(grep -c '^--- ' "$E2E_DIR/messages.log")" = "$run" ] || e2e_fail "$what: the log of the run was not written"
   e2e_pass "$what: files kept, gone in $E2E_TOOK ms with exit code $expected"
done <<TABLE
game TERM 143
game TERM 143
menu TERM 143
game none 1
TABLE
