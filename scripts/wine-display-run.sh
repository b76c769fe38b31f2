#!/usr/bin/env bash
# Runs a Windows program that opens windows under Wine, on a virtual X
# display of its own, in the given prefix (made as wine-run.sh makes it).
# The display and the prefix's Wine server end with the program, so that
# nothing it started is left behind. Runs in the same prefix wait for each
# other.
#
# Usage: wine-display-run.sh <prefix> <program.exe> [arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
mkdir -p "$(dirname "$prefix")"
exec 8>"$prefix.display-lock"
flock 8

# The first free display number from 90 on.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.05
done

# Without a window manager Wine waits in vain for one to take a window off
# the screen, two seconds each time; unmanaged windows are drawn whole by
# Wine itself, frame and title bar included, as the system would.
if ! grep -qs '"Managed"="N"' "$prefix/user.reg"; then
  TARNIVOX_WINE_DISPLAY=":$display" "$here/wine-run.sh" "$prefix" reg add 'HKCU\Software\Wine\X11 Driver' \
    /v Managed /d N /f >/dev/null 2>&1
  # Ended, not waited for: wine-run.sh keeps the server up 30 s. Ending it
  # saves the registry.
  WINEPREFIX=$prefix wineserver -k
  WINEPREFIX=$prefix wineserver --wait
fi

status=0
TARNIVOX_WINE_DISPLAY=":$display" "$here/wine-run.sh" "$@" || status=$?
exit "$status"
