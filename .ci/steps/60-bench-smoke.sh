#!/usr/bin/env bash
# The benchmark script on small inputs: it must build and run, and the number writer
# must give the reference text; timings on a shared CI machine are not judged.
set -euo pipefail
cd "$(dirname "$0")/../.."
bench/run_targets.sh --smoke --build build-bench-smoke
