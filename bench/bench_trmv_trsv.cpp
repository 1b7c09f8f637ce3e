// Triangular multiply and solve (trmv, trsv) of our library against OpenBLAS, single-threaded,
// with a STREAM-style read sweep over the triangle's bytes measured in the same run. A call reads
// the triangle once, so its speed is counted as GB/s of the triangle: n*(n+1)/2 elements.
//
// Double precision: n = 500, 2000 and 8000, both triangles, N and T, incx 1 and 2; the other
// value types at n = 2000 and 8000, incx 1. Non-unit diagonal; the diagonal is held in [2, 3] and
// the rest of the triangle in [-1, 1]/n, so repeated solves and products stay bounded (x is reset
// before every timed call: its copy is cheap against the triangle). Our entries are found by name
// through the core's loader; OpenBLAS (32-bit integers) is opened by full path.
//
// The trmv slice bodies run through the core's threaded multiply (vek_thr_?trmv, which copies x
// and runs one slice per thread) on 1, 2 and 4 threads, n = 2000 and 8000, incx 1: the names
// ?mv_thr/<uplo><trans>/n=.../threads=k; their ratio to threads=1 is the slices' speed-up.
// Run: OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 build/bench/bin/vek_bench_trmv_trsv
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_common.hpp"
#include "common/vek_kernel_types.h"
#include "stream.hpp"
#include "vek/blas2_par.h"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;

template <class T>
using ours_fn = void(const char*, const char*, const char*, const i64*, const T*, const i64*, T*, const i64*);
template <class T>
using peer_fn = void(const char*, const char*, const char*, const int*, const T*, const int*, T*, const int*, size_t,
                     size_t, size_t);

template <class T>
constexpr char letter = std::is_same_v<T, float> ? 's' : std::is_same_v<T, double> ? 'd'
                        : std::is_same_v<T, vek_complex8>                          ? 'c'
                                                                                   : 'z';

template <class T>
struct problem {
  i64 n;
  std::vector<T> a, x0, x;
  explicit problem(i64 n_, i64 inc) : n(n_), a(size_t(n_ * n_)), x0(size_t(1 + (n_ - 1) * inc)), x(x0.size()) {
    std::mt19937_64 g(42);
    std::uniform_real_distribution<double> u(-1, 1);
    using P = std::conditional_t<letter<T> == 's' || letter<T> == 'c', float, double>;
    constexpr size_t parts = sizeof(T) / sizeof(P);
    auto* pa = reinterpret_cast<P*>(a.data());
    for (size_t i = 0; i < a.size() * parts; ++i) pa[i] = P(u(g) / double(n_));
    for (i64 j = 0; j < n_; ++j) pa[size_t(j + j * n_) * parts] = P(2.5 + 0.5 * u(g));
    auto* px = reinterpret_cast<P*>(x0.data());
    for (size_t i = 0; i < x0.size() * parts; ++i) px[i] = P(u(g));
  }
};

void* peer_lib() {
  static bench::OpenBlas o = bench::open_openblas();
  return o.lib;
}

template <class T>
void run(benchmark::State& st, const char* op, char uplo, char trans, i64 n, i64 inc, bool ours) {
  problem<T> p(n, inc);
  std::string on = std::string("vek_blas_qj_") + (op[0] == 'm' ? "x" : (letter<T> == 'd' ? "x" : "")) + letter<T> +
                   (op[0] == 'm' ? "trmv" : "trsv");
  std::string pn = std::string(1, letter<T>) + (op[0] == 'm' ? "trmv_" : "trsv_");
  void* f = ours ? vek_core_kernel(on.c_str()) : dlsym(peer_lib(), pn.c_str());
  if (!f) {
    st.SkipWithError("kernel missing");
    return;
  }
  const char u[2] = {uplo, 0}, t[2] = {trans, 0}, d[2] = {'n', 0};
  const int n32 = int(n), inc32 = int(inc);
  for (auto _ : st) {
    st.PauseTiming();
    std::memcpy(p.x.data(), p.x0.data(), p.x.size() * sizeof(T));
    st.ResumeTiming();
    if (ours)
      reinterpret_cast<ours_fn<T>*>(f)(u, t, d, &n, p.a.data(), &n, p.x.data(), &inc);
    else
      reinterpret_cast<peer_fn<T>*>(f)(u, t, d, &n32, p.a.data(), &n32, p.x.data(), &inc32, 1, 1, 1);
    benchmark::DoNotOptimize(p.x.data());
  }
  st.counters["GB/s"] = benchmark::Counter(double(n) * double(n + 1) / 2 * sizeof(T) * double(st.iterations()),
                                           benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
}

// The core's threaded multiply of each type.
template <class T>
ours_fn<T>* threaded() {
  if constexpr (letter<T> == 's') return vek_thr_strmv;
  else if constexpr (letter<T> == 'd') return vek_thr_dtrmv;
  else if constexpr (letter<T> == 'c') return vek_thr_ctrmv;
  else return vek_thr_ztrmv;
}

template <class T>
void run_slices(benchmark::State& st, char uplo, char trans, i64 n, int threads) {
  problem<T> p(n, 1);
  const char u[2] = {uplo, 0}, t[2] = {trans, 0}, d[2] = {'n', 0};
  const i64 inc = 1;
  vek_thr_set_num_threads(threads);
  for (auto _ : st) {
    st.PauseTiming();
    std::memcpy(p.x.data(), p.x0.data(), p.x.size() * sizeof(T));
    st.ResumeTiming();
    threaded<T>()(u, t, d, &n, p.a.data(), &n, p.x.data(), &inc);
    benchmark::DoNotOptimize(p.x.data());
  }
  vek_thr_set_num_threads(0);
  st.counters["GB/s"] = benchmark::Counter(double(n) * double(n + 1) / 2 * sizeof(T) * double(st.iterations()),
                                           benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
}

template <class T>
void add_slices(char uplo, char trans, i64 n) {
  for (int threads : {1, 2, 4}) {
    std::string name = std::string(1, letter<T>) + "mv_thr/" + uplo + trans + "/n=" + std::to_string(n) +
                       "/threads=" + std::to_string(threads);
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) { run_slices<T>(st, uplo, trans, n, threads); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

void stream_read(benchmark::State& st, i64 n) {
  std::vector<double> a(size_t(n * (n + 1) / 2), 1.0);
  for (auto _ : st) benchmark::DoNotOptimize(bw::read1(a.data(), i64(a.size())));
  st.counters["GB/s"] = benchmark::Counter(double(a.size()) * 8 * double(st.iterations()), benchmark::Counter::kIsRate,
                                           benchmark::Counter::kIs1000);
}

template <class T>
void add(const char* op, char uplo, char trans, i64 n, i64 inc) {
  for (int side = 0; side < 2; ++side) {
    std::string name = std::string(1, letter<T>) + op + "/" + uplo + trans + "/n=" + std::to_string(n) +
                       "/inc=" + std::to_string(inc) + (side == 0 ? "/ours" : "/openblas");
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) { run<T>(st, op, uplo, trans, n, inc, side == 0); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "cannot load the kernel library: %s\n", vek_core_last_error());
    return 1;
  }
  for (i64 n : {500, 2000, 8000}) {
    benchmark::RegisterBenchmark(("stream_read/n=" + std::to_string(n)).c_str(),
                                 [=](benchmark::State& st) { stream_read(st, n); })
        ->Unit(benchmark::kMillisecond);
    for (const char* op : {"mv", "sv"})
      for (char u : {'u', 'l'})
        for (char t : {'n', 't'})
          for (i64 inc : {1, 2}) add<double>(op, u, t, n, inc);
  }
  for (i64 n : {2000, 8000})
    for (const char* op : {"mv", "sv"})
      for (char u : {'u', 'l'})
        for (char t : {'n', 't'}) {
          add<float>(op, u, t, n, 1);
          add<vek_complex8>(op, u, t, n, 1);
          add<vek_complex16>(op, u, t, n, 1);
        }
  for (i64 n : {2000, 8000})
    for (char u : {'u', 'l'})
      for (char t : {'n', 't'}) {
        add_slices<double>(u, t, n);
        add_slices<float>(u, t, n);
        add_slices<vek_complex8>(u, t, n);
        add_slices<vek_complex16>(u, t, n);
      }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
