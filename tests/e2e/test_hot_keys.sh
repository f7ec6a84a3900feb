# The hot keys on a running cartridge: F5 and the digit keys save machine
# states in the slots, F3 and F4 quick save and load, F12 records a replay
# that plays back from the menu, F1 takes snapshots, F7 and F8 switch the
# layers, and a recording still running at Exit is kept. The test cartridge
# "presses" counts presses of A (the X key) and shows the count as the colour
# of the whole picture; its battery file holds the count at exit.
source "$QELVANE_E2E_LIB"

e2e_own_rom rom presses
e2e_start_x
cp "$rom" "$E2E_DIR/presses.nes"

# The colour in the middle of the picture.
centre() { e2e_pixel 320 240; }
# Waits for the picture to leave colour $1; prints the new colour.
changed_from() {
   local now
   for _ in $(seq 50); do
      now=$(centre)
      [ "$now" != "$1" ] && { echo "$now"; return 0; }
      sleep 0.2
   done
   e2e_fail "the picture stayed $1"
}
wait_file() {
   for _ in $(seq 50); do
      [ -f "$E2E_DIR/$1" ] && return 0
      sleep 0.1
   done
   e2e_fail "no $1 written"
}
# The 16 title bytes of a state or replay file, up to the first zero.
title_of() { dd if="$E2E_DIR/$1" bs=1 skip=6 count=16 2>/dev/null | tr -d '\0'; }
be32() { od -An -tu1 -j "$2" -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }
# The length of a replay's input chunk: after the 34-byte header come five
# sections (a tag, the chunk's two sizes and its data), then "REPL" and the
# input chunk, which ends the file.
input_chunk_length() {
   local file="$E2E_DIR/$1" pos=34
   for _ in 1 2 3 4 5; do pos=$((pos + 12 + $(be32 "$file" $((pos + 4))))); done
   [ "$(dd if="$file" bs=1 skip=$pos count=4 2>/dev/null)" = "REPL" ] || e2e_fail "$1: no REPL tag at $pos"
   local length; length=$(be32 "$file" $((pos + 4)))
   [ $((pos + 12 + length)) = "$(stat -c %s "$file")" ] || e2e_fail "$1: the input chunk does not end the file"
   echo "$length"
}

e2e_default_config
e2e_launch presses.nes
e2e_window >/dev/null
e2e_point 600 400
sleep 1
start=$(centre)

# F5 saves in slot 0 without asking, titled "Untitled"; "3" chooses slot 3.
e2e_key F5
wait_file presses.qv0
[ "$(title_of presses.qv0)" = "Untitled" ] || e2e_fail "slot 0 titled '$(title_of presses.qv0)'"
e2e_key 3 F5
wait_file presses.qv3
e2e_pass "F5 writes .qv0 titled Untitled, 3 then F5 writes .qv3"

# F3 and F4: after the quick load the machine runs on as after the save.
e2e_key x
one=$(changed_from "$start")
e2e_key x
two=$(changed_from "$one")
e2e_key F3
wait_file presses.qsv
[ "$(title_of presses.qsv)" = "QUICKSAVE" ] || e2e_fail "the quick save is titled '$(title_of presses.qsv)'"
e2e_key x
three=$(changed_from "$two")
e2e_key x x
sleep 0.5
[ "$(centre)" != "$three" ] || e2e_fail "two more presses did not change the picture"
e2e_key F4
e2e_wait_pixel 320 240 "$two" 10 || e2e_fail "F4 did not bring back the picture of the quick save"
e2e_key x
e2e_wait_pixel 320 240 "$three" 10 || e2e_fail "after F4 a press did not give what it gave after F3"
e2e_pass "F3 writes .qsv titled QUICKSAVE and F4 runs on from it"

# F12 twice records a replay: a state and four bytes a frame. Each colour
# lasts two seconds, long enough to be seen again in the playback.
e2e_key F12
sleep 2
e2e_key x
four=$(changed_from "$three")
sleep 2
e2e_key x
five=$(changed_from "$four")
sleep 2
e2e_key F12
wait_file presses.qr0
length=$(input_chunk_length presses.qr0)
[ "$length" -gt 0 ] && [ $((length % 4)) = 0 ] || e2e_fail "input chunk of $length bytes"
frames=$((length / 4))

# Played back from the menu it gives the same pictures; the live keys (F12
# among them) do nothing meanwhile.
e2e_key x
six=$(changed_from "$five")
e2e_key Escape
e2e_wait_menu
e2e_menu m
e2e_key e p s
e2e_wait_pixel 320 240 "$three" 10 || e2e_fail "playback did not start from the replay's machine state"
e2e_wait_pixel 320 240 "$four" 10 || e2e_fail "playback did not bring back the first recorded press"
e2e_key F12 x
e2e_wait_pixel 320 240 "$five" 10 || e2e_fail "playback did not end as the recording did"
# The rest of the recording, then the end of the data.
sleep $((frames / 60 + 1))
[ "$(centre)" = "$five" ] || e2e_fail "the picture left the replay's end"
e2e_pass "F12 twice writes .qr0 ($length input bytes) and it plays back the same frames"

# F1: snapshots under the next free number, then none when all are taken.
e2e_key F1
wait_file snap0000.pcx
e2e_key F1
wait_file snap0001.pcx
info=$(identify "$E2E_DIR/snap0000.pcx")
[[ "$info" == *"PCX 256x240 "*" 8-bit "* ]] || e2e_fail "snapshot: $info"
[[ "$info" == *" 256c "* ]] || e2e_fail "snapshot not paletted: $info"
(cd "$E2E_DIR" && for n in $(seq 2 9998); do printf -v name 'snap%04d.pcx' "$n"; : > "$name"; done)
e2e_key F1
sleep 0.5
[ ! -e "$E2E_DIR/snap9999.pcx" ] || e2e_fail "snap9999.pcx was written"
e2e_key F7 F8

# From the menu, Save asks for the title: ESC in the dialog saves nothing,
# OK saves the title typed. Machine > Save State > Select > 5, then Save.
# (In Machine, "s" would be Soft Reset: Save State is the third item.)
save_state_menu() { e2e_menu m; e2e_key Right Down Down Down Right; }
e2e_key Escape
e2e_wait_menu
save_state_menu
e2e_key e 5
save_state_menu
e2e_key s
sleep 0.5
e2e_key Escape
sleep 0.5
[ ! -e "$E2E_DIR/presses.qv5" ] || e2e_fail "a cancelled title dialog saved the state"
save_state_menu
e2e_key s
sleep 0.5
# "t" puts the focus in the title field (Allegro takes alt+letter for the
# menus only), Tab moves it to OK.
e2e_key t BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 60 "Level 2"
e2e_key Tab Return
wait_file presses.qv5
[ "$(title_of presses.qv5)" = "Level 2" ] || e2e_fail "slot 5 titled '$(title_of presses.qv5)'"
e2e_pass "Save from the menu asks for the title; ESC saves nothing"

# A recording still running at Exit is finished and kept.
cp "$E2E_DIR/presses.qr0" "$E2E_DIR/before.qr0"
e2e_key F12
e2e_key x
seven=$(changed_from "$five")
e2e_key Escape
e2e_wait_menu
e2e_exit_with_cartridge
! cmp -s "$E2E_DIR/presses.qr0" "$E2E_DIR/before.qr0" || e2e_fail "the recording at Exit was not kept"
[ $(($(input_chunk_length presses.qr0) % 4)) = 0 ] || e2e_fail "the recording kept at Exit is not whole"
ls "$E2E_DIR" | grep -q '\.tmp$' && e2e_fail "a temporary file was left: $(ls "$E2E_DIR")"
[ "$(od -An -tu1 -N1 "$E2E_DIR/presses.sav" | tr -d ' ')" = 6 ] || e2e_fail "the battery file does not hold six presses"
e2e_pass "a recording running at Exit is kept"

for line in "Machine state saved in slot 0." "Machine state slot set to 3." "Machine state saved in slot 3." \
            "Machine state slot set to 5." "Machine state saved in slot 5." \
            "Replay recording session started." "Replay recording session stopped." \
            "Replay playback started." "Replay playback finished." \
            "Snapshot saved to snap0000.pcx." "Snapshot saved to snap0001.pcx." \
            "Couldn't find a suitable image filename." \
            "Video sprites layer A disabled." "Video sprites layer B disabled." "Video background layer disabled."; do
   e2e_expect_in messages.log "$line"$'\n'
done
[ "$(grep -c "^Replay recording session started.$" "$E2E_DIR/messages.log")" = 2 ] ||
   e2e_fail "F12 during playback started a recording"
e2e_pass "the hot keys' messages, and F12 refused during playback"

# Once: the snapshot as a picture.
convert "$E2E_DIR/snap0000.pcx" "$E2E_DIR/snap0000.png"
[ "$(convert "$E2E_DIR/snap0000.png" -format '%k' info:)" = 1 ] || e2e_fail "the snapshot is not one colour"
