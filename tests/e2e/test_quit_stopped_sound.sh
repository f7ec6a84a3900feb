# A sound server that stops answering (a hung or paused sound daemon: the
# private one of the shared tool realtime-sound, stopped with SIGSTOP) does
# not keep the program from ending. With hard_sync 0 (the frames go on when
# the stream takes no sound) and 1 (each frame waits for the stream, which
# now never takes it), SIGTERM leaves the battery RAM and every key of the
# settings, and the program is gone within 3 s: the wait for the stream ends
# on the request, the files are written, and the sound output, which does
# not stop, is left behind a second later.
source "$QELVANE_E2E_LIB"
e2e_start_x
e2e_battery_game_files
e2e_start_sound_sink
config() {
   e2e_config <<CFG
[sound]
alsa_device = pulse

[gui]
first_run = 0
disable_gui = 1
save_path = $saves

[audio]
hard_sync = $1
CFG
}

# The keys every run writes: those of a run that ends with ESC while the
# sound plays.
config 0
e2e_launch battery.nes
e2e_window >/dev/null
e2e_wait_sound_stream
e2e_key Escape
e2e_wait_exit 20
e2e_expect_rc 0
e2e_settings_keys "$E2E_DIR/qelvanew.cfg" >"$E2E_DIR/every_key"
e2e_battery_holds "$saves/battery.sav" 1 || e2e_fail "the run ended with ESC left a battery file of $(e2e_battery_shows "$saves/battery.sav")"

run=1
for hard_sync in 0 1; do
   run=$((run + 1))
   what="SIGTERM with the sound server stopped, hard_sync $hard_sync"
   config "$hard_sync"
   e2e_launch battery.nes
   e2e_window >/dev/null
   e2e_wait_sound_stream
   kill -STOP "$E2E_SOUND_SERVER_PID"
   # The stream's buffers fill up and the device stops taking sound.
   sleep 0.5
   kill -TERM "$E2E_PID"
   e2e_wait_gone 3000 "$what"
   kill -CONT "$E2E_SOUND_SERVER_PID"
   e2e_ended_with 143 "$what"
   e2e_expect_run_kept "$saves/battery.sav" "$run" "$what"
   e2e_holds qelvanew.cfg "hard_sync = $hard_sync" ||
      e2e_fail "$what ($(e2e_how_it_ended)): the settings file lacks hard_sync = $hard_sync"
   e2e_pass "$what: the files are whole, gone in $E2E_TOOK ms"
done
e2e_stop_sound_sink
