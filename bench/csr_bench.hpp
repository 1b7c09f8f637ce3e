// What the sparse CSR matrix-vector benchmarks share: the read-sweep bandwidth over as many bytes
// as a product moves (the bound a memory-bound product is measured against), measured once per
// size in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "stream.hpp"

namespace csr_bench {

// Read-sweep bandwidth of an array as big as the bytes moved, in bytes per second (best of 20).
inline double sweep_rate(double bytes) {
  static std::map<std::int64_t, double> cache;
  const std::int64_t count = static_cast<std::int64_t>(bytes / 8);
  auto it = cache.find(count);
  if (it != cache.end()) return it->second;
  std::vector<double> a(static_cast<size_t>(count), 1.0);
  double best = 0;
  for (int rep = 0; rep < 20; ++rep) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(bw::read1(a.data(), count));
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::max(best, bytes / s);
  }
  cache[count] = best;
  return best;
}

// The GB/s of the compulsory bytes and the sweep's rate over as many bytes.
inline void rate_counters(benchmark::State& st, double bytes) {
  st.counters["GB/s"] = benchmark::Counter(bytes * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
  st.counters["sweepGB/s"] = sweep_rate(bytes) * 1e-9;
}

}  // namespace csr_bench
