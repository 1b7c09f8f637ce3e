// The radix sort against std::sort (operator<, NaN-free data) on one thread, 10^4 to 10^7 random
// values of single and double precision, in the same run. Each call of either side first copies
// the same unsorted input into its work array (the copy is timed on both sides, so the ratio is a
// little below that of the sorts alone). Printed: std::sort's time over ours, the median of paired
// rounds (the sides back to back); above 1 ours is faster.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench_common.hpp"
#include "primitives/ps_sort.hpp"
#include "vek/core.h"

namespace {

using bench::i64;

template <class R, class Sort>
double ratio(Sort* ours, i64 n) {
  std::vector<R> input(n), work(n), tmp(n);
  std::mt19937_64 gen(42);
  std::uniform_real_distribution<R> dist(-1e6, 1e6);
  for (auto& v : input) v = dist(gen);
  auto call = [&](int side) {
    std::memcpy(work.data(), input.data(), n * sizeof(R));
    if (side == 0)
      ours(work.data(), tmp.data(), int(n));
    else
      std::sort(work.data(), work.data() + n);
  };
  call(0);
  const auto t0 = std::chrono::steady_clock::now();
  call(0);
  const double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const int rounds = bench::rounds_for(2.0, 12 * once, 5, 41);
  return bench::paired_ratios(2, rounds, bench::calls_per_turn(once), call)[1];
}

}  // namespace

int main() {
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "cannot load the kernel library: %s\n", vek_core_last_error());
    return 1;
  }
  auto* s32 = reinterpret_cast<decltype(&zq_zorsSortRadixAscend_32f_I)>(vek_core_kernel("zq_zorsSortRadixAscend_32f_I"));
  auto* s64 = reinterpret_cast<decltype(&zq_zorsSortRadixAscend_64f_I)>(vek_core_kernel("zq_zorsSortRadixAscend_64f_I"));
  if (!s32 || !s64) {
    std::fprintf(stderr, "missing entry\n");
    return 1;
  }
  std::printf("radix sort: std::sort's time over ours (median of paired rounds; 3 is the floor from 10^5)\n");
  std::printf("%-10s | %8s %8s\n", "values", "32f", "64f");
  for (i64 n : {i64{10000}, i64{100000}, i64{1000000}, i64{10000000}})
    std::printf("%-10lld | %8.2f %8.2f\n", (long long)n, ratio<float>(s32, n), ratio<double>(s64, n));
  return 0;
}
