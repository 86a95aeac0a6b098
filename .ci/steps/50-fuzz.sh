#!/usr/bin/env bash
# Runs each libFuzzer target for a minute from the seed corpus; any finding (a
# crash, a sanitizer report, a failed check, a leak, a timeout) fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! command -v clang++ >/dev/null 2>&1 ||
   ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "== installing clang and its fuzzer runtime"
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq clang libclang-rt-dev >/dev/null ||
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq clang libclang-rt-14-dev >/dev/null
fi

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DZERB_TESTS=OFF
cmake --build build-fuzz -j"$(nproc)" --target fuzz_scene fuzz_options fuzz_swc fuzz_xyz

seconds="${ZERB_FUZZ_SECONDS:-60}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in scene options swc xyz; do
  echo "== fuzz_$target for ${seconds}s"
  # New inputs go to a scratch folder, so the seeds in the repository stay as they are.
  mkdir -p "$work/$target"
  build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build-fuzz/ \
    "$work/$target" "fuzz/corpus/$target"
done
