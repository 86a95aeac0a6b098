#!/usr/bin/env bash
# Runs two zerb binaries over the same random dot files and option sets and reports
# every case where the scene file, the console text or the exit code differ.
#
#   bench/compare_binaries.sh OLD NEW [CASES] [SEED]
#
# CASES defaults to 3000. Each case is one random dot file (equal radii, radius 0,
# negative radii, repeated points, blank lines and breaks, comments, tabs, CRLF line
# ends) and one random set of the classic options (every language, precisions 0 to
# 9, and any of /m /c /so /co /c1 /b /bo /bs /s /f /d /sc /n /t /qt, conflicts
# included). Exit code 0 when every case is alike, 1 otherwise; the first few
# differing cases are kept in the work folder it names.
set -u
old=$(realpath "$1") new=$(realpath "$2")
cases=${3:-3000} seed=${4:-1}
work=$(mktemp -d "${TMPDIR:-/tmp}/zerb-compare.XXXXXX")
mkdir -p "$work/a" "$work/b" "$work/diff"

# One random dot file on standard output, from the seed given.
gen_dots() {
  awk -v seed="$1" 'BEGIN {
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
      if (rand() < 0.05) { x = px; y = py; z = pz }
      rad = rand() < 0.6 ? r[int(rand() * 12) + 1] : sprintf("%.3f", rand() * 2);
      sep = rand() < 0.2 ? "\t" : " ";
      printf "%s%s%s%s%s%s%s%s", x, sep, y, sep, z, sep, rad, (i == n - 1 && rand() < 0.3) ? "" : eol;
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

differ=0
for ((i = 0; i < cases; i++)); do
  s=$((seed * 1000003 + i))
  gen_dots "$s" > "$work/a/d.zrb"
  cp "$work/a/d.zrb" "$work/b/d.zrb"
  mapfile -t args < <(gen_args "$s")
  rm -f "$work/a/s.pov" "$work/b/s.pov"
  (cd "$work/a" && "$old" "${args[@]}" -i d.zrb -o s.pov > out 2>err; echo $? > rc)
  (cd "$work/b" && "$new" "${args[@]}" -i d.zrb -o s.pov > out 2>err; echo $? > rc)
  same=1
  for f in out err rc s.pov; do
    if [[ -e "$work/a/$f" || -e "$work/b/$f" ]]; then
      cmp -s "$work/a/$f" "$work/b/$f" || same=0
    fi
  done
  if ((!same)); then
    differ=$((differ + 1))
    if ((differ <= 5)); then
      mkdir -p "$work/diff/$i"
      cp -r "$work/a" "$work/diff/$i/old"
      cp -r "$work/b" "$work/diff/$i/new"
      printf '%s\n' "${args[@]}" > "$work/diff/$i/args"
    fi
  fi
done
echo "$cases cases, $differ differing (work folder $work)"
((differ == 0)) && rm -rf "$work"
((differ == 0))
