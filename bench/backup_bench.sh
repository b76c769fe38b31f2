#!/usr/bin/env bash
# Times TarnivoxBackup against cp -a and rsync -a, in one go, over the
# situations a backup meets: a quiet machine, a machine with one core busy, a
# cold page cache, a slow (network-like) destination, a huge day folder and
# large recordings. For each it prints wall time, CPU time, peak memory and
# the ratio ours / peer, and it checks that every run left the destination
# identical to the source. See README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

scenarios=${BENCH_SCENARIOS:-quiet busy cold slow onefolder large}
files=${BENCH_FILES:-126720}
channels=${BENCH_CHANNELS:-8}
days=${BENCH_DAYS:-11}
slow_files=${BENCH_SLOW_FILES:-2640}
slow_delay=${BENCH_SLOW_DELAY_US:-1000}
onefolder_files=${BENCH_ONEFOLDER_FILES:-200000}
large_files=${BENCH_LARGE_FILES:-288}
large_mib=${BENCH_LARGE_MIB:-20}
work=$(realpath -m "${BENCH_DIR:-$repo/build/bench}")

# shellcheck source=bench/bench_lib.sh
source bench/bench_lib.sh

scripts/setup.sh
install_missing rsync time perl linux-perf
if [ -z "${TARNIVOX_PROGRAM:-}" ]; then
  say "Building TarnivoxBackup (preset: release)"
  cmake --preset release >/dev/null
  cmake --build --preset release --target TarnivoxBackup tarnivox_faultfs >/dev/null
  program="$repo/build/release/TarnivoxBackup"
else
  program=$TARNIVOX_PROGRAM
fi
faultfs=${TARNIVOX_FAULTFS:-$repo/build/release/tarnivox_faultfs}
if [[ " $scenarios " == *" slow "* ]] && [ ! -x "$faultfs" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target tarnivox_faultfs >/dev/null
fi

# Time a copy of the program, so that a rebuild meanwhile cannot swap it.
mkdir -p "$work/bin"
cp "$program" "$work/bin/TarnivoxBackup"
program="$work/bin/TarnivoxBackup"

# The trees are made and kept by make_tree (bench_lib.sh).

# ---------------------------------------------------------------- measuring

# The program stores its fields when it closes: keep them out of the user's
# settings. Without a display it never shows a window.
export XDG_CONFIG_HOME="$work/config"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
fi

export days_of_tree=1
ours() {  # source destination
  env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$1" "$2" "/Maxage:$((days_of_tree - 1))" "/Log:$work/run.log"
}
cp_first() { cp -a "$1/." "$2"; }
# cp's copies made durable, as ours are when a run ends: its first copy, then
# a sync of the destination's file system.
cp_durable() { cp -a "$1/." "$2" && sync -f "$2"; }
cp_update() { cp -a --update "$1/." "$2"; }
rsync_first() { rsync -a "$1/" "$2/"; }
rsync_update() { rsync -a --update "$1/" "$2/"; }
export -f ours cp_first cp_durable cp_update rsync_first rsync_update
export program work

cold=0
busy_pid=""
stop_busy() { [ -n "$busy_pid" ] && kill "$busy_pid" 2>/dev/null; wait "$busy_pid" 2>/dev/null || true; busy_pid=""; }
mounted=""
unmount() { [ -n "$mounted" ] && { fusermount3 -u "$mounted" 2>/dev/null || umount -l "$mounted"; }; mounted=""; }
trap 'stop_busy; unmount' EXIT

# CPU time is counted by perf over every process started under it, where
# perf may count: GNU time counts only the processes that are waited for,
# and rsync's third process is not (over the slow destination it missed a
# fifth of rsync's no-change run).
cpu_counter=()
if perf stat -x, -e task-clock -o /dev/null true 2>/dev/null; then
  cpu_counter=(perf stat -x, -e task-clock -o "$work/cpu.out")
fi

# measure <command> <source> <destination>: sets elapsed, cpu, rss (MiB).
# Dirty pages of the previous step are written out first, so that no step
# pays for another's writes; a cold run also starts with an empty page cache.
measure() {
  sync
  ((cold)) && echo 3 >/proc/sys/vm/drop_caches
  rm -f "$work/run.log" "$work/cpu.out"
  started=$(date +%s.%N)
  "${cpu_counter[@]}" /usr/bin/time -f '%e %U %S %M' -o "$work/time.out" bash -c '"$@"' bench "$@" \
    >/dev/null 2>"$work/stderr.out" || die "failed: $* ($(tail -3 "$work/stderr.out"))"
  read -r elapsed user system rss_kib <"$work/time.out"
  # Ours: from the start to the log's summary, the last thing the backup
  # writes; the wait and the close after it are the floor's.
  to_summary=""
  [ -f "$work/run.log" ] && to_summary=$(awk -v a="$(stat -c %.9Y "$work/run.log")" -v b="$started" \
    'BEGIN { printf "%.2f", a - b }')
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
  [ -s "$work/cpu.out" ] && cpu=$(awk -F, '$3 == "task-clock" { printf "%.2f", $1 / 1000 }' "$work/cpu.out")
  rss=$((rss_kib / 1024))
}

# The destination must hold what the source holds: the same names, kinds and
# sizes, and each file's last-write time (to the second) and contents. Folder
# times are left out: the program gives day folders their source's times, as
# it should, but not the channel folders.
check_same() {  # source destination what
  listing() {
    (cd "$1" && find . -mindepth 1 \( -type f -printf '%P\tf\t%s\t%TY%Tm%Td%TH%TM%TS\n' \) -o -printf '%P\t%y\n' |
      sed 's/\.[0-9]*$//' | sort)
  }
  if ! diff <(listing "$1") <(listing "$2") >"$work/diff.out" || ! diff -rq "$1" "$2" >>"$work/diff.out"; then
    die "$3 left a destination that differs from the source:
$(head -5 "$work/diff.out")"
  fi
}

printf '%-10s %-10s %-16s %8s %8s %7s %8s %9s %9s\n' \
  scenario run tool seconds engine "cpu s" "rss MiB" "ours/peer" "engine/p"
line() {  # scenario run tool seconds engine cpu rss ratio engine-ratio
  printf '%-10s %-10s %-16s %8s %8s %7s %8s %9s %9s\n' "$@"
}
ratio() { awk -v ours="$1" -v peer="$2" 'BEGIN { if (peer > 0) printf "%.2f", ours / peer; else print "-" }'; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; printf "%.2f", d < 0.01 ? 0.01 : d }'; }

# One run of ours for the floor: start-up, the one-second wait an unattended
# run makes after Start (the backup already runs during it) and the close.
floor_seconds() {
  rm -rf "$work/empty" "$work/empty-copy"
  mkdir -p "$work/empty"
  measure ours "$work/empty" "$work/empty-copy"
  floor=$elapsed
  floor_cpu=$cpu
  floor_to_summary=$to_summary
  rm -rf "$work/empty-copy"
}

# run_scenario <name> <source> <destination parent>
run_scenario() {
  local name=$1 source=$2 parent=$3
  local run tool first_ours first_ours_engine
  for run in first no-change; do
    local ours_time="" ours_engine=""
    local tools="ours cp cp-sync rsync"
    [ "$run" = no-change ] && tools="ours cp rsync"
    for tool in $tools; do
      local destination="$parent/$tool"
      local command
      if [ "$run" = first ]; then
        rm -rf "$destination"
        mkdir -p "$destination"
        case $tool in
          ours) command=ours ;; cp) command=cp_first ;; cp-sync) command=cp_durable ;; rsync) command=rsync_first ;;
        esac
      else
        case $tool in ours) command=ours ;; cp) command=cp_update ;; rsync) command=rsync_update ;; esac
      fi
      measure "$command" "$source" "$destination"
      [ "$tool" = ours ] && ! grep -q '^Files Copied:' "$work/run.log" && die "ours wrote no summary"
      check_same "$source" "$destination" "$tool ($name, $run)"
      if [ "$tool" = ours ]; then
        ours_time=$elapsed
        ours_engine=$(minus "$to_summary" "$floor_to_summary")
        line "$name" "$run" TarnivoxBackup "$elapsed" "$ours_engine" "$cpu" "$rss" "" ""
      else
        local label=$tool
        [ "$run" = no-change ] && label="$tool --update"
        [ "$tool" = cp-sync ] && label="cp, sync -f"
        line "" "" "$label" "$elapsed" "" "$cpu" "$rss" "$(ratio "$ours_time" "$elapsed")" \
          "$(ratio "$ours_engine" "$elapsed")"
      fi
    done
  done
  for tool in ours cp cp-sync rsync; do rm -rf "${parent:?}/$tool"; done
}

floor_seconds
line floor "" TarnivoxBackup "$floor" "" "$floor_cpu" "" "" ""

for scenario in $scenarios; do
  case $scenario in
    quiet | busy | cold)
      make_tree "$work/small" "$channels" "$days" $((files / (channels * days))) 1024 4096
      days_of_tree=$days
      # A warm cache means the source's too: a scenario run after the large
      # one would otherwise read it from the disk in its first run only.
      ((cold)) || [ "$scenario" = cold ] || find "$work/small" -type f -exec cat {} + >/dev/null
      if [ "$scenario" = busy ]; then
        perl -e '1 while 1' &
        busy_pid=$!
      fi
      [ "$scenario" = cold ] && cold=1
      if ((cold)) && ! echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then
        say "cold: cannot drop the page cache here (not root?), skipped"
        cold=0
        continue
      fi
      run_scenario "$scenario" "$work/small" "$work/copies"
      cold=0
      stop_busy
      ;;
    slow)
      make_tree "$work/slow-source" "$channels" "$days" $((slow_files / (channels * days))) 1024 4096
      days_of_tree=$days
      # Warm, as a share's source is local: after the cold scenario the
      # first run alone would read it from the disk.
      find "$work/slow-source" -type f -exec cat {} + >/dev/null
      mkdir -p "$work/slow-backing" "$work/slow"
      "$faultfs" "$work/slow-backing" "$work/slow" -f -o default_permissions --rule="delay $slow_delay" \
        2>"$work/faultfs.err" &
      for _ in $(seq 100); do mountpoint -q "$work/slow" && break; sleep 0.1; done
      mountpoint -q "$work/slow" || die "the slow file system did not mount: $(cat "$work/faultfs.err")"
      mounted="$work/slow"
      run_scenario "slow" "$work/slow-source" "$work/slow"
      unmount
      ;;
    onefolder)
      make_tree "$work/onefolder" 1 1 "$onefolder_files" 1 1024
      days_of_tree=1
      if echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then cold=1; fi
      run_scenario "onefolder" "$work/onefolder" "$work/copies"
      cold=0
      ;;
    large)
      make_tree "$work/large" 1 1 "$large_files" $((large_mib << 20)) $((large_mib << 20))
      days_of_tree=1
      # Warm too: after the onefolder scenario emptied the cache, the first
      # run alone would read its source from the disk.
      find "$work/large" -type f -exec cat {} + >/dev/null
      run_scenario "large" "$work/large" "$work/copies"
      ;;
    *) die "unknown scenario: $scenario" ;;
  esac
done

cat <<EOF

Trees: quiet, busy and cold: $files files of 1-4 KiB ($channels channels x $days days);
slow: $slow_files such files into a file system that delays every call by $slow_delay us;
onefolder: $onefolder_files files of up to 1 KiB in one day folder, cold page cache;
large: $large_files files of $large_mib MiB. busy: one other process spins on a core.
"engine" is our run from its start to its log's summary, minus the same for the floor
(an unattended run over an empty folder): what the backup itself took.
Ratios below 1 mean TarnivoxBackup was faster; every run's destination was
checked to match its source.
EOF
