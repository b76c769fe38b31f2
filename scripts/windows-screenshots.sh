#!/usr/bin/env bash
# Pictures of the Windows build's windows under Wine on a virtual display:
# the main window with its date/time panel (started with /dt) and the help
# window (started with /?), for a look at what no test can judge.
#
# Usage: scripts/windows-screenshots.sh [folder]   (default /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-/tmp}
scripts/setup.sh xvfb imagemagick x11-utils
program=$PWD/build/windows/TarnivoxBackup.exe
[ -f "$program" ] || { echo "build the windows preset first" >&2; exit 1; }
prefix=$PWD/build/windows/wineprefix-display

display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; kill $xvfb 2>/dev/null || true' EXIT
sleep 1

shoot() {
  local name=$1 title=$2
  shift 2
  TARNIVOX_WINE_DISPLAY=":$display" scripts/wine-run.sh "$prefix" "$program" "$@" >/dev/null 2>&1 &
  local wine=$!
  # Until the window is up and has drawn itself.
  for _ in $(seq 100); do
    xwininfo -display ":$display" -root -tree 2>/dev/null | grep -q "\"$title" && break
    sleep 0.2
  done
  sleep 2
  import -display ":$display" -window root "$out/$name.png"
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  wait "$wine" || true
  echo "$out/$name.png"
}
shoot win32-main "Tarnivox Backup  v" /dt
shoot win32-help "Tarnivox Backup\"" /?
