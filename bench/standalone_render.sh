#!/usr/bin/env bash
# Times POV-Ray 3.7 on one thread rendering the standalone --pov37 scenes that two zerb
# binaries write for the same 10,000-dot helix, in turns in one run, and reports the
# new scene's time against the old one's.
#
#   bench/standalone_render.sh OLD NEW [--size WxH] [--repeat R] [--gen PATH]
#
# The size defaults to 640x480 (with +A), R to 5; PATH is bench/gen_dots as built by
# `cmake --build build --target gen_dots` (default build/bench/gen_dots).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
old=$(realpath "$1") new=$(realpath "$2")
shift 2
SIZE=640x480 REPEAT=5 GEN=$ROOT/build/bench/gen_dots
while [ $# -gt 0 ]; do
  case $1 in
    --size) SIZE=$2; shift 2 ;;
    --repeat) REPEAT=$2; shift 2 ;;
    --gen) GEN=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/zerb-render.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$GEN" 10000 --helix > "$work/helix.zrb"
"$old" /qt --standalone --pov37 -i "$work/helix.zrb" -o "$work/old.pov"
"$new" /qt --standalone --pov37 -i "$work/helix.zrb" -o "$work/new.pov"

# Wall time in nanoseconds of one render of NAME.pov.
render() {
  local t0 t1
  t0=$(date +%s%N)
  (cd "$work" && povray "+I$1.pov" "+O$1.png" "+W${SIZE%x*}" "+H${SIZE#*x}" +A +WT1 -D \
    >"$1.log" 2>&1) || { cat "$work/$1.log" >&2; exit 1; }
  t1=$(date +%s%N)
  echo $((t1 - t0))
}
race "$REPEAT" render old new
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f s", ns / 1e9 }'; }
report "render new / old, $SIZE +A, one thread" "$(ratio "${MEDIAN[new]}" "${MEDIAN[old]}")" \
  t'<=' 1.3 "$(seconds "${MEDIAN[new]}") / $(seconds "${MEDIAN[old]}")"
exit "$MISSED"
