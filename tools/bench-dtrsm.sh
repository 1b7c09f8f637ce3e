#!/usr/bin/env bash
# Builds the DTRSM benchmark (preset "bench": build/bench, optimised, no tests; or the build
# directory named by VEK_BENCH_BUILD) and runs our DTRSM against OpenBLAS's on one thread, left and
# right side, m = n = 1000, 2000, 3000 and m = 4000, n = 64. OpenBLAS is held to its Core 2
# (Penryn) kernels and one thread for this command only. The program is pinned to one processor:
# VEK_BENCH_CPU, or else the one that was idlest over the last second. The full output goes to
# <build>/dtrsm-bench.txt, and the summary table closes it. Extra arguments go to the benchmark
# program, e.g.
#   tools/bench-dtrsm.sh --benchmark_filter='1000x1000'
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f tools/install-deps.sh ]; then bash tools/install-deps.sh; fi
source tools/bench-common.sh

bench_build vek_bench_dtrsm vek_qj
bench_pin

OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 "${pin[@]}" "$build"/bin/vek_bench_dtrsm \
  --benchmark_enable_random_interleaving=true "$@" | tee "$build"/dtrsm-bench.txt
