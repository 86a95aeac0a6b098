#!/usr/bin/env bash
# Times zerb's --solid against what a Blender user does without it, side by side in one
# run on a random walk: (a) zerb --stl --solid --voxel V; (b) zerb's plain --stl, then
# Blender in the background importing it, a Remesh modifier in voxel mode at the same
# voxel V, applied, and the result exported as STL, the whole Blender run timed. Then
# a million-dot walk at the default voxel, its time and peak memory.
#
#   bench/solid_vs_remesh.sh [--dots N] [--voxel V] [--big N] [--repeat R] [--build DIR]
#                            [--cpus LIST] [--smoke]
#
# --dots N    the walk of the side-by-side runs (default 20000)
# --voxel V   their voxel (default 0.25, zerb's own choice for the walk's radius 1)
# --big N     the walk run at the default voxel (default 1000000; 0: none)
# --repeat R  timed runs of each, the median counts (default 3)
# --cpus LIST the cores both run on (default 7-14)
# --smoke     2,000 dots at voxel 0.5, no big walk, one run; bounds not judged
# Exit code: 0 all ran and met the bounds, 1 something failed to run, 3 a bound was
# missed.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-bench"
DOTS=20000
VOXEL=0.25
BIG=1000000
REPEAT=3
CPUS=7-14
while [ $# -gt 0 ]; do
  case "$1" in
    --dots) DOTS="$2"; shift 2 ;;
    --voxel) VOXEL="$2"; shift 2 ;;
    --big) BIG="$2"; shift 2 ;;
    --repeat) REPEAT="$2"; shift 2 ;;
    --build) BUILD="$2"; shift 2 ;;
    --cpus) CPUS="$2"; shift 2 ;;
    --smoke) DOTS=2000; VOXEL=0.5; BIG=0; REPEAT=1; TIMED_NOT_JUDGED=1; shift ;;
    *) echo "unknown argument: $1" >&2; exit 1 ;;
  esac
done

BLENDER=$(command -v blender || true)
[ -n "$BLENDER" ] || { echo "blender is not installed (apt-get install blender)" >&2; exit 1; }
TIME=/usr/bin/time
[ -x "$TIME" ] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

case "$BUILD" in /*) ;; *) BUILD="$PWD/$BUILD" ;; esac  # the runs happen elsewhere
echo "== building Release in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZERB_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j4 --target zerb gen_dots >/dev/null
ZERB="$BUILD/zerb"
GEN="$BUILD/bench/gen_dots"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/zerb-solid-bench.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"

echo "0 0 0 1" >one.zrb
"$ZERB" /qt --solid --stl -i one.zrb -o one.stl 2>/dev/null ||
  { echo "$ZERB was built without OpenVDB (apt-get install libopenvdb-dev libboost-iostreams-dev)" >&2; exit 1; }

cat >remesh.py <<'EOF'
# Blender, run in the background: the STL in, voxel remesh, the STL out.
import sys
import bpy

stl_in, voxel, stl_out = sys.argv[sys.argv.index("--") + 1:]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_mesh.stl(filepath=stl_in)
obj = bpy.context.selected_objects[0]
bpy.context.view_layer.objects.active = obj
remesh = obj.modifiers.new("remesh", "REMESH")
remesh.mode = "VOXEL"
remesh.voxel_size = float(voxel)
remesh.adaptivity = 0.0
bpy.ops.object.modifier_apply(modifier=remesh.name)
bpy.ops.export_mesh.stl(filepath=stl_out)
print("TRIANGLES", sum(len(p.vertices) - 2 for p in obj.data.polygons), flush=True)
EOF

"$GEN" "$DOTS" >walk.zrb
# Blender with its own folder first on PATH, so that it finds the system's Python.
BLENDER_PATH="$(dirname "$(readlink -f "$BLENDER")"):$PATH"

# Seconds of wall time of one run of each way.
run_once() {
  local start end
  case "$1" in
    solid)
      start=$(date +%s%N)
      taskset -c "$CPUS" "$ZERB" /qt --stl --solid --voxel "$VOXEL" -i walk.zrb -o solid.stl 2>solid.err
      end=$(date +%s%N) ;;
    remesh)
      start=$(date +%s%N)
      taskset -c "$CPUS" "$ZERB" /qt --stl -i walk.zrb -o plain.stl
      PATH="$BLENDER_PATH" taskset -c "$CPUS" "$BLENDER" -b --factory-startup \
        --python remesh.py -- plain.stl "$VOXEL" remeshed.stl >remesh.out 2>&1
      end=$(date +%s%N) ;;
  esac
  awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e9 }'
}

echo "== $DOTS-dot walk at --voxel $VOXEL, cores $CPUS, median of $REPEAT"
race "$REPEAT" run_once solid remesh
solid_triangles=$(sed -n 's/.*, \([0-9]*\) triangles$/\1/p' solid.err | tail -1)
remesh_triangles=$(sed -n 's/^TRIANGLES //p' remesh.out)
[ -n "$remesh_triangles" ] || { echo "Blender's remesh failed:" >&2; cat remesh.out >&2; exit 1; }
echo "zerb --solid:          ${MEDIAN[solid]} s, $solid_triangles triangles"
echo "plain STL + Remesh:    ${MEDIAN[remesh]} s, $remesh_triangles triangles"
report "remesh time / solid time" "$(ratio "${MEDIAN[remesh]}" "${MEDIAN[solid]}")" t">=" 5 \
  "(${MEDIAN[remesh]} s against ${MEDIAN[solid]} s)"

if [ "$BIG" -gt 0 ]; then
  echo "== $BIG-dot walk at the default voxel"
  "$GEN" "$BIG" >big.zrb
  status=0
  taskset -c "$CPUS" "$TIME" -v "$ZERB" /qt --stl --solid -i big.zrb -o big.stl 2>big.err || status=$?
  grep -v '^	' big.err | grep -v '^Command' || true
  peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' big.err)
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' big.err)
  echo "exit status $status, wall $wall, peak $((peak_kb / 1024)) MB"
  report "million-dot walk exit status" "$status" "<=" 0 ""
  report "million-dot walk peak MB" "$((peak_kb / 1024))" "<" 2048 "at voxel $(sed -n "s/.*voxel size \([0-9.e+-]*\),.*/\1/p" big.err)"
fi

[ "$MISSED" = 0 ] || exit 3
