# Starting and quitting like a desktop program: a first start with no
# settings file and no sound device, every way out (the window's close
# button, SIGTERM, SIGINT, SIGHUP) through the shut-down that saves the
# battery RAM and the settings, and a save folder that cannot be written.
source "$QELVANE_E2E_LIB"
e2e_start_x

close_window() { "$QELVANE_E2E_CLOSE_WINDOW" "$1" || e2e_fail "could not send the close request"; }

# Waits up to N seconds for TEXT in FILE (relative to the program's folder).
wait_for() {
   local limit=$1 file=$2 text=$3
   for _ in $(seq $((limit * 10))); do
      e2e_holds "$file" "$text" && return 0
      kill -0 "$E2E_PID" 2>/dev/null || break
      sleep 0.1
   done
   e2e_fail "$file lacks: $text"
}

# Near-white pixels (text) in a region of a screenshot: bright_in FILE W H X Y.
bright_in() {
   convert "$1" -crop "$2x$3+$4+$5" +repage -colorspace gray -threshold 90% -format "%[fx:int(mean*w*h+0.5)]" info:
}

# A new user's first start: no settings file, no sound device (ALSA finds
# no card). The game shows, the program says once that there is no sound,
# and the close button ends it with the settings written.
if e2e_find_shared_rom nestest other/nestest.nes; then
   rm -f "$E2E_DIR/qelvanew.cfg"
   e2e_launch "$nestest"
   win=$(e2e_window)
   wait_for 10 stderr "No sound output ("
   sleep 1
   import -window "$win" "$E2E_DIR/first.png"
   [ "$(convert "$E2E_DIR/first.png" -format "%[fx:mean>0.01]" info:)" = 1 ] || e2e_fail "no picture in the window"
   # The notice over the black border left of the stretched picture.
   [ "$(bright_in "$E2E_DIR/first.png" 60 40 0 440)" -gt 20 ] || e2e_fail "no notice on screen"
   close_window "$win"
   e2e_wait_exit 20
   e2e_expect_rc 0
   e2e_expect_not_in stderr "PANIC"
   [ "$(grep -c "No sound output (" "$E2E_DIR/stderr")" = 1 ] || e2e_fail "the missing sound device is reported more than once"
   e2e_expect_in messages.log "No sound output ("
   e2e_expect_in stdout "Executed frames: "
   [ -f "$E2E_DIR/qelvanew.cfg" ] || e2e_fail "no qelvanew.cfg written"
   for key in "enable_output = 1" "screen_width = 640" "frame_skip_max = 3" "player_1_device = 1"; do
      e2e_expect_in qelvanew.cfg "$key"
   done
   e2e_pass "first start without settings or sound device, ended by the close button"
fi

# The same first start without a cartridge: the version notice first, then
# the menu, whose message box says once that there is no sound (the notice
# is long, so its text reaches the left end of the box, where the short,
# centred mode line does not).
rm -f "$E2E_DIR/qelvanew.cfg" "$E2E_DIR/messages.log"
e2e_launch
win=$(e2e_window)
e2e_point 600 400
e2e_wait_alert
e2e_key o
e2e_wait_menu
sleep 0.5
import -window "$win" "$E2E_DIR/menu.png"
[ "$(bright_in "$E2E_DIR/menu.png" 160 10 24 451)" -gt 20 ] || e2e_fail "the message box does not show the notice"
e2e_key Escape
e2e_wait_exit 20
e2e_expect_rc 0
[ "$(grep -c "No sound output (" "$E2E_DIR/stderr")" = 1 ] || e2e_fail "the console has the notice other than once"
[ "$(grep -c "^GUI: No sound output (.*): the game runs without sound\.$" "$E2E_DIR/messages.log")" = 1 ] ||
   e2e_fail "the message box did not show the notice once"
[ "$(grep -c "No sound output (" "$E2E_DIR/messages.log")" = 1 ] || e2e_fail "the log has the notice more than once"
e2e_pass "first start without a cartridge: the menu's message box says once that there is no sound"

# Every way out saves: the battery cartridge counts its starts in its
# battery file, and each run starts from a settings file without the keys
# the shut-down writes.
e2e_battery_game_files
run=0
for way in close TERM INT HUP; do
   run=$((run + 1))
   e2e_default_config "save_path = $saves"
   e2e_launch battery.nes
   win=$(e2e_window)
   sleep 1
   case $way in
      close) close_window "$win"; expected=0 ;;
      TERM) kill -TERM "$E2E_PID"; expected=143 ;;
      INT) kill -INT "$E2E_PID"; expected=130 ;;
      HUP) kill -HUP "$E2E_PID"; expected=129 ;;
   esac
   e2e_wait_exit 20
   e2e_expect_rc "$expected"
   [ "$(od -An -tu1 -N1 "$saves/battery.sav" | tr -d ' ')" = "$run" ] || e2e_fail "$way: battery file not written"
   e2e_expect_in qelvanew.cfg "screen_width = 640"
   e2e_expect_in qelvanew.cfg "cpu_usage = 1"
   e2e_expect_in stdout "Executed frames: "
   e2e_expect_not_in stderr "Shutting down Allegro"
   e2e_pass "$way: battery RAM and settings written, exit code $expected"
done

# A save folder that cannot be written: each failed write says so with the
# path and the reason, the exit code is 2 and the old battery file stays.
# Root writes anywhere, so for root the folder is mounted read-only in a
# mount namespace of the program's own.
launch_with_read_only_saves() {
   if [ "$(id -u)" -ne 0 ]; then
      chmod a-w "$saves"
      e2e_launch battery.nes
      return 0
   fi
   unshare -m true 2>/dev/null || return 1
   e2e_check_x
   (cd "$E2E_DIR" && exec unshare -m sh -c 'mount --bind -o ro "$1" "$1" && exec ./qelvane battery.nes' sh "$saves" \
      >stdout 2>stderr) &
   E2E_PID=$!
}

before=$(md5sum < "$saves/battery.sav")
e2e_default_config "save_path = $saves"
if launch_with_read_only_saves; then
   close_window "$(e2e_window)"
   e2e_wait_exit 20
   chmod u+w "$saves"
   e2e_expect_rc 2
   e2e_expect_in stderr "Could not save the battery RAM to $saves/battery.sav: "
   e2e_expect_in messages.log "Could not save the battery RAM to $saves/battery.sav: "
   [ "$(md5sum < "$saves/battery.sav")" = "$before" ] || e2e_fail "the old battery file changed"
   ls "$saves" | grep -q '\.tmp$' && e2e_fail "temporary file left behind"
   e2e_pass "read-only save folder: reported, exit code 2, old battery file kept"
else
   e2e_note "no mount namespace to make the save folder read-only for root"
fi
