#!/usr/bin/env bash
# The trace benchmark on tiny helices: it must build, convert and render without a
# warning from POV-Ray; timings on a shared CI machine are not judged.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v povray >/dev/null 2>&1; then
  echo "povray is not installed: the trace benchmark was not run"
  exit 0
fi
bench/trace_targets.sh --smoke --build build-bench-smoke
