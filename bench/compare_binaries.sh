#!/usr/bin/env bash
# Runs two zerb binaries over the same random inputs and option sets and reports
# every case where a file written, the console text or the exit code differ.
#
#   bench/compare_binaries.sh [--all] OLD NEW [CASES] [SEED]
#
# CASES defaults to 3000. Each case is one random dot file (equal radii, radius 0,
# negative radii, repeated points, blank lines and breaks, comments, tabs, CRLF line
# ends) and one random set of the classic options (every language, precisions 0 to
# 9, and any of /m /c /so /co /c1 /b /bo /bs /s /f /d /sc /n /t /qt, conflicts
# included).
#
# With --all, a case is instead one of three kinds: such a classic case; a random dot
# file (some lines with colour values) under every format the binaries' --help lists
# and the long options (--standalone, --view, --color rgb/value/chain/type,
# --colormap, --range, --sides, --simplify, --exponents, --min-radius,
# --radius-scale, the output name's ending, conflicts and bad values included) with
# some classic ones; or a small random SWC tree (a three-point soma at times, faults
# at times) under the same. Then every file of the fuzzers' corpora runs once with
# every format and with a few random option sets: fuzz/corpus/scene as a dot file
# and fuzz/corpus/swc as an SWC file (each without the bytes that choose the fuzz
# target's settings), fuzz/corpus/options as the command line itself.
#
# Every run is in a folder of its own, standard input closed; everything in the two
# folders is compared byte for byte. Exit code 0 when every case is alike, 1
# otherwise; the first few differing cases are kept in the work folder it names.
set -u
all=0
if [[ ${1:-} == --all ]]; then
  all=1
  shift
fi
old=$(realpath "$1") new=$(realpath "$2")
cases=${3:-3000} seed=${4:-1}
corpus=$(cd "$(dirname "$0")/../fuzz/corpus" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zerb-compare.XXXXXX")
mkdir -p "$work/diff"

# One random dot file on standard output, from the seed given; with colours=1 some
# lines carry values 5 to 7 (red, green, blue or a value for a map).
gen_dots() {
  awk -v seed="$1" -v colours="${2:-0}" 'BEGIN {
    srand(seed);
    n = int(rand() * 40);
    crlf = rand() < 0.2;
    eol = crlf ? "\r\n" : "\n";
    split("0 1 -1 2.5 .5 -.25 3 10 0.333333333 -7.125 1.0 100", v, " ");
    split("1 1 1 0.5 0 -1 2 0.25 1.0 3 0.0001 5", r, " ");
    px = 0; py = 0; pz = 0;
    for (i = 0; i < n; i++) {
      u = rand();
      if (u < 0.08) { printf "%s", eol; continue; }
      if (u < 0.11) { printf "; a comment%s", eol; continue; }
      if (u < 0.12) { printf "  \t%s", eol; continue; }
      if (rand() < 0.5) {
        x = v[int(rand() * 12) + 1]; y = v[int(rand() * 12) + 1]; z = v[int(rand() * 12) + 1];
      } else {
        x = sprintf("%.4f", px + rand() * 4 - 2); y = sprintf("%.3f", py + rand() * 4 - 2);
        z = sprintf("%.2f", pz + rand() * 4 - 2);
      }
      if (rand() < (colours ? 0.01 : 0.05)) { x = px; y = py; z = pz }
      rad = rand() < 0.6 ? r[int(rand() * 12) + 1] : sprintf("%.3f", rand() * 2);
      sep = rand() < 0.2 ? "\t" : " ";
      extra = "";
      if (colours && rand() < 0.9) {
        k = rand() < 0.8 ? 3 : int(rand() * 3) + 1;
        for (c = 0; c < k; c++) extra = extra sep (rand() < 0.05 ? "1.5" : sprintf("%.2f", rand()));
      }
      printf "%s%s%s%s%s%s%s%s%s", x, sep, y, sep, z, sep, rad, extra,
             (i == n - 1 && rand() < 0.3) ? "" : eol;
      px = x; py = y; pz = z;
    }
  }'
}

# One random option set, one argument a line.
gen_args() {
  awk -v seed="$1" 'BEGIN {
    srand(seed);
    u = rand();
    if (u < 0.3) print "/v"; else if (u < 0.45) print "/pr1"; else if (u < 0.6) print "/pr2";
    else if (u < 0.65) print "/pr";
    if (rand() < 0.6) print "/" int(rand() * 10);
    split("/m /c /so /co /c1 /b /bo /bs /s /d /sc /qt", f, " ");
    for (k = 1; k <= 12; k++) if (rand() < 0.18) print f[k];
    if (rand() < 0.2) { print "/f"; print int(rand() * 40) - 10 }
    if (rand() < 0.15) { print "/n"; print "Thing" }
    if (rand() < 0.15) { print "/t"; print "Gold" }
  }'
}

# One random small SWC tree on standard output: samples in file order, each hung from
# an earlier one, at times a three-point soma first, a second root, a comment, a
# blank line, and rarely a fault (a parent that names no sample, a repeated id).
gen_swc() {
  awk -v seed="$1" 'BEGIN {
    srand(seed);
    n = 1 + int(rand() * 25);
    eol = rand() < 0.1 ? "\r\n" : "\n";
    if (rand() < 0.3) printf "# a random tree%s", eol;
    id = 0;
    if (rand() < 0.25) {
      rs = sprintf("%.2f", 0.5 + rand() * 2);
      printf "1 1 0 0 0 %s -1%s2 1 0 -%s 0 %s 1%s3 1 0 %s 0 %s 1%s", rs, eol, rs, rs, eol, rs, rs, eol;
      X[1] = 0; Y[1] = 0; Z[1] = 0; X[2] = 0; Y[2] = -rs; Z[2] = 0; X[3] = 0; Y[3] = rs; Z[3] = 0;
      id = 3;
    }
    for (i = 0; i < n; i++) {
      if (rand() < 0.04) { printf "%s", eol; continue; }
      ++id;
      if (id == 1 || rand() < 0.04) parent = -1; else parent = 1 + int(rand() * (id - 1));
      if (rand() < 0.003) parent = id + 5;
      type = rand() < 0.8 ? 2 + int(rand() * 3) : int(rand() * 8) - 1;
      px = parent > 0 ? X[parent] : 0; py = parent > 0 ? Y[parent] : 0; pz = parent > 0 ? Z[parent] : 0;
      X[id] = sprintf("%.3f", px + rand() * 4 - 2); Y[id] = sprintf("%.3f", py + rand() * 4 - 2);
      Z[id] = sprintf("%.2f", pz + rand() * 4 - 2);
      if (rand() < 0.04) { X[id] = px; Y[id] = py; Z[id] = pz }
      rad = rand() < 0.1 ? "0" : sprintf("%.3f", 0.1 + rand() * 1.5);
      shown = rand() < 0.003 ? id - 1 : id;
      printf "%d %d %s %s %s %s %d%s", shown, type, X[id], Y[id], Z[id], rad, parent, eol;
    }
  }'
}

# One random option set of the long options, one argument a line: a format from
# FORMATS (its long options, blank-separated), for an input of KIND dots or swc.
gen_long_args() {
  awk -v seed="$1" -v formats="$2" -v kind="$3" 'BEGIN {
    srand(seed);
    nf = split(formats, fm, " ");
    split("/v /pr1 /pr2", classic, " ");
    # What the format takes, so that most cases run and some conflict.
    mesh = 0; povray = 1; colour = 1;
    pick = int(rand() * (nf + 4));
    if (pick < nf) {
      print "--" fm[pick + 1];
      mesh = fm[pick + 1] != "pov37"; povray = !mesh; colour = fm[pick + 1] != "stl";
    } else if (pick < nf + 3) { print classic[pick - nf + 1]; povray = 0; colour = 0 }
    if (rand() < 0.04) print "--" fm[int(rand() * nf) + 1];
    if (rand() < (povray ? 0.4 : 0.03)) {
      print "--standalone";
      if (rand() < 0.5) {
        split("front back left right top bottom iso sideways", views, " ");
        print "--view"; print views[int(rand() * (rand() < 0.95 ? 7 : 8)) + 1];
      }
    } else if (rand() < 0.02) { print "--view=top" }
    if (rand() < (colour ? 0.45 : 0.03)) {
      u = rand();
      if (kind == "swc") mode = u < 0.45 ? "type" : u < 0.9 ? "chain" : u < 0.95 ? "rgb" : "value";
      else mode = u < 0.35 ? "rgb" : u < 0.7 ? "value" : u < 0.97 ? "chain" : "type";
      if (rand() < 0.5) print "--color=" mode; else { print "--color"; print mode }
      if (mode == "value" && rand() < 0.4) {
        split("viridis magma plasma cividis turbo gray", maps, " ");
        print "--colormap"; print maps[int(rand() * 6) + 1];
      }
      if (mode == "value" && rand() < 0.3) { print "--range"; print rand() < 0.9 ? "0.2:0.8" : "1:0" }
    }
    if (rand() < (mesh ? 0.5 : 0.05)) {
      u = rand();
      print "--sides"; print u < 0.03 ? "2" : u < 0.06 ? "257" : 3 + int(rand() * 40);
    }
    if (rand() < 0.2) {
      split("0.05 0.3 1% 10% 2e-3 0", tols, " ");
      print "--simplify"; print tols[int(rand() * (rand() < 0.95 ? 5 : 6)) + 1];
    }
    if (kind == "swc" && rand() < 0.5) print "--swc";
    if (rand() < 0.1) print "--exponents";
    if (rand() < 0.1) { print "--min-radius"; print rand() < 0.5 ? "0.2" : "0.6" }
    if (rand() < 0.1) { print "--radius-scale"; print rand() < 0.5 ? "0.5" : "2" }
    if (rand() < 0.5) print "/" int(rand() * 10);
    split("/m /c /so /co /c1 /b /bo /bs /s /d /sc /qt", f, " ");
    for (k = 1; k <= 12; k++) if (rand() < 0.1) print f[k];
    if (rand() < 0.1) { print "/n"; print "Thing" }
    if (rand() < 0.1) { print "/t"; print "Gold" }
    split("s.out s.pov s.ply s.glb s.obj s.stl -", outs, " ");
    print "-o"; print outs[int(rand() * 7) + 1];
  }'
}

# The formats both binaries' --help lists: the long options before --standalone.
help_formats() {
  "$1" --help 2>/dev/null | awk '/^Long options:/ { on = 1; next }
    on && /^--standalone/ { exit }
    on && /^--[a-z0-9]+ / { sub(/^--/, ""); print $1 }'
}
formats=$(comm -12 <(help_formats "$old" | sort) <(help_formats "$new" | sort) | sort | tr '\n' ' ')
formats=${formats% }

# Runs both binaries with the arguments given in folders a/run and b/run, which
# hold the same inputs (made in a/run by the caller), and compares the folders.
# Counts the case under the kind named first.
declare -A seen differ
differing=0
run_pair() {
  local kind=$1 label=$2
  shift 2
  rm -rf "$work/b"
  cp -r "$work/a" "$work/b"
  (cd "$work/a/run" && timeout 120 "$old" "$@" > ../out 2> ../err < /dev/null; echo $? > ../rc)
  (cd "$work/b/run" && timeout 120 "$new" "$@" > ../out 2> ../err < /dev/null; echo $? > ../rc)
  seen[$kind]=$((${seen[$kind]:-0} + 1))
  if ! diff -r -q "$work/a" "$work/b" > /dev/null; then
    differ[$kind]=$((${differ[$kind]:-0} + 1))
    differing=$((differing + 1))
    if ((differing <= 5)); then
      local keep="$work/diff/$kind-$label"
      mkdir -p "$keep"
      cp -r "$work/a" "$keep/old"
      cp -r "$work/b" "$keep/new"
      printf '%s\n' "$@" > "$keep/args"
    fi
  fi
}

# A fresh a/run for the next case.
fresh() {
  rm -rf "$work/a"
  mkdir -p "$work/a/run"
}

for ((i = 0; i < cases; i++)); do
  s=$((seed * 1000003 + i))
  fresh
  u=$((all ? s % 20 : 0))
  if ((u < 7)); then
    gen_dots "$s" > "$work/a/run/d.zrb"
    mapfile -t args < <(gen_args "$s")
    run_pair classic "$i" "${args[@]}" -i d.zrb -o s.pov
  elif ((u < 15)); then
    gen_dots "$s" 1 > "$work/a/run/d.zrb"
    mapfile -t args < <(gen_long_args "$s" "$formats" dots)
    run_pair long "$i" "${args[@]}" -i d.zrb
  else
    gen_swc "$s" > "$work/a/run/t.swc"
    mapfile -t args < <(gen_long_args "$s" "$formats" swc)
    run_pair swc "$i" "${args[@]}" -i t.swc
  fi
done

if ((all)); then
  # Every format alone, then random option sets, over each corpus file.
  read -r -a every <<< "$formats"
  sets=("" "/v" "/pr1" "/pr2")
  for f in "${every[@]}"; do sets+=("--$f"); done
  n=0
  for kind in scene swc; do
    for file in "$corpus/$kind"/*; do
      name=$(basename "$file")
      input=d.zrb skip=3
      [[ $kind == swc ]] && input=t.swc skip=2
      for ((k = 0; k < ${#sets[@]} + 6; k++)); do
        fresh
        tail -c +"$skip" "$file" > "$work/a/run/$input"
        if ((k < ${#sets[@]})); then
          read -r -a args <<< "${sets[k]}"
          [[ $kind == swc ]] && args+=(--swc)
          args+=(-o s.out)
        else
          mapfile -t args < <(gen_long_args "$((seed * 7919 + n))" "$formats" \
                                "$([[ $kind == swc ]] && echo swc || echo dots)")
        fi
        n=$((n + 1))
        run_pair "corpus-$kind" "$name-$k" "${args[@]}" -i "$input"
      done
    done
  done
  # The options corpus is the command line itself, beside a dot file under the
  # names its entries read.
  for file in "$corpus/options"/*; do
    fresh
    for input in d.zrb dots.zrb dots.txt input.dat; do
      gen_dots 7 > "$work/a/run/$input"
    done
    mapfile -d '' -t args < "$file"
    run_pair corpus-options "$(basename "$file")" "${args[@]}"
  done
fi

report=""
for kind in classic long swc corpus-scene corpus-swc corpus-options; do
  [[ -n ${seen[$kind]:-} ]] && report+=" $kind ${seen[$kind]}/${differ[$kind]:-0}"
done
total=0
for kind in "${!seen[@]}"; do total=$((total + seen[$kind])); done
echo "$total cases, $differing differing (work folder $work)"
((all)) && echo "formats: $formats; cases/differing by kind:$report"
((differing == 0)) && rm -rf "$work"
((differing == 0))
