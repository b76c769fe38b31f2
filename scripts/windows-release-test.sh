#!/usr/bin/env bash
# Tries the Windows release: its zip holds one folder with the program and a
# read-me; then, under Wine in a fresh prefix of its own beside the release,
# the installer installs silently (/S) for every user into Program Files with
# its Start-menu entry and uninstaller, and starts nothing; the installed
# program runs an unattended backup of a recorder tree (exit status 0, the
# days of the range copied as they are, a run log of the expected lines), and
# the uninstaller removes the program silently again, keeping the settings;
# after a second install, the uninstaller with /RemoveSettings removes the
# settings key too, and nothing beside it.
#
# Usage: scripts/windows-release-test.sh [<dist folder>]
#   (after scripts/windows-release.sh; default build/windows-release/dist)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh xvfb

dist=${1:-build/windows-release/dist}
dist=${dist%/}
setup=$(ls "$dist"/TarnivoxBackup-*-setup.exe)
prefix=$PWD/$(dirname "$dist")/wineprefix-install
rm -rf "$prefix" "$prefix".*lock
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# The program opens its window, minimised, even when it runs unattended, so
# every step gets a display. A step that hangs (Wine waiting on a server or a
# window that never comes) is killed, with everything it started, and fails.
kLimit=180
run() {
  local status=0
  timeout --kill-after=10 "$kLimit" scripts/wine-display-run.sh "$prefix" "$@" || status=$?
  if ((status == 124 || status == 137)); then
    fail "no end within $kLimit s: $*"
  fi
  return "$status"
}

# Whether every line of a file ends with CR LF, the last one too.
crlf_lines() {
  [ "$(grep -c $'\r$' "$1")" -eq "$(wc -l <"$1")" ] && [ "$(tail -c 2 "$1" | od -An -c | tr -d ' ')" = '\r\n' ]
}

started=$SECONDS
echo "--- zip"
zip=$(ls "$dist"/TarnivoxBackup-*-win64.zip)
version=${zip##*/TarnivoxBackup-}
version=${version%-win64.zip}
folder=TarnivoxBackup-$version
[ "$(unzip -Z1 "$zip" | sort)" = "$(printf '%s\n' "$folder/" "$folder/README.txt" "$folder/TarnivoxBackup.exe")" ] ||
  fail "the zip holds other than $folder/ with the program and README.txt: $(unzip -Z1 "$zip" | tr '\n' ' ')"
unpacked=$(dirname "$dist")/release-test-zip
rm -rf "$unpacked"
unzip -q "$zip" -d "$unpacked"
cmp -s "$unpacked/$folder/TarnivoxBackup.exe" "$dist/TarnivoxBackup.exe" || fail "the zip's program is not the release's"
readme=$unpacked/$folder/README.txt
crlf_lines "$readme" || fail "the read-me's lines do not all end with CR LF"
[ "$(head -n 1 "$readme")" = "Tarnivox Backup $version"$'\r' ] || fail "the read-me's first line is not the product and version"
! grep -q '@[A-Z]*@' "$readme" || fail "the read-me kept a placeholder"
# Every way to start the program that the README's Usage shows begins a line
# of the read-me, and the read-me names the settings key the program uses.
switches=$(sed -n '/^## Usage/,/^## /p' README.md | grep -E '^ {4}(TarnivoxBackup| +\[)' |
  grep -oE '(^| |\[)(-dt|/\?|/[A-Za-z]+(:[A-Za-z]+)?)' | tr -d ' [')
[ -n "$switches" ] || fail "no switches found under the README's Usage"
while read -r switch; do
  grep -qE "^ +(TarnivoxBackup\.exe )?$(sed 's/[?.]/\\&/g' <<<"$switch")( |"$'\r'")" "$readme" ||
    fail "the read-me has no line for $switch"
done <<<"$switches"
settings_key=$(sed -n 's/.*kSettingsKey = u"\(.*\)";/\1/p' ui/SettingsStore.cpp | sed 's/\\\\/\\/g')
[ -n "$settings_key" ] || fail "no settings key found in ui/SettingsStore.cpp"
grep -qF "HKEY_CURRENT_USER\\$settings_key" "$readme" || fail "the read-me does not name the settings key $settings_key"
rm -rf "$unpacked"

echo "--- silent install"
drive=$prefix/drive_c
tree=$drive/tvx-release-test
mkdir -p "$tree"
cp "$setup" "$tree/setup.exe"
# A silent install shows no finish page, so it must not start the program:
# the processes are listed a moment after the installer has returned, while
# one it started would still run (wmic writes UTF-16).
printf '%s\r\n' '@echo off' 'C:\tvx-release-test\setup.exe /S' 'if errorlevel 1 exit /b 1' \
  'ping -n 3 127.0.0.1 >nul' 'wmic process get name >C:\tvx-release-test\processes.txt' >"$tree/install.bat"
run cmd /c 'C:\tvx-release-test\install.bat' || fail "the installer ended with status $?"
processes=$(iconv -f UTF-16 -t UTF-8 "$tree/processes.txt") || fail "no list of the running processes"
grep -qi '^cmd\.exe' <<<"$processes" || fail "no list of the running processes"
! grep -qi 'TarnivoxBackup' <<<"$processes" || fail "the silent install started the program"
installed="$drive/Program Files/Velqor/Tarnivox Backup"
[ -f "$installed/TarnivoxBackup.exe" ] || fail "no program in Program Files"
cmp -s "$installed/TarnivoxBackup.exe" "$dist/TarnivoxBackup.exe" || fail "the installed program is not the release's"
[ -f "$installed/Uninstall.exe" ] || fail "no uninstaller"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarnivox Backup.lnk"
[ -f "$shortcut" ] || fail "no Start-menu entry for every user"
grep -q 'Uninstall\\\\TarnivoxBackup\]' "$prefix/system.reg" || fail "not listed among the installed programs"

echo "--- unattended backup with the installed program"
# One channel, so that the log's lines come in one order: the walk goes day
# by day, and within a day through the channels as the folder search gives them.
today=$(date +%Y%m%d)
yesterday=$(date -d yesterday +%Y%m%d)
first=$(date -d '2 days ago' +%Y%m%d)
old=$(date -d '5 days ago' +%Y%m%d)
src=$tree/src
for file in "$today/101500.wav" "$yesterday/090000.wav" "$old/080000.wav"; do
  mkdir -p "$(dirname "$src/Chan1/$file")"
  head -c 4000 /dev/urandom >"$src/Chan1/$file"
done
mkdir -p "$tree/expected/Chan1"
cp -a "$src/Chan1/$today" "$src/Chan1/$yesterday" "$tree/expected/Chan1/"
status=0
run "$installed/TarnivoxBackup.exe" 'C:\tvx-release-test\src' 'C:\tvx-release-test\dst' /Maxage:2 \
  '/Log:C:\tvx-release-test\logs\run.log' || status=$?
((status == 0)) || fail "the unattended run ended with status $status"
diff -r "$tree/expected" "$tree/dst" || fail "the destination is not the source's days of the range"

log=$tree/logs/run.log
[ -f "$log" ] || fail "no run log"
crlf_lines "$log" || fail "the run log's lines do not all end with CR LF"
# The times masked as the engine's run log test masks them.
masked=$(tr -d '\r' <"$log" | sed -E \
  -e 's/^(Started: {5}|Completed: {5})[0-9]{2}.[0-9]{2}.[0-9]{2} [0-9]{2}.[0-9]{2}.[0-9]{2} $/\1mm\/dd\/yy hh:nn:ss /' \
  -e 's/^Elapsed time:  [0-9]{2}.[0-9]{2}.[0-9]{2}$/Elapsed time:  hh:mm:ss/' \
  -e 's/^[0-9]{2}.[0-9]{2}.[0-9]{2} /hh:nn:ss /')
rule=-----------------------------------------------------------
chan='C:\tvx-release-test\dst\Chan1\'
expected="Source:      C:\\tvx-release-test\\src
Destination: C:\\tvx-release-test\\dst
Start Date:  $first
Start Time:  000000
End Date:    $today
End Time:    235959
Log File:    C:\\tvx-release-test\\logs\\run.log

Started:     mm/dd/yy hh:nn:ss 

$rule

hh:nn:ss $chan
hh:nn:ss $chan$yesterday\\
hh:nn:ss NEW     090000.wav
hh:nn:ss $chan$today\\
hh:nn:ss NEW     101500.wav

$rule


Completed:     mm/dd/yy hh:nn:ss 
Directories:   3
Files Copied:  2
Files Skipped: 0
Dir. Errors:   0
File Errors:   0
Elapsed time:  hh:mm:ss"
diff <(printf '%s\n' "$expected") <(printf '%s\n' "$masked") || fail "the run log differs from the expected one (above)"

# The settings key as Wine's user.reg heads it.
settings_entry="[${settings_key//\\/\\\\}"
has_settings() { grep -qF "$settings_entry]" "$prefix/user.reg"; }
has_settings || fail "the unattended run left no settings to keep"

# As Settings > Apps runs it: the uninstaller hands over to a copy of itself
# in the temporary folder and returns at once, and the copy removes the
# program, the uninstaller and last the folder. So the batch waits for the
# folder to go, a minute at most; ping is the one pause Wine's cmd offers.
folder='C:\Program Files\Velqor\Tarnivox Backup'
uninstall() {
  printf '%s\r\n' '@echo off' "\"$folder\\Uninstall.exe\" $*" 'set /a waited=0' ':wait' \
    "if not exist \"$folder\" exit /b 0" 'if %waited% geq 60 exit /b 3' 'set /a waited+=1' \
    'ping -n 2 127.0.0.1 >nul' 'goto wait' >"$tree/uninstall.bat"
  local status=0
  run cmd /c 'C:\tvx-release-test\uninstall.bat' || status=$?
  ((status != 3)) || fail "the program's folder is still there a minute after the uninstaller started"
  ((status == 0)) || fail "the uninstall ended with status $status"
  [ ! -e "$installed/TarnivoxBackup.exe" ] || fail "the program is still installed"
  [ ! -e "$installed/Uninstall.exe" ] || fail "the uninstaller is still there"
  [ ! -e "$installed" ] || fail "the program's folder is still there"
  [ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
  ! grep -q 'Uninstall\\\\TarnivoxBackup\]' "$prefix/system.reg" || fail "still listed among the installed programs"
}

echo "--- silent uninstall"
uninstall /S
has_settings || fail "the silent uninstall removed the settings"

echo "--- silent uninstall removing the settings"
run cmd /c 'C:\tvx-release-test\install.bat' || fail "the second install ended with status $?"
# A neighbour under the same vendor's key, which only its own program may remove.
neighbour="${settings_key%\\*}\\Other Program"
run reg add "HKCU\\$neighbour" /v Kept /d 1 /f >/dev/null || fail "could not add $neighbour"
uninstall /S /RemoveSettings
! grep -qF "$settings_entry" "$prefix/user.reg" || fail "/RemoveSettings left the settings"
grep -qF "[${neighbour//\\/\\\\}]" "$prefix/user.reg" || fail "/RemoveSettings removed more than the program's own key"

echo "Windows release: installs, runs and uninstalls under Wine ($((SECONDS - started)) s)"
