#!/usr/bin/env bash
# Builds the DGEMM benchmark (preset "bench": build/bench, optimised, no tests; or the build
# directory named by VEK_BENCH_BUILD) and runs it against OpenBLAS on one thread, with the SSE2
# peak measured in the same run. OpenBLAS is held to its Core 2 (Penryn) kernels and one thread
# for this command only. The program is pinned to one processor: VEK_BENCH_CPU, or else the one
# that was idlest over the last second (on a shared machine another benchmark may hold the last
# one). The full output goes to <build>/dgemm-bench.txt, and the summary table closes it. Extra
# arguments go to the benchmark program, e.g.
#   tools/bench-dgemm.sh --benchmark_filter='peak|2000x'
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f tools/install-deps.sh ]; then bash tools/install-deps.sh; fi

build=${VEK_BENCH_BUILD:-}
if [ -z "$build" ]; then
  build=build/bench
  cmake --preset bench >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEK_TESTS=OFF -DVEK_BENCH=ON >/dev/null
fi
cmake --build "$build" --target vek_bench_dgemm vek_qj

# The processor whose idle time grew most over one second, from two samples of /proc/stat.
idlest_cpu() {
  local before after
  before=$(grep -E '^cpu[0-9]+ ' /proc/stat)
  sleep 1
  after=$(grep -E '^cpu[0-9]+ ' /proc/stat)
  paste <(echo "$before") <(echo "$after") |
    awk '{ idle = ($16 + $17) - ($5 + $6); if (best == "" || idle > most) { most = idle; best = substr($1, 4) } }
         END { print best }'
}

pin=()
if command -v taskset >/dev/null 2>&1; then
  cpu=${VEK_BENCH_CPU:-$(idlest_cpu)}
  pin=(taskset -c "$cpu")
  echo "pinned to processor $cpu"
fi

OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 "${pin[@]}" "$build"/bin/vek_bench_dgemm \
  --benchmark_min_time=0.05 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  "$@" | tee "$build"/dgemm-bench.txt
