# Sound played in real time: a sink that runs on its own clock (the shared
# tool realtime-sound, a private PulseAudio null sink) takes the program's
# sound through ALSA's "pulse" device, and its recording shows whether the
# stream ever broke, a buffer dropped or played twice. At the default
# settings our steady tone keeps its period, in the NTSC region and in PAL
# (which sounds at the NTSC pitch), and a tune that changes its note every
# frame plays its notes in order, as it does with hard sync.
source "$QELVANE_E2E_LIB"

e2e_shared_tool realtime_sound realtime-sound
for tool in pulseaudio parecord; do
   command -v "$tool" >/dev/null || e2e_skip "$tool is not installed (Debian packages pulseaudio, pulseaudio-utils)"
done
[ -x "${QELVANE_E2E_SOUND_BREAKS:-}" ] || e2e_skip "the recording checker e2e_sound_breaks was not built"
e2e_own_rom tone_rom sound_tone
e2e_own_rom steps_rom note_steps
e2e_start_x

# The program plays this long into the sink (the sink's stream starts a
# second or so after the program), and each recording must hold at least
# MIN_SPAN seconds of sound after its first half second and before its last
# half second, where the checker looks.
PLAY_SECONDS=11
MIN_SPAN=7
# The shut-down after SIGTERM may take this long before the program is killed.
SHUT_DOWN_SECONDS=20

# One program run inside the sink's lifetime: SHUT_DOWN PLAY CARTRIDGE. It
# notes in run.times when the program started and when it ended, in
# milliseconds, and ends with the program's own exit status (128 + 9 when it
# had to be killed).
RUN_PROGRAM='start=$(date +%s%3N)
timeout --preserve-status -k "$1" -s TERM "$2" ./qelvane "$3" >stdout 2>stderr
status=$?
echo "$start $(date +%s%3N)" >run.times
exit $status'

# play CARTRIDGE [SETTING_LINE...]: plays CARTRIDGE (copied into the
# program's folder) into the sink, with ALSA's device "pulse" and the setting
# lines given (the rest are defaults), ends it with SIGTERM and leaves the
# recording in sound.wav.
play() {
   local cartridge=$1; shift
   [ -e "$E2E_DIR/$(basename "$cartridge")" ] || cp "$cartridge" "$E2E_DIR/"
   { printf '[sound]\nalsa_device = pulse\n\n'; printf '%s\n' "$@"; } | e2e_config
   rm -f "$E2E_DIR/sound.wav" "$E2E_DIR/run.times"
   e2e_check_x
   e2e_run_started run
   set +e
   (cd "$E2E_DIR" && timeout -k 5 90 "$realtime_sound" sound.wav \
      bash -c "$RUN_PROGRAM" run "$SHUT_DOWN_SECONDS" "$PLAY_SECONDS" "$(basename "$cartridge")")
   E2E_RC=$?
   set -e
   [ -s "$E2E_DIR/run.times" ] || e2e_fail "the sound sink's run did not end within 90 s (status $E2E_RC)"
   read -r E2E_RUN_START_MS E2E_RUN_END_MS <"$E2E_DIR/run.times"
   local ran=$((E2E_RUN_END_MS - E2E_RUN_START_MS)) signal_ms=$((PLAY_SECONDS * 1000))
   [ "$ran" -ge "$signal_ms" ] || e2e_fail "the program ended after $ran ms, before its SIGTERM at $signal_ms ms"
   [ "$E2E_RC" != 137 ] || e2e_fail "the program was still running ${SHUT_DOWN_SECONDS} s after SIGTERM and was killed"
   e2e_holds stdout "Executed frames:" ||
      e2e_fail "the program ended $((ran - signal_ms)) ms after SIGTERM without its shut-down (no \"Executed frames\" line)"
   # The shut-down that a SIGTERM asked for, with every file saved.
   e2e_expect_rc 143
   e2e_expect_not_in stderr "No sound output"
}

# A value from the checker's summary line: field LINE NAME, where the line
# reads "span S s, N periods, median M, J jumps" (or "..., N notes, B breaks").
field() { sed -n "s/.*[ ,]\([0-9.]*\) $2.*/\1/p" <<<"$1" | head -n1; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# check_tone NAME: the steady tone of the recording never jumps, and keeps
# the period of 440.4 Hz at 48 kHz (109.0 samples; at a PAL console's 409 Hz
# it would be 117.3).
check_tone() {
   local report
   report=$("$QELVANE_E2E_SOUND_BREAKS" tone "$E2E_DIR/sound.wav" 0.5) || e2e_fail "$1: the recording could not be read"
   local summary; summary=$(head -n1 <<<"$report")
   at_least "$(field "$summary" "s,")" "$MIN_SPAN" || e2e_fail "$1: too little sound recorded: $summary"
   local median; median=$(sed -n 's/.*median \([0-9.]*\),.*/\1/p' <<<"$summary")
   at_least "$median" 108 && at_least 110.5 "$median" || e2e_fail "$1: the tone's period is $median samples: $summary"
   [ "$(field "$summary" jumps)" = 0 ] || e2e_fail "$1: the tone broke: $report"
   e2e_pass "$1: $summary"
}

# check_steps NAME: every note of the tune is the one after the note before.
check_steps() {
   local periods report
   periods=$(awk 'BEGIN { n = split("253 225 201 179 159", t, " ");
                          for (i = 1; i <= n; i++) printf "%.2f ", 48000 * 16 * (t[i] + 1) / 1789773 }')
   # shellcheck disable=SC2086
   report=$("$QELVANE_E2E_SOUND_BREAKS" steps "$E2E_DIR/sound.wav" 0.5 $periods) || e2e_fail "$1: the recording could not be read"
   local summary; summary=$(head -n1 <<<"$report")
   local span; span=$(field "$summary" "s,")
   at_least "$span" "$MIN_SPAN" || e2e_fail "$1: too little sound recorded: $summary"
   # A note a frame: all of them were told apart.
   at_least "$(field "$summary" notes)" "$(awk -v s="$span" 'BEGIN { print int(s * 57) }')" ||
      e2e_fail "$1: fewer notes than frames: $summary"
   [ "$(field "$summary" breaks)" = 0 ] || e2e_fail "$1: the tune broke: $report"
   e2e_pass "$1: $summary"
}

play "$tone_rom"
check_tone "steady tone, NTSC, default settings"

# The region follows "(E)" in the file name.
cp "$tone_rom" "$E2E_DIR/tone (E).nes"
play "$E2E_DIR/tone (E).nes"
check_tone "steady tone, PAL, default settings"

play "$steps_rom"
check_steps "a note a frame, default settings"

play "$steps_rom" "[audio]" "hard_sync = 1"
check_steps "a note a frame, hard sync"
