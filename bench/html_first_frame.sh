#!/usr/bin/env bash
# Times the first frame of --html pages in headless Chromium's software GL (ANGLE on
# SwiftShader): a wandering chain of 100,000 dots at --sides 12 must draw within 15 s.
# Also gives the page's size against the plain GLB's, which must be a third at most
# (the page holds the compressed GLB: a build without meshoptimizer misses it).
#
#   bench/html_first_frame.sh [--dots N] [--sides S] [--repeat R] [--build DIR]
#                             [--cpus LIST] [--smoke]
#
# --dots N    the chain (default 100000)
# --sides S   its rings' vertices (default 12)
# --repeat R  page loads, the median counts (default 3)
# --cpus LIST the cores the browser runs on (default 7-14)
# --smoke     2,000 dots, one load; the bound not judged
# Needs node, Debian's chromium and puppeteer-core in ~/.cache/zerb/node_modules (or
# ZERB_NODE_MODULES), as .ci/run installs them. Exit code: 0 all ran and met the
# bound, 1 something failed to run, 3 the bound was missed.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-bench"
DOTS=100000
SIDES=12
REPEAT=3
CPUS=7-14
while [ $# -gt 0 ]; do
  case "$1" in
    --dots) DOTS="$2"; shift 2 ;;
    --sides) SIDES="$2"; shift 2 ;;
    --repeat) REPEAT="$2"; shift 2 ;;
    --build) BUILD="$2"; shift 2 ;;
    --cpus) CPUS="$2"; shift 2 ;;
    --smoke) DOTS=2000; REPEAT=1; TIMED_NOT_JUDGED=1; shift ;;
    *) echo "unknown argument: $1" >&2; exit 1 ;;
  esac
done

MODULES="${ZERB_NODE_MODULES:-$HOME/.cache/zerb/node_modules}"
CHROMIUM="${ZERB_CHROMIUM:-$(command -v chromium || true)}"
command -v node >/dev/null || { echo "node is not installed (apt-get install nodejs)" >&2; exit 1; }
[ -n "$CHROMIUM" ] || { echo "chromium is not installed (apt-get install chromium)" >&2; exit 1; }
[ -d "$MODULES/puppeteer-core" ] ||
  { echo "puppeteer-core is not installed (npm install --prefix ~/.cache/zerb puppeteer-core)" >&2; exit 1; }

case "$BUILD" in /*) ;; *) BUILD="$PWD/$BUILD" ;; esac  # the runs happen elsewhere
echo "== building Release in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZERB_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j4 --target zerb gen_dots >/dev/null
ZERB="$BUILD/zerb"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/zerb-html-bench.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"

"$BUILD/bench/gen_dots" "$DOTS" >chain.zrb
"$ZERB" /qt --html --sides "$SIDES" -i chain.zrb -o chain.html
"$ZERB" /qt --glb --sides "$SIDES" -i chain.zrb -o chain.glb
page=$(stat -c %s chain.html)
glb=$(stat -c %s chain.glb)
echo "== $DOTS dots at --sides $SIDES: page $page bytes, plain GLB $glb bytes"

pages=()
for ((i = 0; i < REPEAT; i++)); do pages+=(chain.html); done
mapfile -t seconds < <(taskset -c "$CPUS" node "$ROOT/bench/html_first_frame.js" "$MODULES" \
  "$CHROMIUM" "${pages[@]}" | awk '{ print $2 }')
[ "${#seconds[@]}" -eq "$REPEAT" ] || { echo "the browser did not show every page" >&2; exit 1; }
[ -z "${BENCH_VERBOSE:-}" ] || echo "    loads: ${seconds[*]}"
report "first frame, seconds (median)" "$(median "${seconds[@]}")" "t<=" 15 "headless, software GL"
report "page / plain GLB" "$(ratio "$page" "$glb")" "<=" 0.33 "base64 of the compressed GLB"
[ "$MISSED" = 0 ] || exit 3
