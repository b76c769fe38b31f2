#!/usr/bin/env bash
# Tries the Windows release under Wine, in a fresh prefix of its own: the
# installer installs silently (/S) into Program Files with its Start-menu
# entry and uninstaller, the installed program runs an unattended backup of a
# recorder tree, and the uninstaller removes the program silently again.
#
# Usage: scripts/windows-release-test.sh   (after scripts/windows-release.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh xvfb

dist=build/windows-release/dist
setup=$(ls "$dist"/TarnivoxBackup-*-setup.exe)
prefix=$PWD/build/windows-release/wineprefix-install
rm -rf "$prefix"
# The program opens its window, minimised, even when it runs unattended.
run() { timeout 180 scripts/wine-display-run.sh "$prefix" "$@"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo "--- silent install"
run "$setup" /S
drive=$prefix/drive_c
installed="$drive/Program Files/Velqor/Tarnivox Backup"
[ -f "$installed/TarnivoxBackup.exe" ] || fail "no program in Program Files"
[ -f "$installed/Uninstall.exe" ] || fail "no uninstaller"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarnivox Backup.lnk"
[ -f "$shortcut" ] || fail "no Start-menu entry for every user"
grep -q 'Uninstall\\\\TarnivoxBackup\]' "$prefix/system.reg" || fail "not listed among the installed programs"

echo "--- unattended backup with the installed program"
today=$(date +%Y%m%d)
yesterday=$(date -d yesterday +%Y%m%d)
old=$(date -d '5 days ago' +%Y%m%d)
tree=$drive/tvx-release-test
for file in "Chan1/$today/101500.wav" "Chan1/$yesterday/090000.wav" "Chan2/$old/080000.wav"; do
  mkdir -p "$(dirname "$tree/src/$file")"
  echo audio >"$tree/src/$file"
done
run "$installed/TarnivoxBackup.exe" 'C:\tvx-release-test\src' 'C:\tvx-release-test\dst' /Maxage:2 \
  '/Log:C:\tvx-release-test\logs\run.log'
[ -f "$tree/dst/Chan1/$today/101500.wav" ] || fail "today's recording not copied"
[ -f "$tree/dst/Chan1/$yesterday/090000.wav" ] || fail "yesterday's recording not copied"
[ ! -e "$tree/dst/Chan2/$old" ] || fail "a day older than the maximum age was copied"
log=$tree/logs/run.log
[ -f "$log" ] || fail "no run log"
for line in 'Source:      C:\tvx-release-test\src' 'NEW     101500.wav' 'NEW     090000.wav' \
  'Files Copied:  2' 'File Errors:   0'; do
  grep -qF "$line" "$log" || fail "no \"$line\" in the run log"
done

echo "--- silent uninstall"
# _?= keeps the uninstaller in place, so that this script waits for it
# (else it runs a copy of itself and returns at once). It must stand
# unquoted, blanks and all, which only a command line written out as it is
# gives it.
printf '%s\r\n' '"C:\Program Files\Velqor\Tarnivox Backup\Uninstall.exe" /S _?=C:\Program Files\Velqor\Tarnivox Backup' \
  >"$tree/uninstall.bat"
run cmd /c 'C:\tvx-release-test\uninstall.bat'
[ ! -e "$installed/TarnivoxBackup.exe" ] || fail "the program is still installed"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
! grep -q 'Uninstall\\\\TarnivoxBackup\]' "$prefix/system.reg" || fail "still listed among the installed programs"

echo "Windows release: installs, runs and uninstalls under Wine"
