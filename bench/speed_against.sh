#!/usr/bin/env bash
# The classic text's and the 3.7 text's speed against an older zerb, side by side in
# one run: wall and processor time of both binaries on the same dot file, runs taken
# in turns, on eight cores and on two, and the ratios of their medians.
#
#   bench/speed_against.sh [--ref COMMIT | --old BINARY] [--new BINARY] [--dots N]
#                          [--repeat R] [--cores LIST] [--two LIST] [--smoke]
#
# --ref COMMIT  builds the old binary from COMMIT (git archive into a temporary
#               folder, Release); the default
# --old BINARY  takes the old binary as it is
# --new BINARY  the new binary (default: a Release build of this tree in build-bench/)
# --dots N      dots of the random walk of mixed radii (default 1000000)
# --repeat R    timed runs of each binary in each setting, the median counts (default 9)
# --cores LIST  the CPU list of the eight-core runs (default 7-14)
# --two LIST    the CPU list of the two-core runs (default 7,8)
# --bound B     the ratio new / old that each figure must stay within (default 1.05)
# --smoke       a small walk and one run each; the ratios are shown but not judged
# Exit code: 0 every figure within the bound, 1 something failed to run or the two
# scenes differ, 3 a figure beyond the bound.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-bench"
REF=""
OLD=""
NEW=""
DOTS=1000000
REPEAT=9
CORES="7-14"
TWO="7,8"
BOUND=1.05
SMOKE=0
while [ $# -gt 0 ]; do
  case "$1" in
    --ref) REF="$2"; shift 2 ;;
    --old) OLD="$2"; shift 2 ;;
    --new) NEW="$2"; shift 2 ;;
    --dots) DOTS="$2"; shift 2 ;;
    --repeat) REPEAT="$2"; shift 2 ;;
    --cores) CORES="$2"; shift 2 ;;
    --two) TWO="$2"; shift 2 ;;
    --bound) BOUND="$2"; shift 2 ;;
    --smoke) SMOKE=1; DOTS=20000; REPEAT=1; shift ;;
    *) echo "unknown argument: $1" >&2; exit 1 ;;
  esac
done
if [ -z "$OLD" ] && [ -z "$REF" ]; then
  echo "give --ref COMMIT or --old BINARY" >&2
  exit 1
fi
# The CPU lists must exist here; a smaller machine gets its own first cores.
taskset -c "$CORES" true 2>/dev/null || CORES="0-$(( $(nproc) > 8 ? 7 : $(nproc) - 1 ))"
taskset -c "$TWO" true 2>/dev/null || TWO="0,1"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/zerb-speed.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

case "$BUILD" in /*) ;; *) BUILD="$PWD/$BUILD" ;; esac
echo "== building this tree (Release) in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZERB_TESTS=OFF >/dev/null
if [ -z "$NEW" ]; then
  cmake --build "$BUILD" -j4 --target zerb gen_dots >/dev/null
  NEW="$BUILD/zerb"
else
  cmake --build "$BUILD" -j4 --target gen_dots >/dev/null
fi
GEN="$BUILD/bench/gen_dots"
if [ -z "$OLD" ]; then
  echo "== building $REF (Release) in $WORK/ref"
  mkdir "$WORK/ref"
  git -C "$ROOT" archive "$REF" | tar -x -C "$WORK/ref"
  cmake -S "$WORK/ref" -B "$WORK/ref/build" -DCMAKE_BUILD_TYPE=Release -DZERB_TESTS=OFF >/dev/null
  cmake --build "$WORK/ref/build" -j4 --target zerb >/dev/null
  OLD="$WORK/ref/build/zerb"
fi
OLD=$(realpath "$OLD")
NEW=$(realpath "$NEW")
cd "$WORK"

TIMED_NOT_JUDGED=$SMOKE
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"

echo "== generating $DOTS dots in $WORK"
"$GEN" "$DOTS" --radii mixed --comment-every 1000 > walk.zrb

declare -A BINARY=([old]="$OLD" [new]="$NEW")
LANGUAGE=()
PIN=""
# One run of the binary NAME, the setting's language and cores, into a new file on
# disk: "wall_ns cpu_ns" (processor time of the process and its threads, user and
# system). As run_targets.sh does, the run starts with no dirty pages waiting, its
# input and binary just read, and what it writes is removed before and after it.
time_once() {
  local bin=${BINARY[$1]} t0 t1
  rm -f scene.pov
  cat walk.zrb "$bin" >/dev/null
  sync
  local TIMEFORMAT='%3U %3S'
  t0=$(date +%s%N)
  { time taskset -c "$PIN" "$bin" "${LANGUAGE[@]}" /iwalk.zrb /oscene.pov /qt \
      >/dev/null 2>&1; } 2>cpu.txt
  t1=$(date +%s%N)
  if [ -n "${KEEP:-}" ]; then mv scene.pov "$1.pov"; fi
  rm -f scene.pov
  awk -v w=$((t1 - t0)) '{ printf "%d %d\n", w, ($1 + $2) * 1e9 }' cpu.txt
}
# The wall times of NAME's runs, and their processor times, as two medians.
time_wall() { time_once "$1" | tee -a "runs.$1" | awk '{ print $1 }'; }

# Both binaries must write the same scene for the figures to compare like with like.
PIN=$CORES
KEEP=1 time_once old >/dev/null
KEEP=1 time_once new >/dev/null
cmp -s old.pov new.pov || { echo "the two binaries write different scenes"; exit 1; }
LANGUAGE=(--pov37)
KEEP=1 time_once old >/dev/null
KEEP=1 time_once new >/dev/null
cmp -s old.pov new.pov || { echo "the two binaries write different 3.7 scenes"; exit 1; }
rm -f old.pov new.pov

echo "== timing: median of $REPEAT, the two binaries taking turns"
echo "   old $OLD"
echo "   new $NEW"
declare -A RESULT
for setting in "classic 8:$CORES" "classic 2:$TWO" "pov37 8:$CORES" "pov37 2:$TWO"; do
  name=${setting%%:*}
  PIN=${setting#*:}
  case "$name" in classic*) LANGUAGE=() ;; *) LANGUAGE=(--pov37) ;; esac
  rm -f runs.old runs.new
  race "$REPEAT" time_wall old new
  for b in old new; do
    RESULT[$name,$b,wall]=${MEDIAN[$b]}
    # shellcheck disable=SC2046 # a list of numbers
    RESULT[$name,$b,cpu]=$(median $(awk '{ print $2 }' "runs.$b"))
  done
  printf '  %-10s cores %-5s  wall %.3f s / %.3f s   cpu %.3f s / %.3f s  (new / old)\n' \
    "$name" "$PIN" \
    "$(awk -v n="${RESULT[$name,new,wall]}" 'BEGIN { print n / 1e9 }')" \
    "$(awk -v n="${RESULT[$name,old,wall]}" 'BEGIN { print n / 1e9 }')" \
    "$(awk -v n="${RESULT[$name,new,cpu]}" 'BEGIN { print n / 1e9 }')" \
    "$(awk -v n="${RESULT[$name,old,cpu]}" 'BEGIN { print n / 1e9 }')"
done

echo
echo "== new / old, $DOTS dots, /qt, a new file on disk"
# The classic text is bound in wall and processor time, the 3.7 text in wall time.
for figure in "classic 8,wall" "classic 8,cpu" "classic 2,wall" "classic 2,cpu" \
  "pov37 8,wall" "pov37 2,wall" "pov37 8,cpu" "pov37 2,cpu"; do
  name=${figure%,*}
  what=${figure#*,}
  value=$(ratio "${RESULT[$name,new,$what]}" "${RESULT[$name,old,$what]}")
  times=$(awk -v a="${RESULT[$name,new,$what]}" -v b="${RESULT[$name,old,$what]}" \
    'BEGIN { printf "%.3f s / %.3f s", a / 1e9, b / 1e9 }')
  if [ "$figure" = "pov37 8,cpu" ] || [ "$figure" = "pov37 2,cpu" ]; then
    printf '%-40s %8s  (not bounded)  %s\n' "$name cores, $what" "$value" "$times"
  else
    report "$name cores, $what" "$value" "t<=" "$BOUND" "$times"
  fi
done
[ "$MISSED" = 0 ] || exit 3
