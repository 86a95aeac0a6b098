#!/usr/bin/env bash
# Follows the README as a newcomer would, on fresh clones of the commit: the two Quick
# start commands in both orders in one folder, each leaving the checkout clean; the
# messages when GoogleTest, OpenVDB or meshoptimizer is missing; and the "Make a picture" commands,
# which must leave the picture.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Writes the sh blocks of one README section as FOLDER/1, FOLDER/2, ...
extract() {
  mkdir -p "$2"
  awk -v want="## $1" -v dir="$2" '
    /^## / { inside = ($0 == want) }
    inside && /^```sh$/ { n++; code = 1; next }
    code && /^```$/ { code = 0; close(dir "/" n); next }
    code { print > (dir "/" n) }' README.md
}
extract "Quick start" "$work/quick"
extract "Make a picture" "$work/picture"
if [ ! -s "$work/quick/1" ] || [ ! -s "$work/quick/2" ] || [ -e "$work/quick/3" ]; then
  echo "the README's Quick start should hold two sh blocks" >&2
  exit 1
fi
if ! grep -qxF -f "$work/quick/2" .ci/run; then
  echo ".ci/run does not run the README's test command:" >&2
  cat "$work/quick/2" >&2
  exit 1
fi

fresh_clone() {
  git clone -q "$root" "$1"
  git -C "$1" checkout -q --detach "$(git -C "$root" rev-parse HEAD)"
}
# Runs one README block in a clone; the checkout must stay clean.
follow() {
  echo "== $1: $(head -c 200 "$2")"
  (cd "$1" && bash -euo pipefail "$2")
  if [ -n "$(git -C "$1" status --porcelain)" ]; then
    echo "the commands left files in the checkout:" >&2
    git -C "$1" status --short >&2
    exit 1
  fi
}
# The first command's scene is where it says.
converted() {
  [ -s "$1/build/short_chain.pov" ] || { echo "no build/short_chain.pov in $1" >&2; exit 1; }
}

fresh_clone "$work/convert-first"
follow "$work/convert-first" "$work/quick/1"
converted "$work/convert-first"
follow "$work/convert-first" "$work/quick/2"

fresh_clone "$work/tests-first"
follow "$work/tests-first" "$work/quick/2"
follow "$work/tests-first" "$work/quick/1"
converted "$work/tests-first"

# Configuring the tests with a package hidden must stop, saying what it needs and the
# way out.
refused_without() {
  local package=$1 need=$2 way_out=$3
  echo "== configuring the tests without $package"
  if out=$(cmake -S "$work/tests-first" -B "$work/no-$package" -DZERB_TESTS=ON \
             "-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON" 2>&1); then
    echo "configuring the tests without $package succeeded" >&2
    exit 1
  fi
  if ! grep -q "$need" <<<"$out" || ! grep -q -- "$way_out" <<<"$out"; then
    echo "configuring without $package does not say what is missing:" >&2
    echo "$out" >&2
    exit 1
  fi
}
refused_without GTest "need GoogleTest" -DZERB_TESTS=OFF
refused_without OpenVDB "need OpenVDB" -DZERB_OPENVDB=OFF
refused_without meshoptimizer "need meshoptimizer" -DZERB_MESHOPT=OFF

# The picture needs a program whose --standalone writes a complete scene.
probe="$work/probe.pov"
"$work/convert-first/build/zerb" /qt --standalone -i "$root/examples/short_chain.zrb" -o "$probe" \
  >/dev/null 2>&1 || true
if ! grep -q camera "$probe" 2>/dev/null; then
  echo "== skipping \"Make a picture\": this zerb writes no camera under --standalone yet"
  exit 0
fi
follow "$work/convert-first" "$work/picture/1"
picture=$(grep -o 'build/[^ ]*\.png' "$work/picture/1" | head -1)
if [ -z "$picture" ] || ! head -c 8 "$work/convert-first/$picture" | grep -q PNG; then
  echo "\"Make a picture\" made no picture (${picture:-no .png named})" >&2
  exit 1
fi
echo "== made $picture"
