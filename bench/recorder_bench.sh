#!/usr/bin/env bash
# How much a backup disturbs a recorder writing audio on the same disk: the
# recorder simulator (recorder_sim.cpp) writes 8 channels in 20 ms blocks into
# the source's own folder while TarnivoxBackup (normal and /Background),
# cp -a or rsync -a back the source up, on a quiet machine and with one core
# busy, over a tree of small recordings and one of large ones. It prints, for
# each backup, its time and the recorder's lateness: the largest, the 99.9th
# percentile and the blocks later than a 100 ms buffer survives. See
# README.md, "The recorder comes first".
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

loads=${REC_BENCH_LOADS:-quiet busy}
trees=${REC_BENCH_TREES:-small large}
tools=${REC_BENCH_TOOLS:-ours ours-bg ours-verify-bg cp rsync}
files=${REC_BENCH_FILES:-126720}
channels=${REC_BENCH_CHANNELS:-8}
days=${REC_BENCH_DAYS:-11}
large_files=${REC_BENCH_LARGE_FILES:-48}
large_mib=${REC_BENCH_LARGE_MIB:-64}
floor_seconds=${REC_BENCH_FLOOR_SECONDS:-30}
settle_seconds=${REC_BENCH_SETTLE_SECONDS:-2}
cold=${REC_BENCH_COLD:-1}
work=$(realpath -m "${REC_BENCH_DIR:-$repo/build/recorder-bench}")

# shellcheck source=bench/bench_lib.sh
source bench/bench_lib.sh

scripts/setup.sh
install_missing rsync time perl g++
if [ -z "${TARNIVOX_PROGRAM:-}" ]; then
  say "Building TarnivoxBackup (preset: release)"
  cmake --preset release >/dev/null
  cmake --build --preset release --target TarnivoxBackup >/dev/null
  program="$repo/build/release/TarnivoxBackup"
else
  program=$TARNIVOX_PROGRAM
fi
mkdir -p "$work/bin"
# Time a copy of the program, so that a rebuild meanwhile cannot swap it.
cp "$program" "$work/bin/TarnivoxBackup"
program="$work/bin/TarnivoxBackup"
# Another build of the program, as the tools "alt" and "alt-bg": to compare
# a change with what it replaces in one go.
alt_program=""
if [ -n "${REC_BENCH_ALT_PROGRAM:-}" ]; then
  cp "$REC_BENCH_ALT_PROGRAM" "$work/bin/TarnivoxBackup-alt"
  alt_program="$work/bin/TarnivoxBackup-alt"
fi
c++ -std=c++20 -O2 -I"$repo" "$repo/bench/recorder_sim.cpp" -o "$work/bin/recorder_sim"
recorder_sim="$work/bin/recorder_sim"

if ((cold)) && ! echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then
  say "cannot drop the page cache here (not root?): every run reads a warm cache"
  cold=0
fi


export XDG_CONFIG_HOME="$work/config"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
fi

days_of_tree=1
backup() {  # tool source destination
  case $1 in
    ours) env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$2" "$3" "/Maxage:$((days_of_tree - 1))" "/Log:$work/run.log" ;;
    ours-bg) env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$2" "$3" "/Maxage:$((days_of_tree - 1))" \
      "/Log:$work/run.log" /Background ;;
    # The same priorities as /Background, but the lowest best-effort level in
    # place of the idle class, set from outside: to compare the two.
    ours-be7) env -u DISPLAY -u WAYLAND_DISPLAY ionice -c2 -n7 nice -n19 "$program" "$2" "$3" \
      "/Maxage:$((days_of_tree - 1))" "/Log:$work/run.log" ;;
    # The backup that reads every copy back from the disk after it (/Verify),
    # at full speed and in the background: the read-back must not make the
    # recorder late either.
    ours-verify) env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$2" "$3" "/Maxage:$((days_of_tree - 1))" \
      "/Log:$work/run.log" /Verify ;;
    ours-verify-bg) env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$2" "$3" "/Maxage:$((days_of_tree - 1))" \
      "/Log:$work/run.log" /Verify /Background ;;
    alt) env -u DISPLAY -u WAYLAND_DISPLAY "$alt_program" "$2" "$3" "/Maxage:$((days_of_tree - 1))" "/Log:$work/run.log" ;;
    alt-bg) env -u DISPLAY -u WAYLAND_DISPLAY "$alt_program" "$2" "$3" "/Maxage:$((days_of_tree - 1))" \
      "/Log:$work/run.log" /Background ;;
    cp) cp -a "$2/." "$3" ;;
    rsync) rsync -a "$2/" "$3/" ;;
  esac
}
export -f backup
export program alt_program work days_of_tree

busy_pid=""
recorder_pid=""
stop_busy() { [ -n "$busy_pid" ] && kill "$busy_pid" 2>/dev/null; wait "$busy_pid" 2>/dev/null || true; busy_pid=""; }
stop_recorder() {
  [ -n "$recorder_pid" ] && kill -TERM "$recorder_pid" 2>/dev/null
  wait "$recorder_pid" 2>/dev/null || true
  recorder_pid=""
}
trap 'stop_recorder; stop_busy' EXIT

# start_recorder <root>: the recorder writes into <root>/RecNN/<today>/ and is
# given time to make its files and reach its pace before it is measured.
start_recorder() {
  "$recorder_sim" "$1" >"$work/recorder.out" 2>"$work/recorder.err" &
  recorder_pid=$!
  sleep "$settle_seconds"
  kill -0 "$recorder_pid" 2>/dev/null || die "the recorder stopped: $(cat "$work/recorder.err")"
  kill -USR1 "$recorder_pid"
}

# finish_recorder: stops it and sets blocks, max_ms, p999_ms, over.
finish_recorder() {
  stop_recorder
  local line
  line=$(cat "$work/recorder.out")
  [[ $line == blocks=* ]] || die "the recorder said: $line $(cat "$work/recorder.err")"
  eval "$line"
}

# The destination holds what the source holds, the recorder's own folders,
# still being written, left out: names, sizes and times to the second.
check_same() {  # source destination what
  listing() {
    # The checksum lists of /Verify are the destination's own.
    (cd "$1" && find . -mindepth 1 \( -path './Rec*' -o -path './.tarnivox-backup-checksums' \) -prune -o \( -type f -printf '%P\tf\t%s\t%TY%Tm%Td%TH%TM%TS\n' \) \
      -o -printf '%P\t%y\n' | sed 's/\.[0-9]*$//' | grep -v '^Rec[0-9]*	' | sort)
  }
  diff <(listing "$1") <(listing "$2") >"$work/diff.out" || die "$3 left a destination that differs from the source:
$(head -5 "$work/diff.out")"
}

printf '%-6s %-6s %-16s %-10s %8s %8s %8s %8s %8s %7s %7s %7s\n' \
  load tree backup run seconds "on disk" "to log" "bg/norm" "max ms" "p99.9" ">100ms" blocks
line() { printf '%-6s %-6s %-16s %-10s %8s %8s %8s %8s %8s %7s %7s %7s\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# run_one <load> <tree> <tool> <run> <source> <destination>
declare -A normal_time
run_one() {
  local load=$1 tree=$2 tool=$3 run=$4 source=$5 destination=$6
  if [ "$run" = first ]; then
    rm -rf "$destination" "$source"/Rec[0-9]*
    mkdir -p "$destination"
  fi
  sync
  ((cold)) && echo 3 >/proc/sys/vm/drop_caches
  rm -f "$work/run.log"
  start_recorder "$source"
  local started
  started=$(date +%s.%N)
  /usr/bin/time -f '%e' -o "$work/time.out" bash -c 'backup "$@"' bench "$tool" "$source" "$destination" \
    >/dev/null 2>"$work/stderr.out" || {
    stop_recorder
    die "failed: $tool $run ($(tail -3 "$work/stderr.out"))"
  }
  # The recorder is measured until the copies are on the disk: cp and rsync
  # leave theirs in the page cache, for the kernel to write out after they
  # end, when it would disturb the recorder unmeasured; our run ends with
  # its copies on the disk already.
  sync
  local on_disk
  on_disk=$(awk -v now="$(date +%s.%N)" -v b="$started" 'BEGIN { printf "%.2f", now - b }')
  finish_recorder
  local seconds to_log="" versus=""
  seconds=$(cat "$work/time.out")
  if [[ $tool == ours* || $tool == alt* ]]; then
    grep -q '^Files Copied:' "$work/run.log" || die "$tool wrote no summary"
    to_log=$(awk -v a="$(stat -c %.9Y "$work/run.log")" -v b="$started" 'BEGIN { printf "%.2f", a - b }')
    [[ $tool == ours || $tool == alt ]] && normal_time[$tool.$load.$tree.$run]=$to_log
    [[ $tool == *-* ]] && versus=$(ratio "$to_log" "${normal_time[${tool%%-*}.$load.$tree.$run]:-0}")
  fi
  check_same "$source" "$destination" "$tool ($load, $tree, $run)"
  local label=$tool
  [ "$tool" = ours ] && label="ours"
  [ "$tool" = ours-bg ] && label="ours /Background"
  [ "$tool" = ours-be7 ] && label="ours be7 nice19"
  [ "$tool" = ours-verify ] && label="ours /Verify"
  [ "$tool" = ours-verify-bg ] && label="ours /Verify /Bg"
  [ "$tool" = alt-bg ] && label="alt /Background"
  line "$load" "$tree" "$label" "$run" "$seconds" "$on_disk" "$to_log" "$versus" "$max_ms" "$p999_ms" "$over_100ms" "$blocks"
}

floor() {  # load
  mkdir -p "$work/floor"
  rm -rf "$work/floor"/Rec[0-9]*
  sync
  start_recorder "$work/floor"
  sleep "$floor_seconds"
  finish_recorder
  line "$1" "" "recorder alone" "" "$floor_seconds" "" "" "" "$max_ms" "$p999_ms" "$over_100ms" "$blocks"
  rm -rf "$work/floor"
}

for load in $loads; do
  case $load in
    quiet) ;;
    busy) perl -e '1 while 1' & busy_pid=$! ;;
    *) die "unknown load: $load" ;;
  esac
  floor "$load"
  for tree in $trees; do
    case $tree in
      small)
        make_tree "$work/small" "$channels" "$days" $((files / (channels * days))) 1024 4096
        days_of_tree=$days
        ;;
      large)
        make_tree "$work/large" 1 1 "$large_files" $((large_mib << 20)) $((large_mib << 20))
        days_of_tree=1
        ;;
      *) die "unknown tree: $tree" ;;
    esac
    for tool in $tools; do
      run_one "$load" "$tree" "$tool" first "$work/$tree" "$work/copy"
      [[ ($tool == ours* || $tool == alt*) && $tree == small ]] && run_one "$load" "$tree" "$tool" no-change "$work/$tree" "$work/copy"
    done
    rm -rf "$work/copy" "$work/$tree"/Rec[0-9]*
  done
  stop_busy
done

cat <<EOF

The recorder: 8 channels of 48 kHz 24-bit audio, a 2,880-byte block per
channel every 20 ms into the source's own RecNN/<today>/ folders, its file
headers written and each file fdatasync()ed once a second. A block's lateness
is how long after its audio was complete its write finished; ">100ms" counts
the blocks a 100 ms buffer would have lost. "recorder alone" is its floor.
Trees: small: $files files of 1-4 KiB ($channels channels x $days days); large:
$large_files files of $large_mib MiB. Page cache dropped before each backup: $([ "$cold" = 1 ] && echo yes || echo no).
"on disk": from the backup's start until a sync after it ended (the recorder
is measured until then); "to log": our run from its start to its log's
summary; "bg/norm": that time
with lowered priorities over the same run without them. The 99.9th
percentile of fewer than 1,000 blocks is their maximum. busy: one other process spins
on a core. Every destination was checked to hold the source's files.
EOF
