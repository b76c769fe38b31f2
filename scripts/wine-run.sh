#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, making the prefix the
# first time (about 20 s; later starts take about a second). Several runs may
# start at once (ctest -j): the first makes the prefix, the others wait.
#
# Usage: wine-run.sh <prefix> <program.exe> [arguments...]
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No Mono or Gecko installer prompt: console programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
# A console program needs no display; without this Wine may still try one.
# A window test passes its own (wine-display-run.sh).
if [ -n "${TARNIVOX_WINE_DISPLAY:-}" ]; then
  export DISPLAY=$TARNIVOX_WINE_DISPLAY
else
  unset DISPLAY
fi
unset WAYLAND_DISPLAY
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    wine wineboot --init >/dev/null 2>&1
    wineserver --wait
    # Wine's own Tahoma (package fonts-wine), the windows' font, is not
    # found by a new prefix by itself; in its font folder it is.
    if compgen -G "/usr/share/wine/fonts/tahoma*.ttf" >/dev/null; then
      cp /usr/share/wine/fonts/tahoma*.ttf "$prefix/drive_c/windows/Fonts/"
    fi
  fi
  exec 9>&-
fi
exec wine "$@"
