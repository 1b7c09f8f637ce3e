#!/usr/bin/env bash
# Builds the complex GEMM benchmark (preset "bench": build/bench, optimised, no tests; or the
# build directory named by VEK_BENCH_BUILD) and runs CGEMM and ZGEMM against OpenBLAS on one
# thread, with the SSE peak of each precision measured in the same run. OpenBLAS is held to its
# Core 2 (Penryn) kernels and one thread for this command only. The program is pinned to one
# processor: VEK_BENCH_CPU, or else the one that was idlest over the last second. The full output
# goes to <build>/complex-gemm-bench.txt, and the summary tables close it. Extra arguments go to
# the benchmark program, e.g.
#   tools/bench-complex-gemm.sh --benchmark_filter='peak|small'
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f tools/install-deps.sh ]; then bash tools/install-deps.sh; fi
source tools/bench-common.sh

bench_build vek_bench_complex_gemm vek_qj
bench_pin

OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 "${pin[@]}" "$build"/bin/vek_bench_complex_gemm \
  --benchmark_min_time=0.05 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  "$@" | tee "$build"/complex-gemm-bench.txt
