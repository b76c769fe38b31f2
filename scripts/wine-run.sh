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
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/system.reg" ]; then
  wine wineboot --init </dev/null >/dev/null 2>&1 9>&-
  wineserver --wait
  # Wine's own Tahoma (package fonts-wine), the windows' font, is not found by
  # a new prefix by itself; in its font folder it is.
  if compgen -G "/usr/share/wine/fonts/tahoma*.ttf" >/dev/null; then
    cp /usr/share/wine/fonts/tahoma*.ttf "$prefix/drive_c/windows/Fonts/"
  fi
fi
# The server, and the background programs the first program of a server
# starts (services, explorer, device hosts), keep the output they were started
# with open until the server ends. Started by a test, they hold that test's
# output pipe, and ctest counts the test as running until the server ends:
# in a long run, the whole run, and past its timeout. So the server is started
# here, with its first program, away from any test's output. It stays up 30 s
# after the last program (Debian's default is to stop at once), so that the
# tests of one run all meet the same server and none starts while one is
# stopping: such a program can end at once, before its first line (seen once
# in some 350 starts under load with the server stopping between tests).
# Neither may inherit the lock either, or it would be held as long as they run.
if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
fi
exec 9>&-
exec wine "$@"
