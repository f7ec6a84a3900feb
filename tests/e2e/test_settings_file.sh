# The settings file is only ever replaced whole: at the start when it needs
# a repair, when the menu stores a setting at once (the file selector's
# folder) and once at the end of the run, each time written to a temporary
# file beside it that is renamed over it, never opened for writing under its
# own name (a run killed meanwhile would leave it cut short), by Allegro no
# more than by the program. A settings file that may not be written (made
# read-only, or in a folder that is; without any write permission, also for
# root) is reported with its path and the reason, the exit code is 2, and
# the file stays as it was.
source "$QELVANE_E2E_LIB"
e2e_start_x
config="$E2E_DIR/qelvanew.cfg"

# ---------------------------------------------------------------- written whole

if command -v strace >/dev/null; then
   # An empty section at the end, which the start's repair takes out.
   e2e_default_config "[video]"
   (cd "$E2E_DIR" && exec strace -f -qq -o trace -e trace=open,openat,creat,truncate,rename,renameat,renameat2 \
      ./qelvane >stdout 2>stderr) &
   E2E_PID=$!
   e2e_window >/dev/null
   e2e_point 600 400
   e2e_wait_menu
   # Main > Open..., cancelled: the selector's folder is stored at once.
   e2e_menu m
   e2e_key o
   e2e_wait_alert
   e2e_key Escape
   e2e_wait_menu
   e2e_key Escape
   e2e_wait_gone 5000 "ESC on the menu bar"
   e2e_ended_with 0 "the run under strace"
   in_place=$(grep -E "\"$config\", [^)]*O_(WRONLY|RDWR|CREAT|TRUNC)|(creat|truncate)\(\"$config\"" "$E2E_DIR/trace" || true)
   [ -z "$in_place" ] ||
      e2e_fail "the settings file was opened for writing under its own name ($(e2e_how_it_ended)): $in_place"
   renames=$(grep -cE "rename[a-z0-9]*\(.*\"$config\.[A-Za-z0-9]{6}\.tmp\", .*\"$config\"\) = 0" "$E2E_DIR/trace" || true)
   [ "$renames" = 3 ] || e2e_fail "the settings file was put in place $renames times, not 3 (the repair, the" \
      "folder, the end; $(e2e_how_it_ended))"
   e2e_holds qelvanew.cfg "open_path = " || e2e_fail "the selector's folder was not stored ($(e2e_how_it_ended))"
   e2e_holds qelvanew.cfg "[video]
[gui]" && e2e_fail "the empty section was not repaired away ($(e2e_how_it_ended))"
   ls "$E2E_DIR"/*.tmp >/dev/null 2>&1 && e2e_fail "a temporary file was left behind ($(e2e_how_it_ended))"
   e2e_pass "the settings file is replaced whole, three times, and never written in place ($E2E_TOOK ms to end)"
else
   e2e_note "strace is not installed: how the settings file is written is not traced"
fi

# ---------------------------------------------------------------- may not be written

# The program runs without root's power to write any file, as a user does;
# or as root, for whom a file without any write permission is left as it is
# all the same.
as_user=()
if [ "$(id -u)" = 0 ]; then
   command -v setpriv >/dev/null || e2e_skip "setpriv is missing: a file root may not write cannot be made here"
   as_user=(setpriv --bounding-set=-dac_override,-dac_read_search)
fi

while IFS='|' read -r name file_mode folder_mode who; do
   as=("${as_user[@]}")
   if [ "$who" = root ]; then
      [ "$(id -u)" = 0 ] || { e2e_note "$name: the tests do not run as root"; continue; }
      as=()
   fi
   e2e_default_config
   chmod "$file_mode" "$config"
   cp -p "$config" "$E2E_DIR/config.before"
   inode=$(stat -c %i "$config")
   chmod "$folder_mode" "$E2E_DIR"
   (cd "$E2E_DIR" && exec "${as[@]}" ./qelvane >stdout 2>stderr) &
   E2E_PID=$!
   e2e_window >/dev/null
   e2e_point 600 400
   e2e_wait_menu
   e2e_key Escape
   e2e_wait_gone 5000 "ESC on the menu bar"
   chmod 755 "$E2E_DIR"
   e2e_ended_with 2 "$name"
   report="Could not save the settings to $config: Permission denied."
   e2e_holds stderr "$report" || e2e_fail "$name ($(e2e_how_it_ended)): the console lacks: $report"
   e2e_holds messages.log "$report" || e2e_fail "$name ($(e2e_how_it_ended)): the log lacks: $report"
   cmp -s "$config" "$E2E_DIR/config.before" || e2e_fail "$name ($(e2e_how_it_ended)): the settings file was changed"
   [ "$(stat -c %i.%a "$config")" = "$inode.$file_mode" ] ||
      e2e_fail "$name ($(e2e_how_it_ended)): the settings file was replaced"
   e2e_pass "$name: reported with its path, exit code 2, the file kept as it was"
done <<TABLE
a read-only settings file|444|755|user
a settings file in a read-only folder|644|555|user
a read-only settings file, run as root|444|755|root
a settings file only its owner may read, run as root|400|755|root
TABLE
