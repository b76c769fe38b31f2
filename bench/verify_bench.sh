#!/usr/bin/env bash
# What /Verify costs, the programs taking turns, the page cache dropped before
# each run (root), medians of BENCH_GOES goes (default 5):
#   - a first copy with /Verify (every copy read back from the disk) against
#     cp -a then sync of the destination;
#   - a /Verify run over an unchanged copy (both trees read and hashed)
#     against sha256sum reading both trees, the physical floor being one read
#     of every byte from the disk.
# Over a tree of small recordings and one of large ones, quiet and with one
# core busy.
#
#     bench/verify_bench.sh
#
# Run it on an otherwise idle machine: a build beside it skews every figure.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench_lib.sh
source "$repo/bench/bench_lib.sh"
install_missing time
goes=${BENCH_GOES:-5}
work=${BENCH_DIR:-$repo/build/bench}
mkdir -p "$work"
work=$(cd "$work" && pwd)
[ "$(id -u)" -eq 0 ] || die "dropping the page cache needs root"

cd "$repo"
cmake --preset release >/dev/null
cmake --build --preset release --target tarnivox-backup >/dev/null
mkdir -p "$work/bin"
cp build/release/tarnivox-backup "$work/bin/"
export XDG_CONFIG_HOME="$work/config"

make_tree "$work/vsmall" 4 3 ${BENCH_VERIFY_FILES_PER_DAY:-800} 1024 4096
make_tree "$work/vlarge" 2 2 ${BENCH_VERIFY_LARGE_PER_DAY:-8} $((20 << 20)) $((20 << 20))

# run <out-file> command...: appends "wall cpu" of one run, cache dropped first.
run() {
  local out=$1
  shift
  sync
  echo 3 >/proc/sys/vm/drop_caches
  /usr/bin/time -f '%e %U %S' -o "$work/verify-time.out" "$@" >/dev/null 2>&1
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/verify-time.out" >>"$out"
}
median() {  # column
  awk -v c="$1" '{ print $c }' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ours() { env -u DISPLAY -u WAYLAND_DISPLAY "$work/bin/tarnivox-backup" "$1" "$2" /Maxage:2 /Verify; }
cp_durable() { cp -a "$1/." "$2" && sync -f "$2"; }
sha_both() { find "$1" "$2" -type f -name '*.wav' -print0 | xargs -0 sha256sum >/dev/null; }
export -f ours cp_durable sha_both
export work

busy_pid=""
stop_busy() { [ -n "$busy_pid" ] && kill "$busy_pid" 2>/dev/null; wait "$busy_pid" 2>/dev/null || true; busy_pid=""; }
trap stop_busy EXIT

printf '%-6s %-5s %-28s %8s %8s\n' tree load run wall cpu
for tree in vsmall vlarge; do
  for load in quiet busy; do
    [ "$load" = busy ] && { (while :; do :; done) & busy_pid=$!; }
    for f in first-ours first-cp check-ours check-sha; do : >"$work/$f.t"; done
    for ((i = 0; i < goes; i++)); do
      rm -rf "$work/v-ours" "$work/v-cp"
      run "$work/first-ours.t" bash -c 'ours "$0" "$1"' "$work/$tree" "$work/v-ours"
      mkdir -p "$work/v-cp"
      run "$work/first-cp.t" bash -c 'cp_durable "$0" "$1"' "$work/$tree" "$work/v-cp"
      run "$work/check-ours.t" bash -c 'ours "$0" "$1"' "$work/$tree" "$work/v-ours"
      run "$work/check-sha.t" bash -c 'sha_both "$0" "$1"' "$work/$tree" "$work/v-cp"
    done
    stop_busy
    for f in first-ours first-cp check-ours check-sha; do
      printf '%-6s %-5s %-28s %8s %8s\n' "$tree" "$load" "$f" "$(median 1 <"$work/$f.t")" "$(median 2 <"$work/$f.t")"
    done
    awk -v a="$(median 1 <"$work/first-ours.t")" -v b="$(median 1 <"$work/first-cp.t")" \
      -v c="$(median 1 <"$work/check-ours.t")" -v d="$(median 1 <"$work/check-sha.t")" \
      'BEGIN { printf "       ratios: first copy with /Verify / cp+sync %.2f, /Verify check / sha256sum both %.2f\n", a / b, c / d }'
  done
done
