#!/usr/bin/env bash
# Measures zerb's POV-Ray 3.7 scenes side by side in one run against POV-Ray's own
# sphere_sweep and against the classic POV-Ray text: trace times of a tapering helix
# in POV-Ray 3.7, bytes of scene per dot and converter time per dot.
#
#   bench/trace_targets.sh [--dots N] [--repeat R] [--trace-repeat R] [--build DIR] [--smoke]
#
# --dots N          dots of the file the converter is timed on (default 1000000)
# --repeat R        conversions of each kind, taking turns; the median counts (default 5)
# --trace-repeat R  traces of each scene, the same way (default 3); the 10,000-dot
#                   sphere_sweep, which takes about a minute, is traced once
# --smoke           tiny helices, small pictures, one run each; timings are shown but
#                   not judged
# Exit code: 0 all ran and met the bounds, 1 something failed to run or POV-Ray warned
# about a --pov37 scene (the helix at every precision from /0 to /9 among them), 3 a
# bound was missed.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-bench"
DOTS=1000000
REPEAT=5
TRACE_REPEAT=3
SMOKE=0
while [ $# -gt 0 ]; do
  case "$1" in
    --dots) DOTS="$2"; shift 2 ;;
    --repeat) REPEAT="$2"; shift 2 ;;
    --trace-repeat) TRACE_REPEAT="$2"; shift 2 ;;
    --build) BUILD="$2"; shift 2 ;;
    --smoke) SMOKE=1; DOTS=20000; REPEAT=1; TRACE_REPEAT=1; shift ;;
    *) echo "unknown argument: $1" >&2; exit 1 ;;
  esac
done
# The helices and the pictures: the sizes the bounds are set for, or tiny ones.
SMALL=400
LARGE=10000
SIZE=(+W640 +H480)
if [ "$SMOKE" = 1 ]; then
  SMALL=40
  LARGE=200
  SIZE=(+W160 +H120)
fi

command -v povray >/dev/null 2>&1 || { echo "povray is not installed (apt-get install povray)" >&2; exit 1; }

case "$BUILD" in /*) ;; *) BUILD="$PWD/$BUILD" ;; esac  # the runs happen elsewhere
echo "== building Release in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZERB_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j4 --target zerb gen_dots >/dev/null
ZERB="$BUILD/zerb"
GEN="$BUILD/bench/gen_dots"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/zerb-trace.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

TIMED_NOT_JUDGED=$SMOKE
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
measure() { "measure_$1"; }

# The trace time in seconds that POV-Ray reports for a scene, rendered on one thread
# without writing the picture; its messages stay in SCENE.log.
trace() {
  povray "+I$1" -F "${SIZE[@]}" +A0.3 +WT1 -D -V > "$1.log" 2>&1 || {
    echo "POV-Ray failed on $1:" >&2
    grep -v '^$' "$1.log" | tail -5 >&2
    exit 1
  }
  awk '/Trace Time:/ { gsub(/[()]/, ""); print $(NF - 1) }' "$1.log"
}

VIEW='camera { location <0, 4, -14> look_at <0, 0, 0> }
light_source { <20, 30, -25> color rgb <1, 1, 1> }'
HEADER="#version 3.7;
global_settings { assumed_gamma 1.0 }
$VIEW"

# The three scenes of an N-dot helix: zerb's 3.7 text, the classic text (read after
# "#version 1.0") and a sphere_sweep in the classic declaration's colour and finish.
helix_scenes() {
  local n=$1
  "$GEN" "$n" --helix > "helix$n.zrb"
  "$ZERB" --pov37 "/ihelix$n.zrb" "/opov37_$n.inc" /qt >/dev/null
  "$ZERB" "/ihelix$n.zrb" "/oclassic_$n.inc" /qt >/dev/null
  printf '%s\n#include "pov37_%s.inc"\nobject { YourThing }\n' "$HEADER" "$n" > "pov37_$n.pov"
  printf '%s\n#version 1.0\n#include "classic_%s.inc"\n#version 3.7;\nobject { YourThing }\n' \
    "$HEADER" "$n" > "classic_$n.pov"
  {
    printf '%s\n' "$HEADER"
    "$GEN" "$n" --helix --sweep | sed '$d'  # the closing brace comes after the texture
    printf '  texture { pigment { color rgb <0.556863, 0.419608, 0.137255> }\n'
    printf '            finish { ambient 0.2 diffuse 0.7 } }\n}\n'
  } > "sweep_$n.pov"
}

warnings() { grep -v "Warning Stream" "$1.log" | grep -c Warning || true; }

echo "== tracing the tapering helix in POV-Ray 3.7 (${SIZE[*]}, one thread, +A0.3; median of $TRACE_REPEAT)"
helix_scenes "$SMALL"
helix_scenes "$LARGE"
measure_pov37_small() { trace "pov37_$SMALL.pov"; }
measure_classic_small() { trace "classic_$SMALL.pov"; }
measure_sweep_small() { trace "sweep_$SMALL.pov"; }
measure_pov37_large() { trace "pov37_$LARGE.pov"; }
measure_sweep_large() { trace "sweep_$LARGE.pov"; }
race "$TRACE_REPEAT" measure pov37_small classic_small sweep_small pov37_large
race 1 measure sweep_large
printf '  %-28s %11s %11s\n' "" "$SMALL dots" "$LARGE dots"
printf '  %-28s %10ss %10ss  %s warnings\n' "--pov37" "${MEDIAN[pov37_small]}" \
  "${MEDIAN[pov37_large]}" "$(warnings "pov37_$SMALL.pov")"
printf '  %-28s %10ss %11s  %s warnings\n' "classic text" "${MEDIAN[classic_small]}" "" \
  "$(warnings "classic_$SMALL.pov")"
printf '  %-28s %10ss %10ss\n' "sphere_sweep" "${MEDIAN[sweep_small]}" "${MEDIAN[sweep_large]}"

echo "== converting $DOTS dots (/qt; median of $REPEAT)"
"$GEN" "$DOTS" --radii mixed --comment-every 1000 > dots.zrb
# Wall time in seconds of one conversion, from no scene file and with no dirty pages
# of the last run waiting to be written back.
convert() {
  local t0 t1
  rm -f "$1.pov"
  sync
  t0=$(date +%s%N)
  "$ZERB" "${@:2}" /idots.zrb "/o$1.pov" /qt >/dev/null
  t1=$(date +%s%N)
  awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.4f", ns / 1e9 }'
}
measure_convert_pov37() { convert pov37 --pov37; }
measure_convert_classic() { convert classic; }
race "$REPEAT" measure convert_pov37 convert_classic
BYTES_POV37=$(stat -c %s pov37.pov)
BYTES_CLASSIC=$(stat -c %s classic.pov)
per_dot() { awk -v a="$1" -v n="$DOTS" 'BEGIN { printf "%.1f", a / n }'; }
per_dot_ns() { awk -v s="$1" -v n="$DOTS" 'BEGIN { printf "%.1f ns", s * 1e9 / n }'; }
printf '  %-12s %8s s  %s per dot, %s bytes per dot\n' \
  "--pov37" "${MEDIAN[convert_pov37]}" "$(per_dot_ns "${MEDIAN[convert_pov37]}")" "$(per_dot "$BYTES_POV37")" \
  "classic" "${MEDIAN[convert_classic]}" "$(per_dot_ns "${MEDIAN[convert_classic]}")" "$(per_dot "$BYTES_CLASSIC")"

echo
echo "== targets (POV-Ray 3.7 trace time; zerb runs /qt)"
report "trace sphere_sweep / --pov37, $SMALL dots" \
  "$(ratio "${MEDIAN[sweep_small]}" "${MEDIAN[pov37_small]}")" "t>=" 10 \
  "${MEDIAN[sweep_small]} s / ${MEDIAN[pov37_small]} s"
report "trace sphere_sweep / --pov37, $LARGE dots" \
  "$(ratio "${MEDIAN[sweep_large]}" "${MEDIAN[pov37_large]}")" "t>=" 25 \
  "${MEDIAN[sweep_large]} s / ${MEDIAN[pov37_large]} s"
report "trace classic / --pov37, $SMALL dots" \
  "$(ratio "${MEDIAN[classic_small]}" "${MEDIAN[pov37_small]}")" "t>=" 8 \
  "${MEDIAN[classic_small]} s / ${MEDIAN[pov37_small]} s"
report "bytes per dot --pov37 / classic" "$(ratio "$BYTES_POV37" "$BYTES_CLASSIC")" "<=" 0.25 \
  "$(per_dot "$BYTES_POV37") / $(per_dot "$BYTES_CLASSIC")"
report "converter time per dot --pov37 / classic" \
  "$(ratio "${MEDIAN[convert_pov37]}" "${MEDIAN[convert_classic]}")" "t<=" 1.1 \
  "$(per_dot_ns "${MEDIAN[convert_pov37]}") / $(per_dot_ns "${MEDIAN[convert_classic]}"), $DOTS dots"
for n in "$SMALL" "$LARGE"; do
  [ "$(warnings "pov37_$n.pov")" = 0 ] || { echo "POV-Ray warned about the $n-dot --pov37 scene"; exit 1; }
done
# Rounding takes shapes away at low precision (and writes -0 beside 0 where the helix
# crosses an axis): what is left must still render without a warning.
echo
echo "== the $SMALL-dot helix at every precision, --pov37"
for p in 0 1 2 3 4 5 6 7 8 9; do
  "$ZERB" --pov37 "/ihelix$SMALL.zrb" "/opov37_p$p.inc" "/$p" /qt >/dev/null 2>&1
  printf '%s\n#include "pov37_p%s.inc"\nobject { YourThing }\n' "$HEADER" "$p" > "pov37_p$p.pov"
  trace "pov37_p$p.pov" >/dev/null
  [ "$(warnings "pov37_p$p.pov")" = 0 ] || { echo "POV-Ray warned about the --pov37 scene at /$p"; exit 1; }
done
echo "  /0 to /9: rendered, no warnings"
[ "$MISSED" = 0 ] || exit 3
