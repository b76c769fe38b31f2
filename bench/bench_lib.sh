# What the benchmarks share: messages, installing what they need, and the
# recorder trees they copy. Sourced by backup_bench.sh and recorder_bench.sh.

say() { printf '%s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  say "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "$@" >/dev/null
}

# make_tree <root> <channels> <days> <files per day folder> <min bytes> <max bytes>
# <root>/ChanNN/<yyyymmdd>/<hhmmss>[_n].wav for the days ending today, the
# last-write time as the name gives it (a minute ago for later today). Kept
# while its shape and the day stay the same.
make_tree() {
  local root=$1 id="$2 x $3 x $4 files of $5-$6 bytes, ending $(date +%Y%m%d)"
  [ "$(cat "$root.id" 2>/dev/null)" = "$id" ] && return 0
  say "Making $root: $id"
  rm -rf "$root" "$root.id"
  perl - "$@" <<'PERL'
use strict;
use warnings;
use POSIX qw(mktime strftime);

my ($root, $channels, $days, $per_day, $min, $max) = @ARGV;
my $now = time;
my @today = localtime $now;
srand 20240101;
my $noise_size = $max < 65536 ? 65536 : $max;
my $noise = join '', map { chr int rand 256 } 1 .. ($noise_size < 1048576 ? $noise_size : 1048576);
$noise = $noise x (int($max / length $noise) + 2);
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
            my $second = int($i * 86400 / $per_day);
            my $name = sprintf '%02d%02d%02d', $second / 3600, ($second / 60) % 60, $second % 60;
            $name .= "_$i" if $per_day > 86400;
            my $size = $min + int rand($max - $min + 1);
            open my $out, '>:raw', "$folder/$name.wav" or die "$folder/$name.wav: $!\n";
            print {$out} substr($noise, int rand(length($noise) - $size), $size);
            close $out or die "$folder/$name.wav: $!\n";
            my $time = $midnight + $second;
            $time = $now - 60 if $time > $now - 60;
            utime $time, $time, "$folder/$name.wav" or die "$folder/$name.wav: $!\n";
        }
    }
}
PERL
  echo "$id" >"$root.id"
}
