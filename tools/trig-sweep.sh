#!/usr/bin/env bash
# Measures the sine and cosine transforms' accuracy over many lengths, one process per test side by
# side, and sums up the worst figure of each README row and column (in eps log2 n), with the bound,
# bound / worst, and a flag where the bound is less than 1.15 x the worst figure; then the worst
# figure of each row, column and input.
#   tools/trig-sweep.sh [-j jobs] [-k lengths_per_branch] [-o out_dir] [-b test_program] [-s]
#   tools/trig-sweep.sh --random r1,r2,r3 [--seed S] [--threads T] [--rows 1,2,3] [-j jobs] [-o out_dir]
#                       [-b test_program]
# Branch mode (TrigBranches in pdett.test_trig_accuracy, one test per branch of the anchor plan):
# -k 0 (the default) runs the tests' own lengths (each branch's smallest, and up to 65536 its
# largest); -k K sets VEK_TRIG_SWEEP=K, K lengths per branch spread over its range (the middles of
# K equal stretches of it, so none is a length the tests run by default).
# Random mode (TrigSample): r1, r2 and r3 lengths drawn uniformly from the lengths of rows 1, 2 and
# 3 (seed S, default 1), every length on the inputs that err most in each column, both kinds and
# precisions, on one thread and, for even lengths from 16384 on, once more on T threads (default
# 2, the same bits as any count from two; 0 for the default count); 4 x jobs shards; --rows runs
# the drawn lengths of those rows alone (the same lengths as in a run of all three). In the
# environment, VEK_TRIG_RANGE=from,to draws from the rows' lengths in that range alone (the top of
# row 3: 1000000,1100000) and VEK_TRIG_INPUTS=word keeps the inputs whose names hold the word
# ("spectrum of", "falling").
# The program is built beforehand (cmake --build --preset default --target
# pdett.test_trig_accuracy). Each test's output, with its time (elapsed, user, system seconds) on
# the last line, goes to out_dir/<test>.txt; -s only sums up an out_dir written before (of either
# mode, or both). Branch mode runs the transforms on one thread, or on as many as VEK_NUM_THREADS
# names where it is set (VEK_NUM_THREADS=$(nproc) for the default count).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=4
k=0
out=""
prog=build/default/bin/pdett.test_trig_accuracy
summary_only=0
random=""
seed=1
threads=2
rows=1,2,3
usage="usage: $0 [-j jobs] [-k lengths_per_branch] [-o out_dir] [-b test_program] [-s]
       $0 --random r1,r2,r3 [--seed S] [--threads T] [--rows 1,2,3] [-j jobs] [-o out_dir] [-b test_program]"
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --random) random=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
set -- "${args[@]+"${args[@]}"}"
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

# The worst figure per row and column over every test, from the tests' lines
#   trig-worst row R | column | worst | bound B | where | label
# and per row, column and input, from
#   trig-input row R | column | input | worst | where | label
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
        flag = bounds[key] + 0 < 1.15 * worst[key] ? "  <-- bound < 1.15 x worst" : ""
        printf "%-34s %7.1f %6s %6.2f  %s%s\n", key, worst[key], bounds[key], ratio, where[key], flag
      }
    }' | sort
  printf '\n%-60s %7s  %s\n' "row | column | input" worst where
  cat "$out"/*.txt | awk -F' [|] ' '
    /^trig-input / {
      row = $1; sub(/^trig-input /, "", row)
      key = row " | " $2 " | " $3
      if (!(key in worst) || $4 + 0 > worst[key]) { worst[key] = $4 + 0; where[key] = $5 " (" $6 ")" }
    }
    END { for (key in worst) printf "%-60s %7.1f  %s\n", key, worst[key], where[key] }' | sort
  cat "$out"/*.txt | awk '
    /^time / { cpu += $3 + $4 }
    /Failure$/ { failures++ }
    END { printf "\nCPU time (user + system) over all tests: %.0f s; failed checks: %d\n", cpu, failures }'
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
if [ -n "$random" ]; then
  export VEK_TRIG_RANDOM=$random VEK_TRIG_SEED=$seed VEK_TRIG_THREADS=$threads VEK_TRIG_SHARDS=$((4 * jobs))
  export VEK_TRIG_ROWS=$rows
  filter='*TrigSample*'
  what="lengths drawn for rows 1, 2, 3: $random (seed $seed), rows $rows run, threaded pass on $threads thread(s)"
else
  if [ "$k" -gt 0 ]; then export VEK_TRIG_SWEEP=$k; else unset VEK_TRIG_SWEEP; fi
  filter='*TrigBranches*'
  if [ "$k" -gt 0 ]; then what="lengths per branch: $k"; else what="lengths per branch: the tests' own"; fi
fi

# The tests as the program lists them: the suite's line ends in a dot, each test's line is
# indented and ends in the branch's name or the shard's number ("  EveryShape/3  # GetParam() = <branch>").
mapfile -t tests < <("$prog" --gtest_list_tests --gtest_filter="$filter" |
  awk '/^[^ ]/ && /\.$/ { suite = $1 } /^  / { print suite $1 " " $NF }')
[ ${#tests[@]} -gt 0 ] || { echo "no tests listed for $filter by $prog" >&2; exit 2; }
echo "${#tests[@]} tests, $jobs at a time, $what; output in $out"

# One test: "passed|FAILED elapsed user system name".
run_one() {
  local t=${1% *} name=${1##* } file
  [ -n "${VEK_TRIG_RANDOM:-}" ] && name="sample-$name"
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
