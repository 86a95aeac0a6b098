#!/usr/bin/env bash
# Renders the pictures of the README and doc/rendering.md from zerb's own standalone
# scenes: doc/spiral.png, doc/colors.png and doc/neuron.png, doc/view-NAME.png,
# examples/spiral.zrb seen from each --view, and the pictures for print,
# doc/neuron-key.png and doc/helix-bar.png; where Blender is installed,
# doc/blender.png from the GLB of examples/colors.zrb.
# Usage: doc/render-example.sh [path/to/zerb]
set -euo pipefail
cd "$(dirname "$0")/.."
zerb=$(realpath "${1:-build/zerb}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# render NAME SIZE ZERB-OPTIONS...: converts, renders at SIZE (WxH) and keeps doc/NAME.png.
render() {
  local name=$1 size=$2
  shift 2
  "$zerb" /qt --standalone "$@" -o "$work/$name.pov"
  (cd "$work" && povray "+I$name.pov" "+W${size%x*}" "+H${size#*x}" +A -D 2>povray.log) ||
    { cat "$work/povray.log"; exit 1; }
  cp "$work/$name.png" "doc/$name.png"
  echo "wrote doc/$name.png"
}

render spiral 480x360 --pov37 -i examples/spiral.zrb
render colors 480x360 --pov37 --color rgb /m -i examples/colors.zrb
render neuron 480x480 --pov37 --swc --color type -i examples/neuron.swc
for view in front back left right top bottom iso; do
  render "view-$view" 240x180 --pov37 --view "$view" -i examples/spiral.zrb
done
# For print: on white, the tree with the key of its types, and the helix coloured by
# its height (its y as the fifth value) with its colour bar and a scale bar.
render neuron-key 480x480 --pov37 --swc --color type --legend --background white \
  -i examples/neuron.swc
awk '!/^;/ && NF >= 4 { print $1, $2, $3, $4, $2 }' examples/helix.zrb >"$work/helix-values.zrb"
render helix-bar 480x360 --pov37 --color value --legend --scale-bar 1 --background white \
  -i "$work/helix-values.zrb"

if command -v blender >/dev/null 2>&1; then
  "$zerb" /qt --glb --color rgb /m -i examples/colors.zrb -o "$work/colors.glb"
  # Its own folder first on PATH: the system's Python, not a virtualenv's, for numpy.
  blender=$(readlink -f "$(command -v blender)")
  PATH="$(dirname "$blender"):$PATH" ZERB_BLENDER_SAMPLES=128 "$blender" -b --factory-startup --python tests/blender_import.py -- \
    "$work/colors.glb" --render "$work/blender.png" >"$work/blender.log" 2>&1 ||
    { cat "$work/blender.log"; exit 1; }
  cp "$work/blender.png" doc/blender.png
  echo "wrote doc/blender.png"
fi
