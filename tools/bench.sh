#!/usr/bin/env bash
# Builds the benchmarks (preset "bench": build/bench, optimised, no tests) and runs the level-1
# benchmark against OpenBLAS on one thread. OpenBLAS is held to its Core 2 (Penryn) kernels and
# one thread for this command only. The full output goes to build/bench/level1-bench.txt, and the
# summary table closes it. Extra arguments go to the benchmark program, e.g.
#   tools/bench.sh --benchmark_filter='daxpy|stream'
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f tools/install-deps.sh ]; then bash tools/install-deps.sh; fi

cmake --preset bench >/dev/null
cmake --build --preset bench

# One core, so that the timings do not move between processors mid-run.
pin=()
if command -v taskset >/dev/null 2>&1; then pin=(taskset -c "${VEK_BENCH_CPU:-$(( $(nproc) - 1 ))}"); fi

OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 "${pin[@]}" build/bench/bin/vek_bench_level1 \
  --benchmark_min_time=0.03 --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
  "$@" | tee build/bench/level1-bench.txt
