#!/usr/bin/env bash
# Renders the README's pictures: doc/spiral.png and doc/colors.png from zerb's own
# standalone scenes of examples/spiral.zrb and examples/colors.zrb, and, where
# Blender is installed, doc/blender.png from the GLB of examples/colors.zrb.
# Usage: doc/render-example.sh [path/to/zerb]
set -euo pipefail
cd "$(dirname "$0")/.."
zerb=$(realpath "${1:-build/zerb}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$zerb" /qt --standalone -i examples/spiral.zrb -o "$work/spiral.pov"
(cd "$work" && povray +Ispiral.pov +W480 +H360 +A -D 2>povray.log) ||
  { cat "$work/povray.log"; exit 1; }
cp "$work/spiral.png" doc/spiral.png
echo "wrote doc/spiral.png"

"$zerb" /qt --standalone --pov37 --color rgb /m -i examples/colors.zrb -o "$work/colors.pov"
(cd "$work" && povray +Icolors.pov +W480 +H360 +A -D 2>povray.log) ||
  { cat "$work/povray.log"; exit 1; }
cp "$work/colors.png" doc/colors.png
echo "wrote doc/colors.png"

if command -v blender >/dev/null 2>&1; then
  "$zerb" /qt --glb --color rgb /m -i examples/colors.zrb -o "$work/colors.glb"
  ZERB_BLENDER_SAMPLES=128 blender -b --factory-startup --python tests/blender_import.py -- \
    "$work/colors.glb" --render "$work/blender.png" >"$work/blender.log" 2>&1 ||
    { cat "$work/blender.log"; exit 1; }
  cp "$work/blender.png" doc/blender.png
  echo "wrote doc/blender.png"
fi
