// The three-multiplication complex GEMM (ZGEMM3M, CGEMM3M) and the real-by-complex GEMM (DZGEMM,
// SCGEMM) of our library against OpenBLAS, one thread each, with the SSE multiply-add peak of each
// precision measured in the same run.
//
// - 3M: square n = 1000 .. 4000 and m = n = 2000 with k = 256, our 3M on the engine path
//   (feature answer 0) and on the entry path (answer 1), our ZGEMM/CGEMM, OpenBLAS's zgemm3m_/
//   cgemm3m_ and zgemm_/cgemm_. GFLOP/s are counted as 8*m*n*k for every complex product, so the
//   rates compare times directly.
// - real by complex: square 1000 .. 3000 and m = 4000, n = 64, k = 1000, our DZGEMM/SCGEMM against
//   OpenBLAS's dgemm_/sgemm_ and our own real GEMM on m x 2n x k (the same 4*m*n*k flops); small
//   shapes against our plain routine dzgemm_pst/scgemm_pst.
// alpha = 0.75 - 0.5i, beta = 1 + 0i (real products: alpha 0.75, beta 1).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using i32 = std::int32_t;

bench::OpenBlas openblas;
bool core_loaded = false;

template <class T>
using gemm64 = void(const char*, const char*, const i64*, const i64*, const i64*, const T*, const T*, const i64*,
                    const T*, const i64*, const T*, T*, const i64*);
template <class T>
using gemm32 = void(const char*, const char*, const i32*, const i32*, const i32*, const T*, const T*, const i32*,
                    const T*, const i32*, const T*, T*, const i32*, std::size_t, std::size_t);
template <class R, class C>
using mixed64 = void(const char*, const char*, const i64*, const i64*, const i64*, const C*, const R*, const i64*,
                     const C*, const i64*, const C*, C*, const i64*);

void* ours(const char* name) { return core_loaded ? vek_core_kernel(name) : nullptr; }
void* theirs(const char* name) { return openblas.lib ? dlsym(openblas.lib, name) : nullptr; }

template <class T>
std::vector<T> filled(i64 count) {
  std::vector<T> v(static_cast<std::size_t>(count));
  double x = 0.1;
  for (auto& e : v) {
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>)
      e = T(x);
    else
      e = T{decltype(T{}.re)(x), decltype(T{}.re)(0.5 - x)};
    x = x * 1.37;
    if (x > 1) x -= 1;
  }
  return v;
}

void set_answer(int haskql) { vek_core_test_set_haskql(haskql); }

// A complex product of m x k by k x n through f (64-bit integers) or g (OpenBLAS's 32-bit ones).
template <class C>
void complex_bench(benchmark::State& st, gemm64<C>* f, gemm32<C>* g, int haskql, i64 m, i64 n, i64 k) {
  if (!f && !g) return st.SkipWithError("missing");
  using R = decltype(C{}.re);
  const auto a = filled<C>(m * k), b = filled<C>(k * n);
  auto c = filled<C>(m * n);
  const C alpha{R(0.75), R(-0.5)}, beta{1, 0};
  set_answer(haskql);
  for (auto _ : st) {
    if (f) {
      f("N", "N", &m, &n, &k, &alpha, a.data(), &m, b.data(), &k, &beta, c.data(), &m);
    } else {
      const i32 M = i32(m), N = i32(n), K = i32(k);
      g("N", "N", &M, &N, &K, &alpha, a.data(), &M, b.data(), &K, &beta, c.data(), &M, 1, 1);
    }
    benchmark::DoNotOptimize(c.data());
  }
  set_answer(-1);
  st.counters["GFLOPS"] = benchmark::Counter(8.0 * double(m) * double(n) * double(k) * double(st.iterations()) * 1e-9,
                                             benchmark::Counter::kIsRate);
}

// Real by complex through f, or the real product m x 2n x k through r (ours) or g (OpenBLAS).
template <class R, class C>
void mixed_bench(benchmark::State& st, mixed64<R, C>* f, gemm64<R>* r, gemm32<R>* g, i64 m, i64 n, i64 k) {
  if (!f && !r && !g) return st.SkipWithError("missing");
  const auto a = filled<R>(m * k);
  const auto b = filled<C>(k * n);
  auto c = filled<C>(m * n);
  const C alpha{R(0.75), R(-0.5)}, beta{1, 0};
  const R ralpha = R(0.75), rbeta = 1;
  const i64 n2 = 2 * n;
  for (auto _ : st) {
    if (f)
      f("N", "N", &m, &n, &k, &alpha, a.data(), &m, b.data(), &k, &beta, c.data(), &m);
    else if (r)
      r("N", "N", &m, &n2, &k, &ralpha, a.data(), &m, reinterpret_cast<const R*>(b.data()), &k, &rbeta,
        reinterpret_cast<R*>(c.data()), &m);
    else {
      const i32 M = i32(m), N = i32(n2), K = i32(k);
      g("N", "N", &M, &N, &K, &ralpha, a.data(), &M, reinterpret_cast<const R*>(b.data()), &K, &rbeta,
        reinterpret_cast<R*>(c.data()), &M, 1, 1);
    }
    benchmark::DoNotOptimize(c.data());
  }
  st.counters["GFLOPS"] = benchmark::Counter(4.0 * double(m) * double(n) * double(k) * double(st.iterations()) * 1e-9,
                                             benchmark::Counter::kIsRate);
}

template <class R>
void peak_bench(benchmark::State& st) {
  const i64 steps = 1 << 20;
  double sink = 0;
  for (auto _ : st) sink += bench::peak_loop<R, 6>(steps);
  benchmark::DoNotOptimize(sink);
  st.counters["GFLOPS"] = benchmark::Counter(2.0 * bench::sse<R>::lanes * 6 * double(steps) * double(st.iterations()) * 1e-9,
                                             benchmark::Counter::kIsRate);
}

struct shape3 {
  i64 m, n, k;
};

template <class C>
void register_complex(const char* p) {
  const std::string P(p);
  auto* ours3m = reinterpret_cast<gemm64<C>*>(ours(("vek_blas_qj_x" + P + "gemm3m").c_str()));
  auto* ours_plain = reinterpret_cast<gemm64<C>*>(ours(("vek_blas_qj_x" + P + "gemm").c_str()));
  auto* peer3m = reinterpret_cast<gemm32<C>*>(theirs((P + "gemm3m_").c_str()));
  auto* peer = reinterpret_cast<gemm32<C>*>(theirs((P + "gemm_").c_str()));
  for (shape3 s : {shape3{1000, 1000, 1000}, {2000, 2000, 256}, {2000, 2000, 2000}, {3000, 3000, 3000},
                   {4000, 4000, 4000}}) {
    const std::string key = std::to_string(s.m) + "x" + std::to_string(s.n) + "x" + std::to_string(s.k);
    const auto reg = [&](const std::string& who, gemm64<C>* f, gemm32<C>* g, int haskql) {
      benchmark::RegisterBenchmark((P + "gemm/" + key + "/" + who).c_str(), [=](benchmark::State& st) {
        complex_bench<C>(st, f, g, haskql, s.m, s.n, s.k);
      })->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    reg("ours-3m-engine", ours3m, nullptr, 0);
    reg("ours-3m-entry", ours3m, nullptr, 1);
    reg("ours-plain", ours_plain, nullptr, -1);
    reg("openblas-3m", nullptr, peer3m, -1);
    reg("openblas-plain", nullptr, peer, -1);
  }
}

template <class R, class C>
void register_mixed(const char* q, const char* p) {
  const std::string Q(q), P(p);
  auto* mine = reinterpret_cast<mixed64<R, C>*>(ours(("vek_blas_qj_x" + Q + "gemm").c_str()));
  auto* plain = reinterpret_cast<mixed64<R, C>*>(ours(("vek_blas_qj_" + Q + "gemm_pst").c_str()));
  auto* real = reinterpret_cast<gemm64<R>*>(ours(("vek_blas_qj_x" + P + "gemm").c_str()));
  auto* peer = reinterpret_cast<gemm32<R>*>(theirs((P + "gemm_").c_str()));
  for (shape3 s : {shape3{1000, 1000, 1000}, {2000, 2000, 2000}, {3000, 3000, 3000}, {4000, 64, 1000},
                   {8, 8, 8}, {16, 16, 16}, {32, 32, 32}, {64, 64, 64}}) {
    const std::string key = std::to_string(s.m) + "x" + std::to_string(s.n) + "x" + std::to_string(s.k);
    const bool small = s.m <= 64;
    const auto reg = [&](const std::string& who, mixed64<R, C>* f, gemm64<R>* r, gemm32<R>* g) {
      benchmark::RegisterBenchmark((Q + "gemm/" + key + "/" + who).c_str(), [=](benchmark::State& st) {
        mixed_bench<R, C>(st, f, r, g, s.m, s.n, s.k);
      })->Unit(small ? benchmark::kMicrosecond : benchmark::kMillisecond)->UseRealTime();
    };
    reg("ours", mine, nullptr, nullptr);
    if (small)
      reg("ours-pst", plain, nullptr, nullptr);
    else {
      reg("ours-real-2n", nullptr, real, nullptr);
      reg("openblas-real-2n", nullptr, nullptr, peer);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  core_loaded = vek_core_load(nullptr) == 0;
  openblas = bench::open_openblas();
  if (!core_loaded) std::fprintf(stderr, "ours: %s\n", vek_core_last_error());
  if (!openblas.lib) std::fprintf(stderr, "OpenBLAS: %s\n", openblas.error.c_str());
  bench::print_openblas_line(openblas);
  benchmark::RegisterBenchmark("peak/sse2-mulpd-addpd", peak_bench<double>);
  benchmark::RegisterBenchmark("peak/sse-mulps-addps", peak_bench<float>);
  register_complex<vek_complex16>("z");
  register_complex<vek_complex8>("c");
  register_mixed<double, vek_complex16>("dz", "d");
  register_mixed<float, vek_complex8>("sc", "s");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
