// The double TRMM entry vek_blas_qj_xdtrmm against OpenBLAS dtrmm_ (single-threaded), our DGEMM at
// equal flops (k = m/2 for a left square, the same m*m*n or m*n*n count otherwise) and the SSE
// multiply-add peak, all in one run; and the packed drivers against xdtrmm on the unpacked
// triangle. Shapes: all eight (side, uplo, transa) at m = n = 1000, 2000 and 3000; m = 4000,
// n = 64 on both sides; the right side with n = 4 and 8 at m = 4000; m = n = 8, 9 and 16. Rates
// in GFLOP/s counted as m*m*n (left) or m*n*n (right) per call. B is restored outside the timed
// region before every call. On a shared machine the rates by processor time (time * GFLOPS /
// CPU) are the ones to compare.
//
// Run with OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 in the command's environment.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "blas/kernel/qj/level3/r9d/ptrmm.h"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using OursFn = decltype(vek_blas_qj_xdtrmm);
using PackedFn = decltype(vek_blas_qj_xdptrmm);
using GemmFn = decltype(vek_blas_qj_xdgemm);
using PeerFn = void(const char*, const char*, const char*, const char*, const int*, const int*, const double*,
                    const double*, const int*, double*, const int*, std::size_t, std::size_t, std::size_t,
                    std::size_t);

struct State {
  bench::Peers peers;
  OursFn* ours = nullptr;
  PeerFn* peer = nullptr;
  PackedFn* packed = nullptr;
  GemmFn* gemm = nullptr;
  bool ready = false;
  void open() {
    if (ready) return;
    peers.open();
    peers.find("vek_blas_qj_xdtrmm", ours, "dtrmm_", peer);
    packed = reinterpret_cast<PackedFn*>(vek_core_kernel("vek_blas_qj_xdptrmm"));
    gemm = reinterpret_cast<GemmFn*>(vek_core_kernel("vek_blas_qj_xdgemm"));
    ready = true;
  }
} st;

struct Problem {
  std::vector<double> a, ap, b0, b;
  Problem(char uplo, i64 m, i64 n, i64 k) {
    a.assign(size_t(k * k), 0.0);
    for (i64 j = 0; j < k; ++j)
      for (i64 i = 0; i < k; ++i)
        if (i == j || (i < j) == (uplo == 'U')) a[size_t(i + j * k)] = i == j ? 1.0 : 1.0 / double(k + i + j);
    for (i64 j = 0; j < k; ++j)
      for (i64 i = uplo == 'U' ? 0 : j; i < (uplo == 'U' ? j + 1 : k); ++i) ap.push_back(a[size_t(i + j * k)]);
    b0.resize(size_t(m * n));
    bench::fill_signed(b0.data(), m * n, 5);
    b = b0;
  }
};

enum class who { ours, openblas, packed };

void run_trmm(benchmark::State& state, char side, char uplo, char trans, i64 m, i64 n, who w) {
  st.open();
  if (!st.ours || (w == who::openblas && !st.peer) || (w == who::packed && !st.packed)) {
    state.SkipWithError("missing routine");
    return;
  }
  const i64 k = side == 'L' ? m : n;
  Problem p(uplo, m, n, k);
  const char s[2] = {side, 0}, u[2] = {uplo, 0}, t[2] = {trans, 0};
  const double alpha = 0.75;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(p.b.data(), p.b0.data(), p.b.size() * 8);
    state.ResumeTiming();
    if (w == who::openblas) {
      const int mi = int(m), ni = int(n), ki = int(k);
      st.peer(s, u, t, "N", &mi, &ni, &alpha, p.a.data(), &ki, p.b.data(), &mi, 1, 1, 1, 1);
    } else if (w == who::packed) {
      st.packed(s, u, t, "N", &m, &n, &alpha, p.ap.data(), p.b.data(), &m);
    } else {
      st.ours(s, u, t, "N", &m, &n, &alpha, p.a.data(), &k, p.b.data(), &m);
    }
    benchmark::DoNotOptimize(p.b.data());
  }
  state.counters["GFLOPS"] =
      benchmark::Counter(double(k) * double(m) * double(n) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// Our DGEMM on mm x nn x kk with 2*mm*nn*kk = the TRMM's count.
void run_gemm(benchmark::State& state, i64 mm, i64 nn, i64 kk) {
  st.open();
  if (!st.gemm) {
    state.SkipWithError("missing routine");
    return;
  }
  std::vector<double> a(size_t(mm * kk), 0.5), b(size_t(kk * nn), 0.25), c(size_t(mm * nn), 0.0);
  const double one = 1.0;
  for (auto _ : state) {
    st.gemm("N", "N", &mm, &nn, &kk, &one, a.data(), &mm, b.data(), &kk, &one, c.data(), &mm);
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["GFLOPS"] = benchmark::Counter(2.0 * double(mm) * double(nn) * double(kk) * 1e-9,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void run_peak(benchmark::State& state) {
  const i64 steps = 1 << 20;
  double sink = 0;
  for (auto _ : state) sink += bench::peak_loop<double, 6>(steps);
  benchmark::DoNotOptimize(sink);
  state.counters["GFLOPS"] = benchmark::Counter(2.0 * 2 * 6 * double(steps) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// Times in microseconds for the small shapes, where a call takes well under one.
void add(const std::string& key, std::function<void(benchmark::State&)> f, bool small = false) {
  benchmark::RegisterBenchmark(key.c_str(), f)->Unit(small ? benchmark::kMicrosecond : benchmark::kMillisecond)->UseRealTime();
}

int registered = [] {
  add("peak/mulpd+addpd/6+6", run_peak);
  struct Shape { char side; i64 m, n; bool all_cases, packed; };
  const Shape shapes[] = {{'L', 1000, 1000, true, true}, {'R', 1000, 1000, true, true},
                          {'L', 2000, 2000, true, true}, {'R', 2000, 2000, true, true},
                          {'L', 3000, 3000, true, false}, {'R', 3000, 3000, true, false},
                          {'L', 4000, 64, true, true},  {'R', 4000, 64, true, true},
                          {'R', 4000, 4, true, false},  {'R', 4000, 8, true, false},
                          {'L', 8, 8, false, false},    {'R', 8, 8, false, false},
                          {'L', 9, 9, false, false},    {'R', 9, 9, false, false},
                          {'L', 16, 16, false, false},  {'R', 16, 16, false, false}};
  for (const Shape& sh : shapes) {
    const std::string size = std::to_string(sh.m) + "x" + std::to_string(sh.n);
    for (char uplo : {'U', 'L'})
      for (char trans : {'N', 'T'}) {
        if (!sh.all_cases && !(uplo == 'U' && trans == 'N')) continue;
        const std::string key = std::string("dtrmm/") + sh.side + uplo + trans + "/" + size;
        const char s = sh.side;
        const i64 m = sh.m, n = sh.n;
        const bool small = m * n < 1000;
        add(key + "/ours", [=](benchmark::State& st_) { run_trmm(st_, s, uplo, trans, m, n, who::ours); }, small);
        add(key + "/openblas", [=](benchmark::State& st_) { run_trmm(st_, s, uplo, trans, m, n, who::openblas); },
            small);
        if (sh.packed)
          add(key + "/packed", [=](benchmark::State& st_) { run_trmm(st_, s, uplo, trans, m, n, who::packed); });
      }
    // Equal flops: k*m*n = 2*mm*nn*kk with the GEMM on the B shape and half the triangle's depth.
    const i64 k = sh.side == 'L' ? sh.m : sh.n;
    const i64 mm = sh.m, nn = sh.n, kk = k / 2 > 0 ? k / 2 : 1;
    add(std::string("dgemm_equal_flops/") + sh.side + "/" + size,
        [=](benchmark::State& st_) { run_gemm(st_, mm, nn, kk); }, sh.m * sh.n < 1000);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
