#!/usr/bin/env bash
# The tests that run threads or time things, many copies at once and over again, on
# one core, and the readers' tests with a virtualenv's python first on PATH: a test
# that holds only on an idle machine, on many cores or with the system's python
# fails here rather than on a user's machine.
set -euo pipefail
cd "$(dirname "$0")/../.."
tests=$PWD/build/zerb_tests
[ -x "$tests" ] || { echo "build/zerb_tests is missing: run the README's test command first"; exit 1; }

threaded='MeshFeed.*:ShapeWriter.*:OutStream.*:WorkerThread.*:TriangleSpool.*:RoomAhead.*'
threaded+=':InputWatch.*:EarlyGeneration.*:SwcRead.*:Memory.*:SceneFile.*:MeshFormats.*'
threaded+=':Driver*:Fault.*:Cases/FaultyRunWaits.*:Trajectory.*'
threaded+=':-Fault.SignalsAtRandomMomentsLeaveNothing'
# More copies than cores, so that they wait for each other; at most twelve.
cores=$(nproc)
default_copies=$((cores * 2 < 4 ? 4 : cores * 2 > 12 ? 12 : cores * 2))
copies=${ZERB_SIDE_BY_SIDE_COPIES:-$default_copies}
repeat=${ZERB_SIDE_BY_SIDE_REPEAT:-3}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs `copies` copies of the tests in `filter` side by side, each `repeat` times
# over in one process, so that what one test leaves behind meets the next.
side_by_side() {
  local what=$1 filter=$2 n=$3 prefix=$4
  local pids=() failed=0
  for i in $(seq "$n"); do
    (cd "$work" && $prefix "$tests" --gtest_filter="$filter" --gtest_repeat="$repeat" \
      >"$work/$what.$i.log" 2>&1) &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      failed=$((failed + 1))
      echo "-- $what, copy $((i + 1)):"
      grep -E '^\[  FAILED  \]|Failure|Which is|actual' "$work/$what.$((i + 1)).log" | head -n 40
    fi
  done
  echo "$what: $n copies, $repeat runs each, $failed failed"
  [ "$failed" = 0 ]
}

status=0
side_by_side threaded "$threaded" "$copies" "" || status=1
if command -v taskset >/dev/null 2>&1; then
  side_by_side one-core "$threaded" 2 "taskset -c 0" || status=1
fi

# A virtualenv first on PATH, as a user's may be; without the venv module any
# python3 that is not the system's stands for it.
if python3 -m venv --without-pip "$work/venv" >/dev/null 2>&1; then
  (cd "$work" && PATH="$work/venv/bin:$PATH" "$tests" --gtest_filter='MeshReaders.*:PdbTrace.*' \
    >"$work/venv.log" 2>&1) || { status=1; grep -E 'FAILED|Failure|Error' "$work/venv.log" | head -n 40; }
  echo "readers with a virtualenv first on PATH: $(grep -c '^\[       OK \]' "$work/venv.log") passed"
fi
exit "$status"
