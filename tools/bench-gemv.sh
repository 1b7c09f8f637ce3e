#!/usr/bin/env bash
# Builds the GEMV benchmark (preset "bench": build/bench, optimised, no tests; or the build
# directory named by VEK_BENCH_BUILD) and runs sgemv, dgemv, cgemv and zgemv, 'N' and 'T', against
# OpenBLAS on one thread, with a STREAM-style read sweep over the bytes of each matrix measured in
# the same run. OpenBLAS is held to its Core 2 (Penryn) kernels and one thread for this command
# only. The program is pinned to one processor: VEK_BENCH_CPU, or else the one that was idlest over
# the last second. It needs about 2.5 GB of memory (a 512 MB matrix per value type). The full
# output goes to <build>/gemv-bench.txt, and the summary table closes it. Extra arguments go to the
# benchmark program, e.g.
#   tools/bench-gemv.sh --benchmark_filter='dgemv|stream'
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f tools/install-deps.sh ]; then bash tools/install-deps.sh; fi
source tools/bench-common.sh

bench_build vek_bench_gemv vek_qj
bench_pin

OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 "${pin[@]}" "$build"/bin/vek_bench_gemv \
  --benchmark_min_time=0.05 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  "$@" | tee "$build"/gemv-bench.txt
