#!/usr/bin/env bash
# Runs a test command with a /tmp of its own and fails when the command
# leaves anything there but the folder of the X server's sockets (a folder
# of the system, which the X server makes where it is missing):
#    leaves_nothing_in_tmp.sh COMMAND [ARGS...]
# A private /tmp takes a mount namespace of the test's own, which needs root
# and unshare; without them the check is skipped (exit code 77).
set -euo pipefail
if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null; then
   echo "SKIP: a private /tmp needs root and unshare"
   exit 77
fi
exec unshare --mount --propagation private bash -c '
   set -u
   mount -t tmpfs -o mode=1777 qelvane-tmp /tmp || exit 77
   "$@"
   status=$?
   left=$(find /tmp -mindepth 1 -maxdepth 1 ! -name .X11-unix)
   if [ -n "$left" ]; then
      echo "FAIL: the test left in /tmp (its exit status $status):"
      find /tmp -mindepth 1 -maxdepth 2 ! -name .X11-unix | sort
      exit 1
   fi
   [ "$status" = 0 ] || { echo "FAIL: the test ended with status $status"; exit 1; }
   echo "PASS: nothing left in /tmp"
' leaves_nothing_in_tmp "$@"
