#!/usr/bin/env bash
# Renders doc/solid.png for doc/languages.md: the --solid STL of examples/helix.zrb and
# of examples/neuron.swc (at --voxel 0.125), side by side as plastic prints in Blender (doc/render-solid.py).
# Usage: doc/render-solid.sh [path/to/zerb]
set -euo pipefail
cd "$(dirname "$0")/.."
zerb=$(realpath "${1:-build/zerb}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$zerb" /qt --stl --solid -i examples/helix.zrb -o "$work/helix.stl"
"$zerb" /qt --stl --solid --swc --voxel 0.125 -i examples/neuron.swc -o "$work/neuron.stl"
# Its own folder first on PATH: the system's Python, not a virtualenv's.
blender=$(readlink -f "$(command -v blender)")
PATH="$(dirname "$blender"):$PATH" "$blender" -b --factory-startup --python doc/render-solid.py -- \
  "$work/helix.stl" "$work/neuron.stl" "$work/solid.png" >"$work/blender.log" 2>&1 ||
  { cat "$work/blender.log"; exit 1; }
cp "$work/solid.png" doc/solid.png
echo "wrote doc/solid.png"
