#!/usr/bin/env bash
# Builds the transposition benchmark (preset "bench": build/bench, optimised, no tests; or the build
# directory named by VEK_BENCH_BUILD) and runs the double out-of-place and in-place transposition
# against OpenBLAS's domatcopy/dimatcopy on one thread, with the STREAM copy of the same bytes
# measured in the same run. OpenBLAS is held to its Core 2 (Penryn) kernels and one thread for this
# command only, and so is the library's threading layer. The program is pinned to one processor:
# VEK_BENCH_CPU, or else the one that was idlest over the last second. The output goes to
# <build>/trans-bench.txt as well. An argument names the tables to run (any of s, d, z and i, the
# in-place one; all by default).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f tools/install-deps.sh ]; then bash tools/install-deps.sh; fi
source tools/bench-common.sh

bench_build vek_bench_trans vek_qj
bench_pin

OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 VEK_NUM_THREADS=1 "${pin[@]}" "$build"/bin/vek_bench_trans "$@" |
  tee "$build"/trans-bench.txt
