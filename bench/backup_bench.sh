#!/usr/bin/env bash
# Times TarnivoxBackup against cp -a and rsync on a recorder tree of many
# small files: the first full copy (against cp -a and rsync -a) and the
# re-check of an unchanged tree (against rsync -a --update). See README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

files=${BENCH_FILES:-127000}
channels=${BENCH_CHANNELS:-10}
days=${BENCH_DAYS:-10}
work=$(realpath -m "${BENCH_DIR:-$repo/build/bench}")
per_day=$((files / (channels * days)))
((per_day >= 1 && per_day <= 86400)) || { echo "BENCH_FILES must give 1 to 86400 files per day folder" >&2; exit 1; }
files=$((per_day * channels * days))

say() { printf '%s\n' "$*" >&2; }

if [ -z "${TARNIVOX_PROGRAM:-}" ]; then
  say "Building TarnivoxBackup (preset: default)"
  scripts/setup.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target TarnivoxBackup >/dev/null
  program="$repo/build/default/TarnivoxBackup"
else
  program=$TARNIVOX_PROGRAM
fi
if ! command -v rsync >/dev/null; then
  say "Installing rsync"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends rsync >/dev/null
fi

# Time a copy of the program, so that a rebuild meanwhile cannot swap it.
mkdir -p "$work/bin"
cp "$program" "$work/bin/TarnivoxBackup"
program="$work/bin/TarnivoxBackup"

source_tree="$work/recorder"
tree_id="$channels channels x $days days x $per_day files, ending $(date +%Y%m%d)"
if [ "$(cat "$work/tree.id" 2>/dev/null)" != "$tree_id" ]; then
  say "Making the recorder tree: $tree_id"
  rm -rf "$source_tree" "$work/tree.id"
  perl - "$source_tree" "$channels" "$days" "$per_day" <<'PERL'
# <root>/ChanNN/<yyyymmdd>/<hhmmss>.wav for the days ending today, 1-4 KiB
# each, last-write time as the name gives it (or now, for later today).
use strict;
use warnings;
use POSIX qw(mktime strftime);

my ($root, $channels, $days, $per_day) = @ARGV;
my $step = int(86400 / $per_day);
my $now = time;
my @today = localtime $now;
srand 20240101;
my $noise = join '', map { chr int rand 256 } 1 .. 65536;

mkdir $root or die "$root: $!\n";
for my $ago (0 .. $days - 1) {
    # Noon keeps a daylight-saving change from moving the date.
    my @day = localtime mktime(0, 0, 12, $today[3] - $ago, $today[4], $today[5]);
    my $midnight = mktime(0, 0, 0, @day[3, 4, 5]);
    my $day_text = strftime('%Y%m%d', @day);
    for my $channel (1 .. $channels) {
        my $channel_folder = sprintf '%s/Chan%02d', $root, $channel;
        mkdir $channel_folder unless -d $channel_folder;
        my $folder = "$channel_folder/$day_text";
        mkdir $folder or die "$folder: $!\n";
        for my $i (0 .. $per_day - 1) {
            my $second = $i * $step;
            my $name = sprintf '%02d%02d%02d.wav', $second / 3600, ($second / 60) % 60, $second % 60;
            my $size = 1024 + int rand 3073;
            open my $out, '>:raw', "$folder/$name" or die "$folder/$name: $!\n";
            print {$out} substr($noise, int rand(65536 - $size), $size);
            close $out or die "$folder/$name: $!\n";
            my $time = $midnight + $second;
            $time = $now if $time > $now;
            utime $time, $time, "$folder/$name" or die "$folder/$name: $!\n";
        }
    }
}
PERL
  echo "$tree_id" >"$work/tree.id"
fi

# The program stores its fields when it closes: keep them out of the user's
# settings. Without a display it never shows a window.
export XDG_CONFIG_HOME="$work/config"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
fi
maxage=$((days - 1))
ours() {  # source destination log
  env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$1" "$2" "/Maxage:$maxage" "/Log:$3"
}

# Seconds taken by a command. Dirty pages of the previous step are written out
# first, so that no step pays for another's writes.
seconds() {
  sync
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null || { say "failed (status $?): $*"; return 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}

summary_value() { sed -n "s/^$2 *\([0-9]*\)\r\?$/\1/p" "$1"; }

rm -rf "$work/empty" "$work/ours" "$work/cp" "$work/rsync"
mkdir -p "$work/empty"
say "Timing (each run starts after a sync)"
t_fixed=$(seconds ours "$work/empty" "$work/ours-empty" "$work/empty.log")
rm -rf "$work/ours-empty"
t_ours_copy=$(seconds ours "$source_tree" "$work/ours" "$work/copy.log")
t_cp=$(seconds cp -a "$source_tree" "$work/cp")
t_rsync=$(seconds rsync -a "$source_tree/" "$work/rsync/")
t_ours_check=$(seconds ours "$source_tree" "$work/ours" "$work/check.log")
t_rsync_check=$(seconds rsync -a --update "$source_tree/" "$work/rsync/")

copied=$(summary_value "$work/copy.log" "Files Copied:")
skipped=$(summary_value "$work/check.log" "Files Skipped:")
recopied=$(summary_value "$work/check.log" "Files Copied:")
if [ "$copied" != "$files" ] || [ "$skipped" != "$files" ] || [ "$recopied" != 0 ]; then
  say "TarnivoxBackup did not do the whole job: copied $copied, then skipped $skipped and copied $recopied of $files"
  exit 1
fi

ratio() { awk -v peer="$1" -v ours="$2" 'BEGIN { if (ours > 0) printf "%.2f", peer / ours; else print "-" }'; }
size=$(du -sm "$source_tree" | cut -f1)
printf '\n%d files (%d channels x %d days x %d), 1-4 KiB each, %d MiB on disk\n\n' \
  "$files" "$channels" "$days" "$per_day" "$size"
printf '%-14s %-22s %8s %12s\n' "" "" "seconds" "peer / ours"
printf '%-14s %-22s %8s\n' "first copy" "TarnivoxBackup" "$t_ours_copy"
printf '%-14s %-22s %8s %12s\n' "" "cp -a" "$t_cp" "$(ratio "$t_cp" "$t_ours_copy")"
printf '%-14s %-22s %8s %12s\n' "" "rsync -a" "$t_rsync" "$(ratio "$t_rsync" "$t_ours_copy")"
printf '%-14s %-22s %8s\n' "re-check" "TarnivoxBackup" "$t_ours_check"
printf '%-14s %-22s %8s %12s\n' "" "rsync -a --update" "$t_rsync_check" "$(ratio "$t_rsync_check" "$t_ours_check")"
printf '\nTarnivoxBackup times are whole runs of the program. No run is shorter than\n'
printf 'an unattended run over an empty folder: %s s (start-up, the 1 s wait after\n' "$t_fixed"
printf 'Start, during which the backup already runs, and the close).\n'
printf 'Ratios above 1 mean TarnivoxBackup was faster.\n'

# The tree stays for the next run; the copies go.
rm -rf "$work/ours" "$work/cp" "$work/rsync"
