#!/usr/bin/env bash
# The Debian package as a user gets it: builds it, installs it with apt (its
# dependencies from the registry), runs the installed program from the PATH
# unattended and without a display on a small recorder tree, checks its
# desktop entry, and removes it again.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
package=tarnivox-backup

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
installed() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; }

# The test removes the package it installs; one that was here before is
# someone's, and stays.
if installed; then
  echo "SKIPPED: $package is installed on this machine; remove it to run the package test"
  exit 0
fi

scripts/setup.sh desktop-file-utils
scripts/package.sh
deb=$(echo "$repo"/build/package/"$package"_*.deb)
[ -f "$deb" ] || fail "no package in build/package"

work=$(mktemp -d)
cleanup() {
  if installed; then DEBIAN_FRONTEND=noninteractive $sudo apt-get remove --purge -y "$package" >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "=== Installing $deb ==="
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "$deb"

program=$(command -v TarnivoxBackup) || fail "TarnivoxBackup is not on the PATH"
[ "$program" = /usr/bin/TarnivoxBackup ] || fail "TarnivoxBackup is $program, not /usr/bin/TarnivoxBackup"
# Stripping must leave the section the window's title reads its version from.
readelf -S -W "$program" | grep -q '\.tarnivox_version' || fail "the installed program lost its version block"
owned=$(dpkg -L "$package")
for file in /usr/share/man/man1/TarnivoxBackup.1.gz /usr/share/doc/$package/copyright \
  /usr/share/doc/$package/examples/$package.service /usr/share/doc/$package/examples/$package.timer \
  /usr/share/doc/$package/examples/$package.cron /usr/share/doc/$package/report.schema.json /usr/share/icons/hicolor/scalable/apps/org.tarnivox.Backup.svg \
  /usr/share/metainfo/org.tarnivox.Backup.metainfo.xml; do
  grep -qx "$file" <<<"$owned" || fail "the package does not hold $file"
done
# Its warnings count too: a desktop shows an entry it warns about as it likes.
if ! notes=$(desktop-file-validate /usr/share/applications/org.tarnivox.Backup.desktop 2>&1) || [ -n "$notes" ]; then
  fail "the installed desktop entry is not clean: $notes"
fi

echo "=== Backing up a sample recorder tree with the installed program ==="
# <channel>/<yyyymmdd>/<hhmmss>.wav: today and yesterday within /Maxage:2, and
# a day long past that the run must leave alone. The files were finished two
# minutes ago, so none counts as still being written.
recorder="$work/recorder"
backup="$work/backup"
log="$work/logs/backup.log"
finished=$(($(date +%s) - 120))
recent=()
for days_ago in 0 1 30; do
  day=$(date -d "today - $days_ago days" +%Y%m%d)
  for channel in Studio Lobby; do
    mkdir -p "$recorder/$channel/$day"
    for time in 000500 061500; do
      file="$channel/$day/$time.wav"
      head -c 3000 /dev/urandom >"$recorder/$file"
      touch -d "@$finished" "$recorder/$file"
      ((days_ago == 30)) || recent+=("$file")
    done
  done
done

# A scheduler's environment: no display, and the settings kept apart from
# the account's own.
env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" \
  TarnivoxBackup "$recorder" "$backup" /Maxage:2 "/Log:$log" >"$work/stdout" 2>"$work/stderr"
# A scheduler mails or journals whatever the run writes; a clean run writes nothing.
if [ -s "$work/stdout" ] || [ -s "$work/stderr" ]; then
  cat "$work/stdout" "$work/stderr" >&2
  fail "the unattended run wrote to its output"
fi
for file in "${recent[@]}"; do
  cmp -s "$recorder/$file" "$backup/$file" || fail "$file did not arrive intact"
done
copied=$(find "$backup" -name '*.wav' | wc -l)
((copied == ${#recent[@]})) || fail "$copied recordings in the backup, expected ${#recent[@]}"
[ -f "$log" ] || fail "no log at $log"
summary=$(sed 's/\r$//' "$log")
for line in "Files Copied:  ${#recent[@]}" "Files Skipped: 0" "Dir. Errors:   0" "File Errors:   0"; do
  grep -qxF "$line" <<<"$summary" || fail "the log's summary lacks \"$line\""
done
[ -f "$work/config/tarnivox-backup/settings.reg" ] || fail "the run did not store its values"
echo "The backup holds the ${#recent[@]} recent recordings, and its log says so."

echo "=== Removing the package ==="
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove --purge -y -q "$package"
for file in $owned; do
  # Folders it shared with others (such as /usr/bin) stay.
  [ -d "$file" ] || [ ! -e "$file" ] || fail "$file is still there after the purge"
done
[ ! -e "/usr/share/doc/$package" ] || fail "/usr/share/doc/$package is still there after the purge"
! command -v TarnivoxBackup >/dev/null || fail "TarnivoxBackup is still on the PATH"
echo "=== Package test passed ==="
