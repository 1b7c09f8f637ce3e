#!/usr/bin/env bash
# Runs the sine and cosine transforms' branch tests (TrigBranches in pdett.test_trig_accuracy) side
# by side, one process per branch, and sums up the worst figure of each README row and column (in
# eps log2 n) over all branches, with the bound, bound / worst, and a flag where the bound is less
# than 1.1 x the worst figure.
#   tools/trig-sweep.sh [-j jobs] [-k lengths_per_branch] [-o out_dir] [-b test_program] [-s]
# -k 0 (the default) runs the tests' own lengths (each branch's smallest, and up to 65536 its
# largest); -k K sets VEK_TRIG_SWEEP=K, K lengths per branch spread over its range (the middles of
# K equal stretches of it, so none is a length the tests run by default). The program is built beforehand
# (cmake --build --preset default --target pdett.test_trig_accuracy). Each branch's output, with
# its time (elapsed, user, system seconds) on the last line, goes to out_dir/<branch>.txt; -s only
# sums up an out_dir written before. The tests run the transforms on one thread, or on as many as
# VEK_NUM_THREADS names where it is set (VEK_NUM_THREADS=$(nproc) for the default count).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=4
k=0
out=""
prog=build/default/bin/pdett.test_trig_accuracy
summary_only=0
usage="usage: $0 [-j jobs] [-k lengths_per_branch] [-o out_dir] [-b test_program] [-s]"
while getopts "j:k:o:b:s" opt; do
  case $opt in
    j) jobs=$OPTARG ;;
    k) k=$OPTARG ;;
    o) out=$OPTARG ;;
    b) prog=$OPTARG ;;
    s) summary_only=1 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

# The worst figure per row and column over every branch, from the tests' lines
#   trig-worst row R | column | worst | bound B | where | branch
summarise() {
  printf '\n%-34s %7s %6s %6s  %s\n' "row | column" worst bound ratio where
  cat "$out"/*.txt | awk -F' [|] ' '
    /^trig-worst / {
      row = $1; sub(/^trig-worst /, "", row)
      key = row " | " $2
      bound = $4; sub(/^bound /, "", bound)
      if (!(key in worst) || $3 + 0 > worst[key]) { worst[key] = $3 + 0; where[key] = $5 " (" $6 ")" }
      bounds[key] = bound
    }
    END {
      for (key in worst) {
        ratio = worst[key] > 0 ? (bounds[key] + 0) / worst[key] : 0
        flag = bounds[key] + 0 < 1.1 * worst[key] ? "  <-- bound < 1.1 x worst" : ""
        printf "%-34s %7.1f %6s %6.2f  %s%s\n", key, worst[key], bounds[key], ratio, where[key], flag
      }
    }' | sort
  cat "$out"/*.txt | awk '
    /^time / { cpu += $3 + $4 }
    /Failure$/ { failures++ }
    END { printf "\nCPU time (user + system) over all branches: %.0f s; failed checks: %d\n", cpu, failures }'
  grep -h -A2 'Failure$' "$out"/*.txt | grep -v -e '^--$' -e 'Failure$' | head -n 40 || true
}

if [ "$summary_only" = 1 ]; then
  [ -n "$out" ] || { echo "-s needs -o out_dir" >&2; exit 2; }
  summarise
  exit 0
fi
[ -x "$prog" ] || { echo "no test program at $prog: build it first" >&2; exit 2; }
[ -n "$out" ] || out=$(mktemp -d "${TMPDIR:-/tmp}/trig-sweep.XXXXXX")
mkdir -p "$out"

export VEK_TRIG_REPORT=1
if [ "$k" -gt 0 ]; then export VEK_TRIG_SWEEP=$k; else unset VEK_TRIG_SWEEP; fi

# The branches' tests as the program lists them: the suite's line ends in a dot, each test's line
# is indented and ends in the branch's name ("  EveryShape/3  # GetParam() = <branch>").
mapfile -t tests < <("$prog" --gtest_list_tests --gtest_filter='*TrigBranches*' |
  awk '/^[^ ]/ && /\.$/ { suite = $1 } /^  / { print suite $1 " " $NF }')
[ ${#tests[@]} -gt 0 ] || { echo "no TrigBranches tests listed by $prog" >&2; exit 2; }
if [ "$k" -gt 0 ]; then per="$k"; else per="the tests' own"; fi
echo "${#tests[@]} branches, $jobs at a time, lengths per branch: $per; output in $out"

# One branch: "passed|FAILED elapsed user system branch".
run_one() {
  local t=${1% *} name=${1##* } file
  file="$out/$name.txt"
  local TIMEFORMAT='time %R %U %S'
  { time "$prog" --gtest_filter="$t" >"$file" 2>&1; } 2>>"$file.time" || true
  cat "$file.time" >>"$file" && rm -f "$file.time"
  local verdict=FAILED
  if grep -q '^\[  PASSED  \] 1 test' "$file"; then verdict=passed; fi
  echo "$verdict $(tail -n 1 "$file" | cut -d' ' -f2-) $name"
}
export prog out
export -f run_one
printf '%s\n' "${tests[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}
summarise
