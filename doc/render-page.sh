#!/usr/bin/env bash
# Takes the README's picture of the web page, doc/page.png: examples/neuron.swc as
# --html --color type, its first frame in headless Chromium. Needs node, Debian's
# chromium and puppeteer-core in ~/.cache/zerb/node_modules (.ci/run installs them).
# Usage: doc/render-page.sh [path/to/zerb]
set -euo pipefail
cd "$(dirname "$0")/.."
zerb=$(realpath "${1:-build/zerb}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
modules="${ZERB_NODE_MODULES:-$HOME/.cache/zerb/node_modules}"
"$zerb" /qt --html --color type -i examples/neuron.swc -o "$work/neuron.html"
node doc/render-page.js "$modules" "${ZERB_CHROMIUM:-$(command -v chromium)}" \
  "$work/neuron.html" doc/page.png 720 480
echo "wrote doc/page.png"
