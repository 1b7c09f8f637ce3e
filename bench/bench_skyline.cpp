// Skyline products and the skyline solve (double) against the bandwidth bound of the bytes they
// read and write, measured in the same run (the kernels hand every vector run to the core's
// level-1 routines, so their speed is that of many short dots and axpys).
//
// Matrix: m = 200000 profiles of length min(i, w) (w = 8 or 64, about 1.6e6 and 1.3e7 stored
// values), values near 1 on the diagonal and small elsewhere.
//   dskymmgk along and across, dskymmsk, on n = 1 and 8 columns; dskysvk forward and backward.
//
// Counters: GB/s of the compulsory bytes (each stored value once, B read and C read and written
// once; x read and written once in the solve) and sweepGB/s, a read sweep of as many bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "csr_bench.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;

struct skyline {
  i64 m = 0, w = 0;
  std::vector<i64> ptr;
  std::vector<double> values;
};

constexpr i64 rows = 200000;

const skyline& matrix(i64 w) {
  static std::map<i64, skyline> cache;
  auto it = cache.find(w);
  if (it != cache.end()) return it->second;
  skyline a;
  a.m = rows, a.w = w;
  std::mt19937_64 g(5);
  std::uniform_real_distribution<double> u(-1, 1);
  a.ptr.push_back(0);
  for (i64 i = 1; i <= a.m; ++i) {
    const i64 len = std::min(i, w);
    for (i64 k = 0; k + 1 < len; ++k) a.values.push_back(1e-3 * u(g));
    a.values.push_back(1.0 + 1e-4 * u(g));
    a.ptr.push_back(static_cast<i64>(a.values.size()));
  }
  return cache[w] = std::move(a);
}

template <class F>
F* kernel(const char* name) {
  static bool loaded = vek_core_load(nullptr) == 0;
  return loaded ? reinterpret_cast<F*>(vek_core_kernel(name)) : nullptr;
}

using mmgk_fn = void(const i64*, const void*, const i64*, const i64*, const i64*, const i64*, const double*,
                     const double*, const i64*, const double*, const i64*, double*, const i64*);
using mmsk_fn = void(const void*, const i64*, const i64*, const i64*, const double*, const double*, const i64*,
                     const double*, const i64*, double*, const i64*);
using svk_fn = void(const i64*, const void*, const i64*, const i64*, const i64*, const double*, const i64*, double*);

std::vector<double> vec(i64 n) {
  std::vector<double> v(static_cast<size_t>(n));
  std::mt19937_64 g(9);
  std::uniform_real_distribution<double> u(-1, 1);
  for (auto& e : v) e = u(g);
  return v;
}

double product_bytes(const skyline& a, i64 n) {
  return double(a.values.size()) * 8 + double(a.m) * double(n) * 24;
}

// range(0): profile width; range(1): columns; range(2): 0 along, 1 across (mmgk), 2 mmsk.
void BM_skymm(benchmark::State& st) {
  const skyline& a = matrix(st.range(0));
  const i64 n = st.range(1), kind = st.range(2), m = a.m, one = 1, zero = 0;
  std::vector<double> b = vec(m * n), c = vec(m * n);
  const double alpha = 1e-6;
  auto* gk = kernel<mmgk_fn>("vek_spblas_qj_dskymmgk");
  auto* sk = kernel<mmsk_fn>("vek_spblas_qj_dskymmsk");
  if (!gk || !sk) return st.SkipWithError("kernel missing");
  for (auto _ : st) {
    if (kind == 2) sk(nullptr, &m, &n, &one, &alpha, a.values.data(), a.ptr.data(), b.data(), &m, c.data(), &m);
    else gk(&one, nullptr, &m, &n, kind == 0 ? &one : &zero, &one, &alpha, a.values.data(), a.ptr.data(), b.data(), &m,
            c.data(), &m);
    benchmark::ClobberMemory();
  }
  csr_bench::rate_counters(st, product_bytes(a, n));
  st.SetLabel(std::string(kind == 0 ? "gk along" : kind == 1 ? "gk across" : "sk") + " w=" + std::to_string(a.w) +
              " n=" + std::to_string(n));
}

// range(0): profile width; range(1): 0 forward, 1 backward.
void BM_skysv(benchmark::State& st) {
  const skyline& a = matrix(st.range(0));
  const i64 m = a.m, one = 1, zero = 0;
  std::vector<double> x = vec(m);
  auto* f = kernel<svk_fn>("vek_spblas_qj_dskysvk");
  if (!f) return st.SkipWithError("kernel missing");
  for (auto _ : st) {
    f(&one, nullptr, st.range(1) == 0 ? &one : &zero, &one, &m, a.values.data(), a.ptr.data(), x.data());
    benchmark::ClobberMemory();
  }
  csr_bench::rate_counters(st, product_bytes(a, 1) - double(m) * 8);
  st.SetLabel(std::string(st.range(1) == 0 ? "forward" : "backward") + " w=" + std::to_string(a.w));
}

BENCHMARK(BM_skymm)->ArgsProduct({{8, 64}, {1, 8}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_skysv)->ArgsProduct({{8, 64}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
