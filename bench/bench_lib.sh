# Shared by the benchmark scripts: figures against their bounds, and commands timed
# by turns. Sourced; the caller sets REPEAT-like counts and, for a smoke run,
# TIMED_NOT_JUDGED=1.

MISSED=0
TIMED_NOT_JUDGED=${TIMED_NOT_JUDGED:-0}

# report NAME VALUE OP BOUND DETAILS: one figure with its bound, PASS or FAIL. An OP
# prefixed with t (t<=, t>=) marks a timed figure, shown but not judged when
# TIMED_NOT_JUDGED is 1.
report() {
  local op=${3#t} verdict
  verdict=$(awk -v v="$2" -v op="$op" -v b="$4" \
    'BEGIN { ok = (op == "<=") ? (v <= b) : (op == "<") ? (v < b) : (v >= b); print ok ? "PASS" : "FAIL" }')
  if [ "$TIMED_NOT_JUDGED" = 1 ] && [ "$op" != "$3" ]; then
    verdict="not judged"
  elif [ "$verdict" = FAIL ]; then
    MISSED=1
  fi
  printf '%-40s %8s  (bound %s %s)  %s  %s\n' "$1" "$2" "$op" "$4" "$verdict" "$5"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# race REPEAT FUNC NAME...: calls FUNC NAME REPEAT times for each NAME, the names taking
# turns in the given order and in reverse order by turns, so that a slow moment of the
# machine hits them alike and each gets rounds after another neighbour. MEDIAN[NAME]
# is the median of what FUNC printed: on a shared machine the fastest run is luck as
# much as speed. With BENCH_VERBOSE set, every run is shown.
declare -A MEDIAN
race() {
  local round i name repeat=$1 func=$2 value
  shift 2
  local names=("$@")
  declare -A runs
  for ((round = 0; round < repeat; round++)); do
    for ((i = 0; i < ${#names[@]}; i++)); do
      if ((round % 2 == 0)); then name=${names[$i]}; else name=${names[$((${#names[@]} - 1 - i))]}; fi
      value=$("$func" "$name")
      [ -z "${BENCH_VERBOSE:-}" ] || echo "    $name $value"
      runs[$name]+=" $value"
    done
  done
  for name in "${names[@]}"; do
    # shellcheck disable=SC2086 # the runs are a list of numbers
    MEDIAN[$name]=$(median ${runs[$name]})
  done
}
