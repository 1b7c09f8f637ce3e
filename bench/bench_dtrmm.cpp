// The left-side double TRMM recursions (B := op(A)*B, B already scaled) against OpenBLAS dtrmm_
// with alpha 1, single-threaded, and our DGEMM at equal flops (k = m/2), on the four left-side
// (uplo, transa) cases at m = n = 1000 and 2000 and the panel m = 4000, n = 64. Rates in GFLOP/s
// counted as m*m*n per call. B is restored outside the timed region before every call.
//
// Run with OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 in the command's environment.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using OursFn = decltype(vek_blas_qj_dtrmm_lln_r);
using GemmFn = decltype(vek_blas_qj_xdgemm);
using PeerFn = void(const char*, const char*, const char*, const char*, const int*, const int*, const double*,
                    const double*, const int*, double*, const int*, std::size_t, std::size_t, std::size_t,
                    std::size_t);

struct Case {
  const char* ours;
  char uplo, trans;
};
constexpr Case kCases[] = {{"vek_blas_qj_dtrmm_lln_r", 'L', 'N'},
                           {"vek_blas_qj_dtrmm_llt_r", 'L', 'T'},
                           {"vek_blas_qj_dtrmm_lun_r", 'U', 'N'},
                           {"vek_blas_qj_dtrmm_lut_r", 'U', 'T'}};

struct State {
  bench::Peers peers;
  PeerFn* peer = nullptr;
  GemmFn* gemm = nullptr;
  std::vector<double> a, b0, b;
  bool ready = false;
  void open() {
    if (ready) return;
    peers.open();
    OursFn* unused = nullptr;
    peers.find("vek_blas_qj_dtrmm_lln_r", unused, "dtrmm_", peer);
    ready = true;
  }
} st;

void prepare(i64 m, i64 n) {
  st.a.assign(size_t(m * m), 0.0);
  for (i64 j = 0; j < m; ++j)
    for (i64 i = 0; i < m; ++i) st.a[size_t(i + j * m)] = i == j ? 1.0 : 1.0 / double(m + i + j);
  st.b0.resize(size_t(m * n));
  bench::fill_signed(st.b0.data(), m * n, 5);
  st.b = st.b0;
}

void run_trmm(benchmark::State& state, int which, i64 m, i64 n, bool peer) {
  st.open();
  const Case& c = kCases[which];
  OursFn* ours = reinterpret_cast<OursFn*>(vek_core_kernel(c.ours));
  if (!ours || !st.peer) {
    state.SkipWithError("missing peer");
    return;
  }
  prepare(m, n);
  std::vector<double> a_buf(2112 + 2), scratch(512 + 2);
  double* ab = reinterpret_cast<double*>((reinterpret_cast<std::uintptr_t>(a_buf.data()) + 15) & ~std::uintptr_t(15));
  double* sb = reinterpret_cast<double*>((reinterpret_cast<std::uintptr_t>(scratch.data()) + 15) & ~std::uintptr_t(15));
  const char u[2] = {c.uplo, 0}, t[2] = {c.trans, 0};
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(st.b.data(), st.b0.data(), st.b.size() * 8);
    state.ResumeTiming();
    if (peer) {
      const int mi = int(m), ni = int(n);
      const double one = 1.0;
      st.peer("L", u, t, "N", &mi, &ni, &one, st.a.data(), &mi, st.b.data(), &mi, 1, 1, 1, 1);
    } else {
      ours("N", &m, &n, st.a.data(), &m, st.b.data(), &m, ab, nullptr, sb, 1);
    }
    benchmark::DoNotOptimize(st.b.data());
  }
  state.counters["GFLOPS"] =
      benchmark::Counter(double(m) * double(m) * double(n) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

void run_gemm(benchmark::State& state, i64 m, i64 n) {
  st.open();
  GemmFn* gemm = reinterpret_cast<GemmFn*>(vek_core_kernel("vek_blas_qj_xdgemm"));
  const i64 k = m / 2;
  std::vector<double> a(size_t(m * k), 0.5), b(size_t(k * n), 0.25), c(size_t(m * n), 0.0);
  const double one = 1.0;
  for (auto _ : state) {
    gemm("N", "N", &m, &n, &k, &one, a.data(), &m, b.data(), &k, &one, c.data(), &m);
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["GFLOPS"] =
      benchmark::Counter(2.0 * double(m) * double(n) * double(k) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

int registered = [] {
  const std::pair<i64, i64> shapes[] = {{1000, 1000}, {2000, 2000}, {4000, 64}};
  for (auto [m, n] : shapes) {
    const std::string sh = std::to_string(m) + "x" + std::to_string(n);
    for (int w = 0; w < 4; ++w) {
      const std::string key = std::string("dtrmm_left/") + kCases[w].uplo + kCases[w].trans + "/" + sh;
      benchmark::RegisterBenchmark((key + "/ours").c_str(), [=](benchmark::State& s) { run_trmm(s, w, m, n, false); })
          ->Unit(benchmark::kMillisecond)->UseRealTime();
      benchmark::RegisterBenchmark((key + "/openblas").c_str(), [=](benchmark::State& s) { run_trmm(s, w, m, n, true); })
          ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::RegisterBenchmark(("dgemm_equal_flops/" + sh).c_str(), [=](benchmark::State& s) { run_gemm(s, m, n); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
