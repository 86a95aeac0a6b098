#!/usr/bin/env bash
# Renders doc/spiral.png, the picture in the README, from zerb's own standalone
# scene of examples/spiral.zrb. Usage: doc/render-example.sh [path/to/zerb]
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
