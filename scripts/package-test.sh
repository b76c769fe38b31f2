#!/usr/bin/env bash
# The Debian packages as a user gets them: builds them, installs the command
# line's package alone with apt as a server would (checking first that it
# brings no toolkit, display or font package), runs the worked example with
# the installed tarnivox-backup from the PATH, unattended and without a
# display, then adds the window's package, checks its desktop entry, runs the
# same example with TarnivoxBackup, and purges both again.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
cli_package=tarnivox-backup-cli
gui_package=tarnivox-backup
packages=("$cli_package" "$gui_package")

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
purge() { DEBIAN_FRONTEND=noninteractive $sudo apt-get remove --purge -y -q "$@"; }

# The test removes the packages it installs; one that was here before is
# someone's, and stays.
for package in "${packages[@]}"; do
  if installed "$package"; then
    echo "SKIPPED: $package is installed on this machine; remove it to run the package test"
    exit 0
  fi
done

scripts/setup.sh desktop-file-utils
scripts/package.sh
cli_deb=$(echo "$repo"/build/package/"$cli_package"_*.deb)
gui_deb=$(echo "$repo"/build/package/"$gui_package"_*.deb)
[ -f "$cli_deb" ] || fail "no $cli_package package in build/package"
[ -f "$gui_deb" ] || fail "no $gui_package package in build/package"

work=$(mktemp -d)
cleanup() {
  local left=()
  for package in "${packages[@]}"; do installed "$package" && left+=("$package"); done
  if ((${#left[@]})); then purge "${left[@]}" >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# What a server must not get: a toolkit, a display's libraries, graphics
# drivers or fonts.
desktop='^(libqt|qt[56]|libx11|libxcb|libxkb|libxau|libxdmcp|libxext|libxrender|libxi[0-9]|libxfixes|libxrandr|libxcursor|libxinerama|libxshmfence|libxxf86|libxdamage|libxcomposite|x11-|xkb-data|libwayland|libgl|libegl|libgles|libopengl|libdrm|libgbm|libvulkan|mesa|libllvm|libfontconfig|fontconfig|libfreetype|libharfbuzz|libgraphite|fonts-|libdbus)'

echo "=== What $cli_package depends on ==="
depends=$(dpkg-deb -f "$cli_deb" Depends)
echo "Depends: $depends"
# dpkg-shlibdeps' list: the C library, the C++ runtime (libstdc++ and the
# unwinder it is built on) and OpenSSL's libcrypto (libssl3), whose SHA-256
# /Verify uses; nothing else.
names=$(tr ',|' '\n' <<<"$depends" | sed 's/(.*)//; s/ //g' | sed '/^$/d')
for name in $names; do
  case "$name" in
    libc6 | libstdc++6 | libgcc-s1 | libssl3) ;;
    *) fail "$cli_package depends on $name, more than the C and C++ runtimes and libcrypto" ;;
  esac
done
# Everything those bring in turn, whatever this machine already has.
# shellcheck disable=SC2086
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances $names | grep -v '^ ' | sort -u)
if grep -E "$desktop" <<<"$closure"; then fail "$cli_package would bring the packages above onto a server"; fi
# What apt would install here, for the package alone.
simulated=$(apt-get install --simulate -q "$cli_deb" 2>&1) || {
  echo "$simulated" >&2
  fail "apt cannot install $cli_deb"
}
pulled=$(sed -n 's/^Inst \([^ ]*\) .*/\1/p' <<<"$simulated")
echo "apt-get install --simulate $cli_deb would install: $(tr '\n' ' ' <<<"$pulled")"
grep -qx "$cli_package" <<<"$pulled" || fail "apt would not install $cli_package"
if grep -E "$desktop" <<<"$pulled"; then fail "installing $cli_package would pull the packages above"; fi

echo "=== Installing $cli_deb alone ==="
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "$cli_deb"
! installed "$gui_package" || fail "installing $cli_package brought $gui_package with it"
program=$(command -v tarnivox-backup) || fail "tarnivox-backup is not on the PATH"
[ "$program" = /usr/bin/tarnivox-backup ] || fail "tarnivox-backup is $program, not /usr/bin/tarnivox-backup"
# Stripping must leave the section the program reads its version from.
readelf -S -W "$program" | grep -q '\.tarnivox_version' || fail "the installed tarnivox-backup lost its version block"
cli_owned=$(dpkg -L "$cli_package")
cli_doc=/usr/share/doc/$cli_package
for file in /usr/share/man/man1/tarnivox-backup.1.gz $cli_doc/copyright $cli_doc/changelog.Debian.gz \
  $cli_doc/examples/tarnivox-backup.service $cli_doc/examples/tarnivox-backup.timer \
  $cli_doc/examples/tarnivox-backup.cron $cli_doc/report.schema.json; do
  grep -qx "$file" <<<"$cli_owned" || fail "$cli_package does not hold $file"
done
# The examples run the program this package installs.
for example in tarnivox-backup.service tarnivox-backup.cron; do
  grep -qE '(^| |=)/usr/bin/tarnivox-backup ' "$cli_doc/examples/$example" || fail "$example does not run /usr/bin/tarnivox-backup"
done
if grep -l TarnivoxBackup "$cli_doc"/examples/*; then fail "the examples above name the window's program"; fi
if command -v systemd-analyze >/dev/null; then
  cp "$cli_doc"/examples/tarnivox-backup.{service,timer} "$work/"
  # Its man: link must resolve and its program must exist, on this machine.
  systemd-analyze verify "$work/tarnivox-backup.service" "$work/tarnivox-backup.timer" \
    || fail "systemd finds fault with the example service or timer"
fi
if command -v man >/dev/null; then man -w tarnivox-backup >/dev/null || fail "man does not find tarnivox-backup(1)"; fi

echo "=== The help of tarnivox-backup ==="
help=$(tarnivox-backup --help) || fail "tarnivox-backup --help ended with status $?"
grep -q 'Command Line Options' <<<"$help" || fail "tarnivox-backup --help printed no help: \"$help\""
for switch in /Maxage: /Log: /Background /CatchUp /List /ExitCode /Report: /Metrics:; do
  grep -qF -- "$switch" <<<"$help" || fail "the help does not name $switch"
done
[ "$(tarnivox-backup /?)" = "$help" ] || fail "tarnivox-backup /? and --help print different texts"
echo "tarnivox-backup --help and /? print the command-line summary."

# The log's worked example, with the days named after yesterday and today so
# that /Maxage:1 takes both: Chan1's first day holds a recording missing in
# the backup and one of the same time that is larger in the recorder (skipped,
# with a note of both sizes), its second day one newer in the recorder; Chan2
# has no day folders; a day long past stays out of the range, and the backup
# holds the log of an earlier run, which the run replaces.
first=$(date -d yesterday +%Y%m%d)
second=$(date +%Y%m%d)
old=$(date -d "today - 40 days" +%Y%m%d)
make_file() { # path size time
  mkdir -p "$(dirname "$1")"
  head -c "$2" /dev/urandom >"$1"
  touch -d "$3" "$1"
}

# Runs the worked example with the program named, in its own folder of $work,
# and checks its exit status, its output, the copies and the log.
worked_example() {
  local program=$1 run="$work/$2"
  local recorder="$run/recorder" backup="$run/backup" log="$run/logs/backup.log"
  make_file "$recorder/Chan1/$first/093000.wav" 1000 "2024-12-30 09:30:00"
  make_file "$recorder/Chan1/$first/101500.wav" 48000 "2024-12-30 10:15:00"
  make_file "$backup/Chan1/$first/101500.wav" 32000 "2024-12-30 10:15:00"
  make_file "$recorder/Chan1/$second/080000.wav" 2000 "2024-12-31 08:00:00"
  make_file "$backup/Chan1/$second/080000.wav" 1500 "2024-12-31 07:00:00"
  make_file "$recorder/Chan1/$old/120000.wav" 1000 "2024-11-20 12:00:00"
  mkdir -p "$recorder/Chan2" "$(dirname "$log")"
  printf 'a log of an earlier run\r\n' >"$log"
  cp "$backup/Chan1/$first/101500.wav" "$run/kept.wav"

  # A scheduler's environment: no display, and the settings kept apart from
  # the account's own.
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$run/config" \
    "$program" "$recorder" "$backup" /Maxage:1 "/Log:$log" /ExitCode >"$run/stdout" 2>"$run/stderr" || status=$?
  # A scheduler mails or journals whatever the run writes: a complete run
  # writes its one summary line, and nothing on standard error.
  if ((status != 0)) || [ -s "$run/stderr" ]; then
    cat "$run/stdout" "$run/stderr" >&2
    fail "$program ended with status $status (expected 0), or wrote to standard error"
  fi
  local summary="Tarnivox Backup: completed: 2 copied, 1 skipped, 0 file errors, 0 folder errors"
  [ "$(cat "$run/stdout")" = "$summary" ] || fail "$program printed \"$(cat "$run/stdout")\", not \"$summary\""

  cmp -s "$recorder/Chan1/$first/093000.wav" "$backup/Chan1/$first/093000.wav" || fail "093000.wav did not arrive intact"
  cmp -s "$recorder/Chan1/$second/080000.wav" "$backup/Chan1/$second/080000.wav" || fail "the newer 080000.wav did not replace the backup's"
  cmp -s "$run/kept.wav" "$backup/Chan1/$first/101500.wav" || fail "the skipped 101500.wav was changed in the backup"
  [ ! -e "$backup/Chan1/$old" ] || fail "the day $old, outside the range, was backed up"
  local copies
  copies=$(find "$backup" -type f | wc -l)
  ((copies == 3)) || fail "$copies files in the backup, expected 3"
  [ -f "$run/config/tarnivox-backup/settings.reg" ] || fail "$program did not store its values"

  # The log, its times masked. Its lines end in CR LF; the first day's two
  # files appear in the order the folder's listing gives.
  [ -f "$log" ] || fail "no log at $log"
  local masked expected chan="$backup/Chan1/" new skip first_lines
  masked=$(sed -E 's/\r$//; s/^[0-9]{2}:[0-9]{2}:[0-9]{2} /hh:nn:ss /
    s#^(Started: +|Completed: +)[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} $#\1mm/dd/yy hh:nn:ss #
    s/^(Elapsed time: +)[0-9]{2}:[0-9]{2}:[0-9]{2}$/\1hh:mm:ss/' "$log")
  [ "$(grep -c $'\r$' "$log")" -eq "$(wc -l <"$log")" ] || fail "the log's lines do not all end in CR LF"
  new="hh:nn:ss NEW     093000.wav"
  skip=$'    48000 FILE1_LARGER 32000\nhh:nn:ss Skipped 101500.wav'
  if [ "$(find "$recorder/Chan1/$first" -mindepth 1 -maxdepth 1 -printf '%f\n' | head -1)" = 093000.wav ]; then
    first_lines="$new"$'\n'"$skip"
  else
    first_lines="$skip"$'\n'"$new"
  fi
  local rule=-----------------------------------------------------------
  expected="Source:      $recorder
Destination: $backup
Start Date:  $first
Start Time:  000000
End Date:    $second
End Time:    235959
Log File:    $log

Started:     mm/dd/yy hh:nn:ss 

$rule

hh:nn:ss $chan
hh:nn:ss $chan$first/
$first_lines
hh:nn:ss $chan$second/
hh:nn:ss NEWER   080000.wav

$rule


Completed:     mm/dd/yy hh:nn:ss 
Directories:   3
Files Copied:  2
Files Skipped: 1
Dir. Errors:   0
File Errors:   0
Elapsed time:  hh:mm:ss"
  if [ "$masked" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$masked") >&2 || true
    fail "the log of $program differs from the worked example (expected < > written)"
  fi
  echo "$program backed up the worked example: status 0, its summary line, the copies and the log as expected."
}

echo "=== The worked example with the installed tarnivox-backup ==="
worked_example /usr/bin/tarnivox-backup cli

echo "=== Installing $gui_deb beside it ==="
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "$gui_deb"
program=$(command -v TarnivoxBackup) || fail "TarnivoxBackup is not on the PATH"
[ "$program" = /usr/bin/TarnivoxBackup ] || fail "TarnivoxBackup is $program, not /usr/bin/TarnivoxBackup"
readelf -S -W "$program" | grep -q '\.tarnivox_version' || fail "the installed TarnivoxBackup lost its version block"
gui_owned=$(dpkg -L "$gui_package")
gui_doc=/usr/share/doc/$gui_package
for file in /usr/share/man/man1/TarnivoxBackup.1.gz $gui_doc/copyright $gui_doc/changelog.Debian.gz \
  /usr/share/applications/org.tarnivox.Backup.desktop /usr/share/icons/hicolor/scalable/apps/org.tarnivox.Backup.svg \
  /usr/share/metainfo/org.tarnivox.Backup.metainfo.xml; do
  grep -qx "$file" <<<"$gui_owned" || fail "$gui_package does not hold $file"
done
# Its warnings count too: a desktop shows an entry it warns about as it likes.
if ! notes=$(desktop-file-validate /usr/share/applications/org.tarnivox.Backup.desktop 2>&1) || [ -n "$notes" ]; then
  fail "the installed desktop entry is not clean: $notes"
fi

echo "=== The worked example with the installed TarnivoxBackup ==="
worked_example /usr/bin/TarnivoxBackup gui

echo "=== Removing both packages ==="
purge "${packages[@]}"
for file in $cli_owned $gui_owned; do
  # Folders they shared with others (such as /usr/bin) stay.
  [ -d "$file" ] || [ ! -e "$file" ] || fail "$file is still there after the purge"
done
for folder in "$cli_doc" "$gui_doc"; do
  [ ! -e "$folder" ] || fail "$folder is still there after the purge"
done
for name in tarnivox-backup TarnivoxBackup; do
  [ ! -e "/usr/bin/$name" ] || fail "/usr/bin/$name is still there after the purge"
done
echo "=== Package test passed ==="
