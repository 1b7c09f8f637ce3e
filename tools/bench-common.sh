# Shared by the tools/bench-*.sh scripts, which source it from the repository's root: the build of
# the benchmarks and the choice of the processor that a benchmark is pinned to.

# Configures and builds the given targets in the benchmarks' build directory: preset "bench"
# (build/bench, optimised, no tests), or the directory named by VEK_BENCH_BUILD. Sets build.
bench_build() {
  build=${VEK_BENCH_BUILD:-}
  if [ -z "$build" ]; then
    build=build/bench
    cmake --preset bench >/dev/null
  else
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEK_TESTS=OFF -DVEK_BENCH=ON >/dev/null
  fi
  cmake --build "$build" --target "$@"
}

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

# Sets pin to the command prefix that pins a program to one processor: VEK_BENCH_CPU, or else the
# one that was idlest over the last second (on a shared machine another benchmark may hold the
# last one). Empty without taskset.
bench_pin() {
  pin=()
  if command -v taskset >/dev/null 2>&1; then
    local cpu=${VEK_BENCH_CPU:-$(idlest_cpu)}
    pin=(taskset -c "$cpu")
    echo "pinned to processor $cpu"
  fi
}
