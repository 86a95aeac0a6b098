#!/usr/bin/env bash
# Measures zerb against its performance targets on generated dot files, side by side
# in one run, and renders a helix from zerb's scene and as POV-Ray's own sphere_sweep.
#
#   bench/run_targets.sh [--dots N] [--values N] [--repeat R] [--build DIR] [--no-render] [--smoke]
#
# --dots N    the base size (default 1000000): runs use N, 2N and 4N dots
# --values N  random doubles per precision for the number check (default 10000000)
# --repeat R  timed runs of each command, the median counts (default 5)
# --smoke     small sizes; bounds are reported but do not set the exit code
# Exit code: 0 all ran and met the bounds, 1 something failed to run or gave wrong
# text, 3 a bound was missed.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-bench"
DOTS=1000000
VALUES=10000000
REPEAT=5
RENDER=1
SMOKE=0
while [ $# -gt 0 ]; do
  case "$1" in
    --dots) DOTS="$2"; shift 2 ;;
    --values) VALUES="$2"; shift 2 ;;
    --repeat) REPEAT="$2"; shift 2 ;;
    --build) BUILD="$2"; shift 2 ;;
    --no-render) RENDER=0; shift ;;
    --smoke) SMOKE=1; DOTS=20000; VALUES=200000; REPEAT=1; shift ;;
    *) echo "unknown argument: $1" >&2; exit 1 ;;
  esac
done

case "$BUILD" in /*) ;; *) BUILD="$PWD/$BUILD" ;; esac  # the runs happen elsewhere
echo "== building Release in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZERB_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j4 --target zerb gen_dots number_compare ppm_diff >/dev/null
ZERB="$BUILD/zerb"
GEN="$BUILD/bench/gen_dots"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/zerb-bench.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f s", ns / 1e9 }'; }

# The files each timed run writes, and those it reads, by its name.
declare -A OUTPUT=()
declare -A INPUT=()

# Wall time in nanoseconds of one run of run_NAME, between prep_NAME and post_NAME
# (untimed) where they exist. Each run starts with no dirty pages waiting to be
# written back, or the writeback of the last run's hundreds of megabytes slows
# down the next one; what it wrote, OUTPUT[NAME], is removed before and after it,
# so that no later run waits on its pages either. What it reads, INPUT[NAME], is read
# once just before, as a file just used would be: a machine that pages out what has
# not been used for a minute would otherwise time its disk.
time_once() {
  local t0 t1
  # shellcheck disable=SC2086  # a run may write several files
  rm -f ${OUTPUT[$1]:-}
  # shellcheck disable=SC2086
  cat ${INPUT[$1]:-} "$ZERB" >/dev/null
  if declare -F "prep_$1" >/dev/null; then "prep_$1"; fi
  sync
  t0=$(date +%s%N)
  "run_$1"
  t1=$(date +%s%N)
  if declare -F "post_$1" >/dev/null; then "post_$1"; fi
  # shellcheck disable=SC2086
  rm -f ${OUTPUT[$1]:-}
  echo $((t1 - t0))
}

# Peak resident memory of the command in kB.
peak_kb() {
  /usr/bin/time -f '%M' -o "$WORK/rss" "$@" >/dev/null
  cat "$WORK/rss"
}

N1=$DOTS
N2=$((2 * DOTS))
N4=$((4 * DOTS))
echo "== generating dot files in $WORK"
"$GEN" "$N1" --radii mixed --comment-every 1000 > mixed1.zrb
"$GEN" "$N1" --radii mixed --comment-every 1000 --break-every 10 > breaks1.zrb
"$GEN" "$N2" --radii mixed --comment-every 1000 > mixed2.zrb
"$GEN" "$N4" --radii mixed --comment-every 1000 > mixed4.zrb
"$GEN" "$N1" --radii equal --comment-every 1000 > equal1.zrb
# The same dots with a value for --color value: a slow wave along the chain.
awk '/^;/ || NF == 0 { print; next } { printf "%s %.4f\n", $0, sin(NR * 0.001) }' \
  mixed1.zrb > value1.zrb
# A tree of 100,000 samples (a branch from a random earlier sample every 20th), and
# trees of 1 and 3 million for the memory that each sample adds: between them the
# allocator's thresholds and the fixed buffers no longer show.
TREE=100000
"$GEN" "$TREE" --radii mixed --swc > tree.swc
"$GEN" 1000000 --radii mixed --swc > tree1m.swc
"$GEN" 3000000 --radii mixed --swc > tree3m.swc
# A long helix of 1,000 dots a turn for --simplify (a tenth as many in a smoke run).
COIL=1000000
[ "$SMOKE" = 0 ] || COIL=100000
"$GEN" "$COIL" --coil > coil.zrb

# Every timed run writes a new file, as cp does: replacing a large file costs the
# file system its own work (freeing the old one, and on ext4 a flush at the rename),
# which is left out of the figures on both sides.
run_mixed1() { "$ZERB" /imixed1.zrb /omixed1run.pov /qt >/dev/null; }
run_breaks1() { "$ZERB" /ibreaks1.zrb /obreaks1.pov /qt >/dev/null; }
run_mixed2() { "$ZERB" /imixed2.zrb /omixed2.pov /qt >/dev/null; }
run_equal1() { "$ZERB" /iequal1.zrb /oequal1run.pov /qt >/dev/null; }
run_progress1() { "$ZERB" /imixed1.zrb /oprogress1.pov > console.txt; }
run_null1() { "$ZERB" /imixed1.zrb /o/dev/null /qt >/dev/null; }
run_nullprogress1() { "$ZERB" /imixed1.zrb /o/dev/null >/dev/null; }
run_cp1() { cp mixed1.pov copy.pov; }
# Two cores for everything the command runs, threads included.
run_pinned1() { taskset -c 0,1 "$ZERB" /imixed1.zrb /opinned1.pov /qt >/dev/null; }
run_pinnedcp1() { taskset -c 0,1 cp mixed1.pov copy.pov; }
run_cpequal1() { cp equal1.pov copy.pov; }
run_ply1() { "$ZERB" --ply --sides 12 /imixed1.zrb /oply1run.ply /qt >/dev/null; }
run_glb1() { "$ZERB" --glb --sides 12 /imixed1.zrb /oglb1.glb /qt >/dev/null; }
run_cpply1() { cp ply1.ply copy.ply; }
run_value1() { "$ZERB" --color value /ivalue1.zrb /ovalue1.pov /qt >/dev/null; }
run_plainvalue1() { "$ZERB" /ivalue1.zrb /oplainvalue1.pov /qt >/dev/null; }
run_tree37() { "$ZERB" --swc --pov37 /itree.swc /otree37.pov /qt >/dev/null; }
run_treeglb() { "$ZERB" --swc --glb /itree.swc /otreerun.glb /qt >/dev/null; }
run_treeglb12() { "$ZERB" --swc --glb --sides 12 /itree.swc /otree12.glb /qt >/dev/null; }
run_cptreeglb() { cp tree.glb copy.glb; }
run_coil() { "$ZERB" --pov37 /icoil.zrb /ocoil.pov /qt >/dev/null; }
run_coilsimple() { "$ZERB" --pov37 --simplify 0.002 /icoil.zrb /ocoilsimple.pov /qt 2>/dev/null; }
run_mixedsimple1() { "$ZERB" --simplify 0.002 /imixed1.zrb /omixedsimple1.pov /qt 2>/dev/null; }
OUTPUT=([mixed1]=mixed1run.pov [breaks1]=breaks1.pov [mixed2]=mixed2.pov
  [equal1]=equal1run.pov [progress1]="progress1.pov console.txt" [cp1]=copy.pov
  [pinned1]=pinned1.pov [pinnedcp1]=copy.pov [cpequal1]=copy.pov [ply1]=ply1run.ply
  [glb1]=glb1.glb [cpply1]=copy.ply [value1]=value1.pov [plainvalue1]=plainvalue1.pov
  [tree37]=tree37.pov [treeglb]=treerun.glb [treeglb12]=tree12.glb [cptreeglb]=copy.glb
  [coil]=coil.pov [coilsimple]=coilsimple.pov [mixedsimple1]=mixedsimple1.pov)
INPUT=([mixed1]=mixed1.zrb [breaks1]=breaks1.zrb [mixed2]=mixed2.zrb [equal1]=equal1.zrb
  [progress1]=mixed1.zrb [null1]=mixed1.zrb [nullprogress1]=mixed1.zrb [cp1]=mixed1.pov
  [pinned1]=mixed1.zrb [pinnedcp1]=mixed1.pov [cpequal1]=equal1.pov [ply1]=mixed1.zrb
  [glb1]=mixed1.zrb [cpply1]=ply1.ply [value1]=value1.zrb [plainvalue1]=value1.zrb
  [tree37]=tree.swc [treeglb]=tree.swc [treeglb12]=tree.swc [cptreeglb]=tree.glb
  [coil]=coil.zrb [coilsimple]=coil.zrb [mixedsimple1]=mixed1.zrb)
post_progress1() { cmp -s mixed1.pov progress1.pov || touch scene_differs; }
post_pinned1() { cmp -s mixed1.pov pinned1.pov || touch scene_differs; }

PINNED=""
if command -v taskset >/dev/null 2>&1 && taskset -c 0,1 true 2>/dev/null; then
  PINNED="pinned1 pinnedcp1"
fi
echo "== timing (median of $REPEAT, runs taking turns)"
# The files that cp copies, made once: the timed runs write files of their own.
"$ZERB" /imixed1.zrb /omixed1.pov /qt >/dev/null
"$ZERB" /iequal1.zrb /oequal1.pov /qt >/dev/null
"$ZERB" --ply --sides 12 /imixed1.zrb /oply1.ply /qt >/dev/null
"$ZERB" --swc --glb /itree.swc /otree.glb /qt >/dev/null
# shellcheck disable=SC2086
race "$REPEAT" time_once mixed1 breaks1 mixed2 progress1 null1 nullprogress1 cp1 equal1 cpequal1 \
  value1 plainvalue1 ply1 glb1 cpply1 tree37 treeglb treeglb12 cptreeglb coil coilsimple \
  mixedsimple1 $PINNED
[ ! -e scene_differs ] || { echo "the scene differs with and without /qt or on two cores"; exit 1; }
for name in mixed1 breaks1 mixed2 progress1 null1 nullprogress1 cp1 equal1 cpequal1 value1 \
  plainvalue1 ply1 glb1 cpply1 tree37 treeglb treeglb12 cptreeglb coil coilsimple mixedsimple1 \
  $PINNED; do
  printf '  %-10s %s\n' "$name" "$(seconds "${MEDIAN[$name]}")"
done

echo "== scene bytes with --color chain (chains of 10 dots, /m)"
"$ZERB" /m /ibreaks1.zrb /obreaks1.pov /qt >/dev/null
"$ZERB" /m --color chain /ibreaks1.zrb /ochain1.pov /qt >/dev/null
"$ZERB" /m --pov37 /ibreaks1.zrb /obreaks37.pov /qt >/dev/null
"$ZERB" /m --pov37 --color chain /ibreaks1.zrb /ochain37.pov /qt >/dev/null
CHAIN_BYTES=$(ratio "$(stat -c %s chain1.pov)" "$(stat -c %s breaks1.pov)")
CHAIN37_BYTES=$(ratio "$(stat -c %s chain37.pov)" "$(stat -c %s breaks37.pov)")
rm -f breaks1.pov chain1.pov breaks37.pov chain37.pov

echo "== --simplify 0.002"
kept_of() { "$ZERB" --simplify 0.002 "/i$1" /o/dev/null /qt 2>&1 | awk '/simplified/ { print $6 }'; }
COIL_KEPT=$(kept_of coil.zrb)
MIXED_KEPT=$(kept_of mixed1.zrb)
echo "  coil: $COIL_KEPT of $COIL dots kept; random walk: $MIXED_KEPT of $N1"

echo "== triangles a dot of the meshes (PLY headers)"
triangles_a_dot() {
  local sides=$1 example=$2
  "$ZERB" --ply --sides "$sides" "/i$ROOT/examples/$example.zrb" /otri.ply /qt >/dev/null
  local faces dots
  faces=$(awk '/^element face/ { print $3; exit }' tri.ply)
  dots=$(grep -cv '^;' "$ROOT/examples/$example.zrb")
  awk -v f="$faces" -v d="$dots" -v n="$sides" 'BEGIN { printf "%.2f", f / d / n }'
}
TRI_HELIX=$(triangles_a_dot 24 helix)
TRI_SPIRAL=$(triangles_a_dot 24 spiral)
TRI_HELIX12=$(triangles_a_dot 12 helix)
TRI_SPIRAL12=$(triangles_a_dot 12 spiral)
rm -f tri.ply

echo "== peak memory"
KB1=$(peak_kb "$ZERB" /imixed1.zrb /omem.pov /qt)
KB4=$(peak_kb "$ZERB" /imixed4.zrb /omem.pov /qt)
KBMESH=$(peak_kb "$ZERB" --glb --sides 12 /imixed2.zrb /omem.glb /qt)
KBTREE1M=$(peak_kb "$ZERB" --swc --pov37 /itree1m.swc /omem.pov /qt)
KBTREE3M=$(peak_kb "$ZERB" --swc --pov37 /itree3m.swc /omem.pov /qt)
rm -f mem.glb
rm -f mem.pov

echo "== number text"
"$BUILD/bench/number_compare" "$VALUES" > numbers.txt || { cat numbers.txt; exit 1; }
sed 's/^/  /' numbers.txt
NUMBER_RATIO=$(awk '/speed ratio/ { print $(NF - 2) }' numbers.txt)
SLOWEST_PRECISION=$(awk '/^precision/ { r = $NF; if (min == "" || r < min) min = r } END { print min }' numbers.txt)

RENDER_RATIO=""
SIMPLE_RENDER_RATIO=""
if [ "$RENDER" = 1 ] && command -v povray >/dev/null 2>&1; then
  echo "== rendering the $COIL-dot coil whole and at --simplify 0.002 (--pov37 --standalone, 640x480, one thread)"
  "$ZERB" --pov37 --standalone /icoil.zrb /ocoil_whole.pov /qt
  "$ZERB" --pov37 --standalone --simplify 0.002 /icoil.zrb /ocoil_simple.pov /qt 2>/dev/null
  render_coil() { povray "+I$1" "+O$1.ppm" +FP +W640 +H480 -D +WT1 >"$1.log" 2>&1; }
  # What POV-Ray itself reports of its parse, bounding and trace, without the process's
  # start (some 0.7 s here, also for an empty scene).
  pov_seconds() {
    awk -F'[()]' '/Parse Time:|Bounding Time:|Trace Time:/ { split($2, w, " "); s += w[1] }
      END { printf "%.3f", s }' "$1"
  }
  run_render_whole() { render_coil coil_whole.pov; }
  run_render_simple() { render_coil coil_simple.pov; }
  race "$(( REPEAT < 3 ? REPEAT : 3 ))" time_once render_whole render_simple
  [ -s coil_whole.pov.ppm ] && [ -s coil_simple.pov.ppm ] || { echo "a render failed"; exit 1; }
  printf '  %-12s %s\n' "whole" "$(seconds "${MEDIAN[render_whole]}")" \
    "simplified" "$(seconds "${MEDIAN[render_simple]}")"
  SIMPLE_RENDER_WALL=$(ratio "${MEDIAN[render_whole]}" "${MEDIAN[render_simple]}")
  POV_WHOLE=$(pov_seconds coil_whole.pov.log)
  POV_SIMPLE=$(pov_seconds coil_simple.pov.log)
  SIMPLE_RENDER_RATIO=$(ratio "$POV_WHOLE" "$POV_SIMPLE")
  read -r COIL_DIFFER COIL_PIXELS < <("$BUILD/bench/ppm_diff" coil_whole.pov.ppm coil_simple.pov.ppm)
  read -r COIL_DIFFER8 _ < <("$BUILD/bench/ppm_diff" coil_whole.pov.ppm coil_simple.pov.ppm 8)

  echo "== rendering a 400-dot tapering helix (POV-Ray 3.7, 640x480)"
  "$GEN" 400 --helix > helix.zrb
  "$GEN" 400 --helix --sweep > sweep.inc
  "$ZERB" /ihelix.zrb /ohelix.inc /qt >/dev/null
  view='camera { location <0, 4, -14> look_at <0, 0, 0> }
light_source { <20, 30, -25> color rgb <1, 1, 1> }'
  printf '#version 1.0\n#include "helix.inc"\n%s\nobject { YourThing }\n' "$view" > zerb_helix.pov
  {
    printf '#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n%s\n' "$view"
    sed '$d' sweep.inc  # the closing brace comes after the texture
    printf '  texture { pigment { color rgb <0.556863, 0.419608, 0.137255> }\n'
    printf '            finish { ambient 0.2 diffuse 0.7 } }\n}\n'
  } > sweep_helix.pov
  render() { povray "+I$1" "+O$1.png" +W640 +H480 -D -V -GA +WT4 >/dev/null 2>&1; }
  run_render_zerb() { render zerb_helix.pov; }
  prep_render_zerb() { rm -f zerb_helix.pov.png; }
  prep_render_sweep() { rm -f sweep_helix.pov.png; }
  run_render_sweep() { render sweep_helix.pov; }
  race "$REPEAT" time_once render_zerb render_sweep
  [ -s zerb_helix.pov.png ] && [ -s sweep_helix.pov.png ] || { echo "a render failed"; exit 1; }
  printf '  %-12s %s\n' "spheres+cones" "$(seconds "${MEDIAN[render_zerb]}")" \
    "sphere_sweep" "$(seconds "${MEDIAN[render_sweep]}")"
  RENDER_RATIO=$(ratio "${MEDIAN[render_sweep]}" "${MEDIAN[render_zerb]}")
fi

echo
echo "== targets ($N1 dots base; zerb runs POV-Ray, cones, /qt unless said)"
report "breaks every 10th dot / none" "$(ratio "${MEDIAN[breaks1]}" "${MEDIAN[mixed1]}")" "<=" 1.3 \
  "$(seconds "${MEDIAN[breaks1]}") / $(seconds "${MEDIAN[mixed1]}")"
report "$N2 dots / $N1 dots" "$(ratio "${MEDIAN[mixed2]}" "${MEDIAN[mixed1]}")" "<=" 2.2 \
  "$(seconds "${MEDIAN[mixed2]}") / $(seconds "${MEDIAN[mixed1]}")"
report "peak RSS MB, $N1 dots" "$(awk -v k="$KB1" 'BEGIN { printf "%.1f", k / 1024 }')" "<" 16 ""
report "peak RSS MB, $N4 dots" "$(awk -v k="$KB4" 'BEGIN { printf "%.1f", k / 1024 }')" "<" 16 ""
report "run / cp of its scene" "$(ratio "${MEDIAN[mixed1]}" "${MEDIAN[cp1]}")" "<=" 1.3 \
  "$(seconds "${MEDIAN[mixed1]}") / $(seconds "${MEDIAN[cp1]}"), scene $(($(stat -c %s mixed1.pov) / 1048576)) MB"
if [ -n "$PINNED" ]; then
  report "run / cp, both on 2 cores" "$(ratio "${MEDIAN[pinned1]}" "${MEDIAN[pinnedcp1]}")" "<=" 1.5 \
    "$(seconds "${MEDIAN[pinned1]}") / $(seconds "${MEDIAN[pinnedcp1]}"), taskset -c 0,1"
fi
report "progress to file / /qt" "$(ratio "${MEDIAN[progress1]}" "${MEDIAN[mixed1]}")" "<=" 1.3 \
  "$(seconds "${MEDIAN[progress1]}") / $(seconds "${MEDIAN[mixed1]}")"
report "progress / /qt, all to /dev/null" "$(ratio "${MEDIAN[nullprogress1]}" "${MEDIAN[null1]}")" "<=" 1.1 \
  "$(seconds "${MEDIAN[nullprogress1]}") / $(seconds "${MEDIAN[null1]}")"
report "--color value / none, same dots" "$(ratio "${MEDIAN[value1]}" "${MEDIAN[plainvalue1]}")" \
  "<=" 1.3 "$(seconds "${MEDIAN[value1]}") / $(seconds "${MEDIAN[plainvalue1]}")"
report "bytes --color chain / none" "$CHAIN_BYTES" "<=" 1.05 "classic text, chains of 10 dots"
report "bytes --color chain / none, --pov37" "$CHAIN37_BYTES" "<=" 1.05 "chains of 10 dots"
report "PLY dots per second, --sides 12" \
  "$(awk -v n="$N1" -v ns="${MEDIAN[ply1]}" 'BEGIN { printf "%.0f", n / (ns / 1e9) }')" ">=" 1000000 \
  "$(seconds "${MEDIAN[ply1]}"), $(($(stat -c %s ply1.ply) / 1048576)) MB"
report "GLB dots per second, --sides 12" \
  "$(awk -v n="$N1" -v ns="${MEDIAN[glb1]}" 'BEGIN { printf "%.0f", n / (ns / 1e9) }')" ">=" 1000000 \
  "$(seconds "${MEDIAN[glb1]}")"
report "PLY run / cp of its file" "$(ratio "${MEDIAN[ply1]}" "${MEDIAN[cpply1]}")" "<=" 1.5 \
  "$(seconds "${MEDIAN[ply1]}") / $(seconds "${MEDIAN[cpply1]}")"
report "triangles a dot / sides, helix" "$TRI_HELIX" "<=" 3 "--sides 24; $TRI_HELIX12 at 12"
report "triangles a dot / sides, spiral" "$TRI_SPIRAL" "<=" 3 "--sides 24; $TRI_SPIRAL12 at 12"
report "peak RSS MB, GLB of $N2 dots" "$(awk -v k="$KBMESH" 'BEGIN { printf "%.1f", k / 1024 }')" \
  "<" 16 ""
report "$TREE-sample tree to --pov37, s" \
  "$(awk -v ns="${MEDIAN[tree37]}" 'BEGIN { printf "%.3f", ns / 1e9 }')" "<" 0.2 "--swc"
report "$TREE-sample tree to --glb, s" \
  "$(awk -v ns="${MEDIAN[treeglb]}" 'BEGIN { printf "%.3f", ns / 1e9 }')" "<" 0.2 \
  "--sides 24, $(($(stat -c %s tree.glb) / 1048576)) MB; cp $(seconds "${MEDIAN[cptreeglb]}"); $(seconds "${MEDIAN[treeglb12]}") at --sides 12"
report "tree's memory, bytes a sample" \
  "$(awk -v a="$KBTREE1M" -v b="$KBTREE3M" 'BEGIN { printf "%.1f", (b - a) * 1024 / 2e6 }')" \
  "<=" 48 "peak RSS of trees of 1M and 3M samples: $((KBTREE1M / 1024)) and $((KBTREE3M / 1024)) MB"
report "--simplify 0.002: coil dots kept, %" \
  "$(awk -v k="$COIL_KEPT" -v n="$COIL" 'BEGIN { printf "%.1f", 100 * k / n }')" "<=" 12 \
  "$COIL_KEPT of $COIL (1,000 a turn, radius 5, tube 0.2)"
report "dots/s --simplify / none, coil" "$(ratio "${MEDIAN[coil]}" "${MEDIAN[coilsimple]}")" \
  ">=" 0.8 "--pov37: $(seconds "${MEDIAN[coilsimple]}") / $(seconds "${MEDIAN[coil]}")"
report "dots/s --simplify / none, random walk" \
  "$(ratio "${MEDIAN[mixed1]}" "${MEDIAN[mixedsimple1]}")" ">=" 0.8 \
  "$(seconds "${MEDIAN[mixedsimple1]}") / $(seconds "${MEDIAN[mixed1]}"), $MIXED_KEPT of $N1 kept"
if [ -n "$SIMPLE_RENDER_RATIO" ]; then
  report "POV-Ray whole / simplified coil" "$SIMPLE_RENDER_RATIO" ">=" 5 \
    "parse, bounding and trace: $POV_WHOLE s / $POV_SIMPLE s; wall $(seconds "${MEDIAN[render_whole]}") / $(seconds "${MEDIAN[render_simple]}") ($SIMPLE_RENDER_WALL)"
  report "pixels that differ, %" \
    "$(awk -v d="$COIL_DIFFER" -v n="$COIL_PIXELS" 'BEGIN { printf "%.2f", 100 * d / n }')" "<=" 0.5 \
    "$COIL_DIFFER of $COIL_PIXELS; $COIL_DIFFER8 by more than 8 levels"
fi
report "snprintf+strip / write_number" "$NUMBER_RATIO" ">=" 3 \
  "$VALUES doubles at each precision 0-9, identical text; slowest precision $SLOWEST_PRECISION"
echo "not bounded:"
printf '%-40s %8s  %s\n' "run into /dev/null / cp" "$(ratio "${MEDIAN[null1]}" "${MEDIAN[cp1]}")" \
  "$(seconds "${MEDIAN[null1]}") / $(seconds "${MEDIAN[cp1]}"), the text alone"
printf '%-40s %8s  %s\n' "equal radii (cylinders) / cp" "$(ratio "${MEDIAN[equal1]}" "${MEDIAN[cpequal1]}")" \
  "$(seconds "${MEDIAN[equal1]}") / $(seconds "${MEDIAN[cpequal1]}")"
if [ -n "$RENDER_RATIO" ]; then
  printf '%-40s %8s  %s\n' "render sphere_sweep / zerb scene" "$RENDER_RATIO" \
    "$(seconds "${MEDIAN[render_sweep]}") / $(seconds "${MEDIAN[render_zerb]}")"
fi

if [ "$SMOKE" = 1 ]; then exit 0; fi
[ "$MISSED" = 0 ] || exit 3
