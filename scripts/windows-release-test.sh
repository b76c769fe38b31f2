#!/usr/bin/env bash
# Tries the Windows release: its zip holds one folder with the program, a
# read-me and the example nightly task, which the Task Scheduler can import
# (the switches, the settings and the installer's program path checked);
# then, under Wine in a fresh prefix of its own beside the release,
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
[ "$(unzip -Z1 "$zip" | sort)" = "$(printf '%s\n' "$folder/" "$folder/README.txt" "$folder/TarnivoxBackup-task.xml" "$folder/TarnivoxBackup.exe" "$folder/alerts/" "$folder/alerts/tarnivox-backup.rules.yml" | sort)" ] ||
  fail "the zip holds other than $folder/ with the program, README.txt, the task and the alerting rules: $(unzip -Z1 "$zip" | tr '\n' ' ')"
unpacked=$(dirname "$dist")/release-test-zip
rm -rf "$unpacked"
unzip -q "$zip" -d "$unpacked"
cmp -s "$unpacked/$folder/TarnivoxBackup.exe" "$dist/TarnivoxBackup.exe" || fail "the zip's program is not the release's"
readme=$unpacked/$folder/README.txt
crlf_lines "$readme" || fail "the read-me's lines do not all end with CR LF"
[ "$(head -n 1 "$readme")" = "Tarnivox Backup $version"$'\r' ] || fail "the read-me's first line is not the product and version"
! grep -q '@[A-Z]*@' "$readme" || fail "the read-me kept a placeholder"
# Every way to start the program that the manual's Usage shows begins a line
# of the read-me, and the read-me names the settings key the program uses.
switches=$(sed -n '/^## Usage/,/^## /p' docs/manual.md | grep -E '^ {4}(TarnivoxBackup| +\[)' |
  grep -oE '(^| |\[)(-dt|/\?|/[A-Za-z]+(:[A-Za-z]+)?)' | tr -d ' [')
[ -n "$switches" ] || fail "no switches found under the manual's Usage"
while read -r switch; do
  grep -qE "^ +(TarnivoxBackup\.exe )?$(sed 's/[?.]/\\&/g' <<<"$switch")( |"$'\r'")" "$readme" ||
    fail "the read-me has no line for $switch"
done <<<"$switches"
settings_key=$(sed -n 's/.*kKey = u"\(.*\)";/\1/p' settings/Settings.cpp | sed 's/\\\\/\\/g')
[ -n "$settings_key" ] || fail "no settings key found in settings/Settings.cpp"
grep -qF "HKEY_CURRENT_USER\\$settings_key" "$readme" || fail "the read-me does not name the settings key $settings_key"
# The example task: UTF-16 as the Task Scheduler's own exports, nightly, one
# instance at a time, a time limit, as SYSTEM (so whether anyone is logged on
# or not), and the program where the installer puts it, with the switches of
# an unattended night.
install_dir=$(sed -n 's/^InstallDir "$PROGRAMFILES64\\\(.*\)"$/\1/p' packaging/windows/TarnivoxBackup.nsi |
  sed 's/${PRODUCT}/Tarnivox Backup/')
[ -n "$install_dir" ] || fail "no InstallDir found in the installer's script"
task_problems=$(python3 - "$unpacked/$folder/TarnivoxBackup-task.xml" "C:\\Program Files\\$install_dir\\TarnivoxBackup.exe" <<'PYTHON'
import re, sys, xml.etree.ElementTree as ET
path, program = sys.argv[1], sys.argv[2]
raw = open(path, 'rb').read()
problems = []
if not raw.startswith(b'\xff\xfe'):
    problems.append('not UTF-16 with a byte-order mark')
text = raw.decode('utf-16')
if not text.lstrip('\ufeff').startswith('<?xml version="1.0" encoding="UTF-16"?>'):
    problems.append('its declaration does not say UTF-16')
ns = {'t': 'http://schemas.microsoft.com/windows/2004/02/mit/task'}
root = ET.fromstring(text.lstrip('\ufeff').encode('utf-16'))
def value(where):
    node = root.find(where, ns)
    return None if node is None else (node.text or '').strip()
expect = {
    't:Triggers/t:CalendarTrigger/t:ScheduleByDay/t:DaysInterval': '1',
    't:Triggers/t:CalendarTrigger/t:Enabled': 'true',
    't:Principals/t:Principal/t:UserId': 'S-1-5-18',
    't:Settings/t:MultipleInstancesPolicy': 'IgnoreNew',
    't:Settings/t:StartWhenAvailable': 'true',
    't:Settings/t:DisallowStartIfOnBatteries': 'false',
    't:Settings/t:Enabled': 'true',
}
for where, wanted in expect.items():
    if value(where) != wanted:
        problems.append(f'{where} is {value(where)!r}, not {wanted!r}')
if not re.fullmatch(r'\d{4}-\d\d-\d\dT02:00:00', value('t:Triggers/t:CalendarTrigger/t:StartBoundary') or ''):
    problems.append('the trigger does not start at 02:00')
limit = value('t:Settings/t:ExecutionTimeLimit') or ''
if not re.fullmatch(r'PT([1-9]\d*)H', limit) or not 1 <= int(limit[2:-1]) <= 23:
    problems.append(f'the time limit {limit!r} is not a number of hours under a day')
command = value('t:Actions/t:Exec/t:Command') or ''
if command.strip('"') != program:
    problems.append(f'the command {command!r} is not the installed program {program!r}')
arguments = (value('t:Actions/t:Exec/t:Arguments') or '').split()
for switch in ('/Background', '/CatchUp', '/NoCreate', '/ExitCode'):
    if switch not in arguments:
        problems.append(f'no {switch} among the arguments')
if not any(a.startswith('/Log:') and len(a) > 5 for a in arguments):
    problems.append('no /Log: with a file among the arguments')
if len([a for a in arguments if not a.startswith('/')]) != 2:
    problems.append('not two folders among the arguments')
print('; '.join(problems))
PYTHON
) || fail "the example task is no XML the Task Scheduler reads"
[ -z "$task_problems" ] || fail "the example task: $task_problems"
grep -q 'schtasks /Create .*/XML' "$readme" || fail "the read-me does not say how to import the task"
grep -q 'Event ID' "$readme" || fail "the read-me does not list the event IDs"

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
for file in README.txt TarnivoxBackup-task.xml; do
  cmp -s "$installed/$file" "$unpacked/$folder/$file" || fail "the installed $file is not the zip's"
done
readme_shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarnivox Backup Read-me.lnk"
[ -f "$readme_shortcut" ] || fail "no Start-menu entry for the read-me"

# The installer's registry values, read back as a program reads them.
reg_value() {
  run reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 \{1,\}\(REG_[A-Z_]*\) \{1,\}/\1 /p"
}
source_key='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Tarnivox Backup'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TarnivoxBackup'
program_path='C:\Program Files\Velqor\Tarnivox Backup\TarnivoxBackup.exe'
[ "$(reg_value "$source_key" EventMessageFile)" = "REG_EXPAND_SZ $program_path" ] ||
  fail "the event source's EventMessageFile is '$(reg_value "$source_key" EventMessageFile)', not the program"
[ "$(reg_value "$source_key" TypesSupported)" = "REG_DWORD 0x7" ] ||
  fail "the event source's TypesSupported is '$(reg_value "$source_key" TypesSupported)', not 7"
size=$(reg_value "$uninstall_key" EstimatedSize)
kib=$(( $(du -sk "$installed" | cut -f1) ))
[[ $size =~ ^REG_DWORD\ 0x([0-9a-f]+)$ ]] || fail "no EstimatedSize DWORD in the uninstall entry: '$size'"
estimated=$((16#${BASH_REMATCH[1]}))
((estimated > kib / 2 && estimated < kib * 2)) || fail "EstimatedSize $estimated KiB, but the folder holds $kib KiB"
for name in DisplayName DisplayVersion Publisher InstallLocation UninstallString; do
  [ -n "$(reg_value "$uninstall_key" "$name")" ] || fail "no $name in the uninstall entry"
done
[ "$(reg_value "$uninstall_key" DisplayVersion)" = "REG_SZ $version" ] || fail "DisplayVersion is not $version"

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
  [ ! -e "$readme_shortcut" ] || fail "the read-me's Start-menu entry is still there"
  ! grep -qi 'EventLog\\\\Application\\\\Tarnivox Backup\]' "$prefix/system.reg" || fail "the event source is still registered"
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

rm -rf "$unpacked"
echo "Windows release: installs, runs and uninstalls under Wine ($((SECONDS - started)) s)"
