#!/usr/bin/env bash
# Compares the library's own timings at two revisions in one run: builds the benchmarks of a base
# revision (default HEAD~1) in build/compare/<rev> and of the working tree in build/bench, then runs
# each named program of both builds in turn, alternating base and current, on one processor with
# OpenBLAS held to its Core 2 kernels and one thread. Prints, per benchmark of our library, the base
# and current times and their ratio (current / base: below 1 is faster).
#   tools/bench-compare.sh [--base REV] [--rounds N] PROGRAM[:FILTER] ...
# e.g. tools/bench-compare.sh --base main~3 'vek_bench_dgemm:(d|s)gemm/1000x' vek_bench_dtrsm:1000x1000
set -euo pipefail
cd "$(dirname "$0")/.."

base=HEAD~1
rounds=3
while [ $# -gt 0 ]; do
  case "$1" in
    --base) base=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--base REV] [--rounds N] PROGRAM[:FILTER] ..." >&2; exit 2; }

if [ -f tools/install-deps.sh ]; then bash tools/install-deps.sh; fi
source tools/bench-common.sh

rev=$(git rev-parse --short "$base")
src=build/compare/src-$rev
if [ ! -d "$src" ]; then
  git worktree add --detach "$src" "$rev" >/dev/null
fi
programs=()
for spec in "$@"; do programs+=("${spec%%:*}"); done

cmake -S "$src" -B "build/compare/$rev" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEK_TESTS=OFF -DVEK_BENCH=ON >/dev/null
cmake --build "build/compare/$rev" --target vek_qj "${programs[@]}"
bench_build vek_qj "${programs[@]}"
bench_pin

out=build/compare/results-$rev
mkdir -p "$out"
rm -f "$out"/*.json
for spec in "$@"; do
  prog=${spec%%:*}
  filter=.
  [ "$spec" != "$prog" ] && filter=${spec#*:}
  for r in $(seq "$rounds"); do
    for side in base current; do
      dir=$build
      [ $side = base ] && dir=build/compare/$rev
      OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 VEK_NUM_THREADS=1 "${pin[@]}" "$dir/bin/$prog" \
        --benchmark_filter="$filter" --benchmark_format=json --benchmark_out_format=json \
        --benchmark_out="$out/$prog.$side.$r.json" >/dev/null
    done
  done
done
python3 tools/bench_compare.py "$out"
