#!/usr/bin/env bash
# The main job on sample data: builds the program (installing what it needs),
# makes a small recorder tree, backs it up unattended with a log, and backs it
# up again to show that unchanged recordings are skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

heading() { printf '\n=== %s ===\n' "$*"; }

heading "Installing what the build needs (only what is missing)"
scripts/setup.sh

heading "Building TarnivoxBackup (preset: default)"
cmake --preset default >/dev/null
cmake --build --preset default --target TarnivoxBackup
program="$repo/build/default/TarnivoxBackup"

demo="$repo/build/demo"
recorder="$demo/recorder"
backup="$demo/backup"
log="$demo/backup.log"
rm -rf "$demo"
mkdir -p "$recorder"

# The recorder's layout: <channel>/<yyyymmdd>/<hhmmss>.wav, plus an index file
# per day. Each file's last-write time is the time its name gives (or a minute
# ago, for a time later today: a file changed in the last two seconds could
# still be being written, and the backup would copy it again next time).
stamp() {  # file yyyymmdd hhmmss
  local when
  when=$(date -d "${2:0:4}-${2:4:2}-${2:6:2} ${3:0:2}:${3:2:2}:${3:4:2}" +%s)
  ((when <= $(date +%s) - 60)) || when=$(($(date +%s) - 60))
  touch -d "@$when" "$1"
}

heading "Making a sample recorder tree in build/demo/recorder"
for days_ago in 2 1 0; do
  day=$(date -d "today - $days_ago days" +%Y%m%d)
  for channel in Studio Lobby Street; do
    folder="$recorder/$channel/$day"
    mkdir -p "$folder"
    for time in 000500 061500 123000; do
      file="$folder/$time.wav"
      head -c $((2048 + RANDOM % 2048)) /dev/urandom >"$file"
      stamp "$file" "$day" "$time"
    done
    printf '<recordings day="%s" channel="%s"/>\n' "$day" "$channel" >"$folder/index.xml"
    stamp "$folder/index.xml" "$day" 123100
  done
done
# Not a recording: the backup passes it over.
echo "Recorder notes, not a recording" >"$recorder/Studio/$day/notes"
(cd "$demo" && find recorder -type f | sort)

# The program stores its window's fields when it closes; keep the demo's
# values out of your own settings.
export XDG_CONFIG_HOME="$demo/config"
# Qt wants a private runtime folder; a desktop session has one, a bare shell not.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$demo/runtime"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
fi

run_backup() {
  echo "\$ TarnivoxBackup build/demo/recorder build/demo/backup /Maxage:2 /Log:build/demo/backup.log"
  "$program" "$recorder" "$backup" /Maxage:2 "/Log:$log"
  heading "$1"
  # The log is Windows text (CR LF); show it as plain lines.
  sed 's/\r$//' "$log"
}

heading "First backup: the last three days (today and the 2 days before), unattended"
run_backup "Its log: every recording is NEW; an index file comes along once a recording of its day was copied before it; the notes file is passed over"

heading "Second backup of the unchanged tree"
run_backup "Its log: every recording is Skipped, nothing is copied"

heading "Done"
echo "Recorder tree: build/demo/recorder   backup: build/demo/backup   log: build/demo/backup.log"
