#!/usr/bin/env bash
# Times POV-Ray 3.7 on one thread rendering the standalone --pov37 scenes that two zerb
# binaries write for the same 10,000-dot helix, in turns in one run, and reports the
# new scene's time against the old one's.
#
#   bench/standalone_render.sh OLD NEW [--size WxH] [--repeat R] [--gen PATH]
#                                      [--equal-framing [--ppm-diff PATH]]
#
# The size defaults to 640x480 (with +A), R to 5; PATH is bench/gen_dots as built by
# `cmake --build build --target gen_dots` (default build/bench/gen_dots).
#
# POV-Ray's time grows with the pixels the object covers, so a scene that frames the
# object tighter costs more for that alone. --equal-framing also renders the old scene
# with the new scene's camera (and the declarations before it) in place of its own, and
# reports the new time against that one beside the plain ratio: what the new lights and
# material cost at equal framing. The exit code stays the plain ratio's. With it the pictures
# are then written as PPM; ppm_diff (default beside gen_dots) counts the pixels each
# covers, and POV-Ray's own counts of the last render of each are shown.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
old=$(realpath "$1") new=$(realpath "$2")
shift 2
SIZE=640x480 REPEAT=5 GEN=$ROOT/build/bench/gen_dots EQUAL_FRAMING=0 PPM_DIFF=
while [ $# -gt 0 ]; do
  case $1 in
    --size) SIZE=$2; shift 2 ;;
    --repeat) REPEAT=$2; shift 2 ;;
    --gen) GEN=$2; shift 2 ;;
    --equal-framing) EQUAL_FRAMING=1; shift ;;
    --ppm-diff) PPM_DIFF=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
PPM_DIFF=${PPM_DIFF:-$(dirname "$GEN")/ppm_diff}
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/zerb-render.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$GEN" 10000 --helix > "$work/helix.zrb"
"$old" /qt --standalone --pov37 -i "$work/helix.zrb" -o "$work/old.pov"
"$new" /qt --standalone --pov37 -i "$work/helix.zrb" -o "$work/new.pov"

# The old scene with the new one's camera: in the tail (from the "// The picture:"
# line on), the new scene's declarations and comments and its top-level camera block
# take the place of the old camera block; the old lights, background and object stay.
swap_camera() {
  awk '
    FNR == 1 { file++; tail = 0; depth = 0; block = 0 }
    /^\/\/ The picture:/ { tail = 1; if (file == 2) print; next }
    # Lines from the first top-level "camera {" to the brace that closes it.
    function in_camera() {
      if (!block && depth == 0 && /^camera[ \t]*\{/) block = 1
      if (!block) return 0
      depth += gsub(/\{/, "{") - gsub(/\}/, "}")
      if (depth == 0) block = 0
      return 1
    }
    file == 1 {
      if (!tail) next
      if (in_camera() || /^#declare / || /^\/\//) camera = camera $0 "\n"
      next
    }
    tail && !swapped && in_camera() {
      if (block == 0) { printf "%s", camera; swapped = 1 }
      next
    }
    { print }
    END { if (!swapped || camera !~ /(^|\n)camera/) exit 1 }
  ' "$1" "$2"
}
names=(old new)
format=png
if [ "$EQUAL_FRAMING" = 1 ]; then
  swap_camera "$work/new.pov" "$work/old.pov" > "$work/old_new_camera.pov" || {
    echo "no camera to swap in the tails of the two scenes" >&2
    exit 1
  }
  names+=(old_new_camera)
  format=ppm
fi

# Wall time in nanoseconds of one render of NAME.pov.
# shellcheck disable=SC2317 # called by race
render() {
  local t0 t1 out=()
  [ "$format" = png ] || out=(+FP)
  t0=$(date +%s%N)
  (cd "$work" && povray "+I$1.pov" "+O$1.$format" "${out[@]}" "+W${SIZE%x*}" "+H${SIZE#*x}" +A +WT1 -D \
    >"$1.log" 2>&1) || { cat "$work/$1.log" >&2; exit 1; }
  t1=$(date +%s%N)
  echo $((t1 - t0))
}
race "$REPEAT" render "${names[@]}"
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f s", ns / 1e9 }'; }
report "render new / old, $SIZE +A, one thread" "$(ratio "${MEDIAN[new]}" "${MEDIAN[old]}")" \
  t'<=' 1.3 "$(seconds "${MEDIAN[new]}") / $(seconds "${MEDIAN[old]}")"
[ "$EQUAL_FRAMING" = 1 ] || exit "$MISSED"

# Judged against the same bound, but only the plain ratio decides the exit code.
plain_missed=$MISSED
report "render new / old with the new camera" \
  "$(ratio "${MEDIAN[new]}" "${MEDIAN[old_new_camera]}")" t'<=' 1.3 \
  "$(seconds "${MEDIAN[new]}") / $(seconds "${MEDIAN[old_new_camera]}")"
MISSED=$plain_missed

# Covered pixels: those that differ from a picture of the scene's background alone.
covered() {
  {
    echo '#version 3.7;'
    grep -E '^(global_settings|background) ' "$work/$1.pov"
    echo 'camera { location -z look_at 0 }'
  } > "$work/$1_blank.pov"
  (cd "$work" && povray "+I$1_blank.pov" "+O$1_blank.ppm" +FP "+W${SIZE%x*}" "+H${SIZE#*x}" \
    +A +WT1 -D >"$1_blank.log" 2>&1) || { cat "$work/$1_blank.log" >&2; exit 1; }
  "$PPM_DIFF" "$work/$1.ppm" "$work/$1_blank.ppm" | awk '{ print $1 " of " $2 }'
}
# POV-Ray's counts from the last render of NAME: antialiasing samples, rays,
# intersection tests, shadow rays and trace time.
statistics() {
  awk '
    /^Pixels:/ { samples = $4 } /^Rays:/ { rays = $2 }
    /^Bounding Box / { box = $3 } /^Sphere / { sphere = $2 } /^Cone\/Cylinder / { cone = $2 }
    /^Shadow Ray Tests:/ { shadow = $4 } /Trace Time:/ { trace = $(NF - 1) }
    END {
      sub(/^\(/, "", trace)
      printf "%s samples, %s rays; tests: box %s, sphere %s, cone %s, shadow ray %s; trace %s s",
        samples, rays, box, sphere, cone, shadow, trace
    }
  ' "$work/$1.log"
}
for name in "${names[@]}"; do
  if [ -x "$PPM_DIFF" ]; then pixels=$(covered "$name"); else pixels="not counted (no $PPM_DIFF)"; fi
  printf '  %-15s covered pixels %s; %s\n' "$name" "$pixels" "$(statistics "$name")"
done
exit "$MISSED"
