#!/usr/bin/env bash
# The unattended run's own cost, in one go, the programs taking turns:
#   - a run over an empty source folder (start-up and close: the floor),
#     with the server's program and with the window's program and no display;
#   - a no-change run over the small tree (126,720 recordings), against
#     rsync -a --update over the same copy.
# Medians of BENCH_GOES interleaved goes (default 5; 20 for the floor).
#
#     bench/nochange_bench.sh
#
# Run it on an otherwise idle machine: a build beside it skews every figure.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench_lib.sh
source "$repo/bench/bench_lib.sh"
install_missing rsync
goes=${BENCH_GOES:-5}
files=${BENCH_FILES:-126720}
channels=${BENCH_CHANNELS:-8}
days=${BENCH_DAYS:-11}
work=${BENCH_DIR:-$repo/build/bench}
mkdir -p "$work"
work=$(cd "$work" && pwd)

cd "$repo"
cmake --preset release >/dev/null
cmake --build --preset release --target TarnivoxBackup tarnivox-backup >/dev/null
mkdir -p "$work/bin"
cp build/release/tarnivox-backup build/release/TarnivoxBackup "$work/bin/"
export XDG_CONFIG_HOME="$work/config"

make_tree "$work/small" "$channels" "$days" $((files / channels / days)) 1024 4096
mkdir -p "$work/empty"
rm -rf "$work/nochange-ours" "$work/nochange-rsync"
say "First copies"
env -u DISPLAY -u WAYLAND_DISPLAY "$work/bin/tarnivox-backup" "$work/small" "$work/nochange-ours" \
  "/Maxage:$((days - 1))" >/dev/null
rsync -a "$work/small/" "$work/nochange-rsync/"
sync

seconds() {  # command...: the wall time of one run, in seconds
  local started ended
  started=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  ended=$(date +%s.%N)
  awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.4f\n", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/floor-cli" >"$work/floor-window" >"$work/nochange-ours.t" >"$work/nochange-rsync.t"
say "Floor: $((goes * 4)) goes each"
for ((i = 0; i < goes * 4; i++)); do
  seconds env -u DISPLAY -u WAYLAND_DISPLAY "$work/bin/tarnivox-backup" "$work/empty" "$work/empty-dst" >>"$work/floor-cli"
  seconds env -u DISPLAY -u WAYLAND_DISPLAY "$work/bin/TarnivoxBackup" "$work/empty" "$work/empty-dst" >>"$work/floor-window"
done
say "No-change: $goes goes each"
for ((i = 0; i < goes; i++)); do
  sync
  seconds env -u DISPLAY -u WAYLAND_DISPLAY "$work/bin/tarnivox-backup" "$work/small" "$work/nochange-ours" \
    "/Maxage:$((days - 1))" >>"$work/nochange-ours.t"
  sync
  seconds rsync -a --update "$work/small/" "$work/nochange-rsync/" >>"$work/nochange-rsync.t"
done
floor_cli=$(median <"$work/floor-cli")
floor_window=$(median <"$work/floor-window")
ours=$(median <"$work/nochange-ours.t")
peer=$(median <"$work/nochange-rsync.t")
printf 'empty source, tarnivox-backup:             %8.4f s (median of %d)\n' "$floor_cli" $((goes * 4))
printf 'empty source, TarnivoxBackup, no display:  %8.4f s (median of %d)\n' "$floor_window" $((goes * 4))
printf 'no change, %d files, tarnivox-backup:   %8.4f s (median of %d)\n' "$files" "$ours" "$goes"
printf 'no change, %d files, rsync -a --update: %8.4f s (median of %d)\n' "$files" "$peer" "$goes"
awk -v a="$ours" -v b="$peer" 'BEGIN { printf "ratio ours / rsync: %.2f\n", a / b }'
