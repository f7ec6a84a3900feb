# The X server ending under the program, as at a logout, alone or together
# with SIGTERM, in a game or in the menu interface: the program keeps its
# files (the battery RAM, the settings, the log) and ends, with 143 after
# SIGTERM and 1 when the server's end came alone. Every call that draws then
# hangs, so nothing waits for the shut-down's other steps: the files are
# written as soon as the main thread rests (each frame does, and each pass
# of the menu), by it or by the watchdog, which waits half a second for it
# and ends without the files when it never rests.
#
# The server's end while a cartridge is being opened writes nothing of the
# half-opened machine: Open Recent > B.nes with the sound server stopped
# holds the opening up in the restart of the sound output, when A's files
# have been written and B is loaded but the work RAM still holds A's
# battery RAM. B.sav keeps B's data, and the program ends with exit code 2,
# as the run's settings could not be written, once the watchdog has waited
# its half a second for the main thread to rest.
source "$QELVANE_E2E_LIB"
e2e_battery_game_files

# How long the program may take to end after the server's end. Nothing in
# this path waits on purpose beyond the watchdog's half second; the rest is
# writing three files and syncing them, 50 to 300 ms here, but a sync can
# wait seconds behind other builds' writes on a busy disk. What the rounds
# check is what was written and the exit code; the bound catches a program
# that never ends.
END_MS=5000

# Ends the X server and waits up to LIMIT_MS for the program to end:
# end_x LIMIT_MS WHAT.
end_x() {
   kill -TERM "$E2E_XVFB_PID"
   e2e_wait_gone "$1" "$2"
   wait "$E2E_XVFB_PID" 2>/dev/null || true
   E2E_XVFB_PID=""
}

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
   e2e_wait_battery_game
   if [ "$place" = menu ]; then
      e2e_key Escape
      e2e_wait_menu
   fi
   [ "$signal" = TERM ] && kill -TERM "$E2E_PID"
   what="the X server's end ($signal, $place)"
   end_x "$END_MS" "$what"
   e2e_ended_with "$expected" "$what"
   e2e_battery_holds "$saves/battery.sav" "$run" ||
      e2e_fail "$what ($(e2e_how_it_ended)): the battery file holds $(e2e_battery_shows "$saves/battery.sav")"
   for setting in "screen_width = 640" "player_1_device = 1"; do
      e2e_holds qelvanew.cfg "$setting" || e2e_fail "$what ($(e2e_how_it_ended)): the settings lack $setting"
   done
   [ "$(grep -c '^--- ' "$E2E_DIR/messages.log")" = "$run" ] ||
      e2e_fail "$what ($(e2e_how_it_ended)): the log of the run was not written"
   e2e_pass "$what: files kept, gone in $E2E_TOOK ms with exit code $expected"
done <<TABLE
game TERM 143
game TERM 143
menu TERM 143
game none 1
menu none 1
TABLE

# ---------------------------------------------------------------- during an opening

missing=$(e2e_sound_sink_missing)
if [ -n "$missing" ]; then
   e2e_note "the X server's end during Open Recent: $missing"
   exit 0
fi
cp "$battery" "$E2E_DIR/A.nes"
cp "$battery" "$E2E_DIR/B.nes"
# Each battery file with its own start count and mark.
{ printf '\005AAAA'; head -c 8187 /dev/zero; } >"$saves/A.sav"
{ printf '\011BBBB'; head -c 8187 /dev/zero; } >"$saves/B.sav"
cp "$saves/B.sav" "$E2E_DIR/B.sav.before"
e2e_start_sound_sink
e2e_start_x
e2e_config <<CFG
[sound]
alsa_device = pulse

[gui]
first_run = 0
save_path = $saves
recent0 = $E2E_DIR/B.nes
CFG
e2e_launch A.nes
e2e_window >/dev/null
e2e_point 600 400
e2e_wait_sound_stream
kill -STOP "$E2E_SOUND_SERVER_PID"
e2e_key Escape
e2e_wait_menu
# Main > Open Recent > 0: B.nes.
e2e_open_menu m
e2e_key_shown p "Open Recent"
e2e_key 0
# A closes first, its battery RAM written (one start more, and the mark).
for _ in $(seq 100); do
   e2e_battery_holds "$saves/A.sav" 6 && break
   sleep 0.1
done
e2e_battery_holds "$saves/A.sav" 6 ||
   e2e_fail "A's battery RAM was not written when B was opened: $(e2e_battery_shows "$saves/A.sav")"
what="the X server's end while B.nes was being opened"
# The opening goes on to the restart of the sound output, and stays there,
# in a call to the stopped sound server.
e2e_wait_main_thread_held 500 "$what"
end_x "$END_MS" "$what"
kill -CONT "$E2E_SOUND_SERVER_PID"
cmp -s "$saves/B.sav" "$E2E_DIR/B.sav.before" ||
   e2e_fail "$what ($(e2e_how_it_ended)): B.sav now holds $(e2e_battery_shows "$saves/B.sav"), not B's data"
e2e_ended_with 2 "$what"
e2e_holds stderr "The files of this run were not written" ||
   e2e_fail "$what ($(e2e_how_it_ended)): the console does not say that the files were not written"
e2e_stop_sound_sink
e2e_pass "$what: B.sav keeps B's data, gone in $E2E_TOOK ms with exit code 2"
