// Packed and band triangular multiply and solve (tpmv, tpsv, tbmv, tbsv) of our library against
// OpenBLAS, single-threaded, with a STREAM-style read sweep measured in the same run. A call reads
// its matrix once (and x, which for the band shapes is as large as the band for small k), so its
// speed is counted as GB/s of the packed triangle, n(n+1)/2 elements, or of the band plus x,
// (k+1)n + n elements.
//
// Packed: n = 1024, 4096 and 8192, both triangles, N and T, incx 1; band: n = 10^6, k in {1, 4,
// 32, 128, 256, 600} (k = 600 at n = 2*10^5, so that the band stays within memory), incx 1; the
// real types; the complex band routines around their entries' thresholds, their full routines'
// transposed forms at n = 63 and on a wide band (increments 1 and 2), and every complex band form
// at n = 4000 and 10^5 with k = 16, 64, 256. Non-unit diagonal in [2, 3], the rest in
// [-1, 1]/(k+1), so repeated solves stay bounded (x is reset before every timed call). Our entries
// are found by name through the core's loader; OpenBLAS (32-bit integers) is opened by full path.
// Run: OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 build/bench/bin/vek_bench_tp_tb
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "bench_common.hpp"
#include "common/vek_kernel_types.h"
#include "stream.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;

template <class T>
using tp_ours = void(const char*, const char*, const char*, const i64*, const T*, T*, const i64*);
template <class T>
using tp_peer = void(const char*, const char*, const char*, const int*, const T*, T*, const int*, size_t, size_t,
                     size_t);
template <class T>
using tb_ours = void(const char*, const char*, const char*, const i64*, const i64*, const T*, const i64*, T*,
                     const i64*);
template <class T>
using tb_peer = void(const char*, const char*, const char*, const int*, const int*, const T*, const int*, T*,
                     const int*, size_t, size_t, size_t);

template <class T>
constexpr char letter = std::is_same_v<T, float>          ? 's'
                        : std::is_same_v<T, double>       ? 'd'
                        : std::is_same_v<T, vek_complex8> ? 'c'
                                                          : 'z';
template <class T>
using part_t = std::conditional_t<letter<T> == 's' || letter<T> == 'c', float, double>;
template <class T>
T value_of(double re, double im) {
  if constexpr (letter<T> == 's' || letter<T> == 'd')
    return T(re);
  else
    return T{part_t<T>(re), part_t<T>(im)};
}

void* peer_lib() {
  static bench::OpenBlas o = bench::open_openblas();
  return o.lib;
}

// op: "tpmv", "tpsv", "tbmv", "tbsv" (our side may add "_f"); k < 0 for the packed ones.
template <class T>
void run(benchmark::State& st, std::string op, char uplo, char trans, i64 n, i64 k, bool ours, std::string suffix,
         i64 inc = 1) {
  const bool packed = op[1] == 'p';
  const i64 lda = k + 1;
  std::vector<T> a(packed ? size_t(n * (n + 1) / 2) : size_t(lda * n)), x0(static_cast<size_t>(1 + (n - 1) * inc)),
      x(x0.size());
  std::mt19937_64 g(42);
  std::uniform_real_distribution<double> u(-1, 1);
  for (auto& v : a) v = value_of<T>(u(g) / double(packed ? n : k + 1), u(g) / double(packed ? n : k + 1));
  // Diagonal in [2, 3].
  for (i64 j = 0; j < n; ++j) {
    const bool up = uplo == 'u';
    const i64 at = packed ? (up ? j * (j + 1) / 2 + j : j * n - j * (j - 1) / 2) : (up ? k + j * lda : j * lda);
    a[size_t(at)] = value_of<T>(2.5 + 0.5 * u(g), 0.5 * u(g));
  }
  for (auto& v : x0) v = value_of<T>(u(g), u(g));
  const std::string on = std::string("vek_blas_qj_") + letter<T> + op + suffix;
  const std::string pn = std::string(1, letter<T>) + op + "_";
  void* f = ours ? vek_core_kernel(on.c_str()) : dlsym(peer_lib(), pn.c_str());
  if (!f) {
    st.SkipWithError("kernel missing");
    return;
  }
  const char ul[2] = {uplo, 0}, t[2] = {trans, 0}, d[2] = {'n', 0};
  const int n32 = int(n), k32 = int(k), lda32 = int(lda), inc32 = int(inc);
  for (auto _ : st) {
    st.PauseTiming();
    std::memcpy(x.data(), x0.data(), x.size() * sizeof(T));
    st.ResumeTiming();
    if (packed) {
      if (ours)
        reinterpret_cast<tp_ours<T>*>(f)(ul, t, d, &n, a.data(), x.data(), &inc);
      else
        reinterpret_cast<tp_peer<T>*>(f)(ul, t, d, &n32, a.data(), x.data(), &inc32, 1, 1, 1);
    } else {
      if (ours)
        reinterpret_cast<tb_ours<T>*>(f)(ul, t, d, &n, &k, a.data(), &lda, x.data(), &inc);
      else
        reinterpret_cast<tb_peer<T>*>(f)(ul, t, d, &n32, &k32, a.data(), &lda32, x.data(), &inc32, 1, 1, 1);
    }
    benchmark::DoNotOptimize(x.data());
  }
  const double bytes = packed ? double(n) * double(n + 1) / 2 * sizeof(T) : double(lda + 1) * double(n) * sizeof(T);
  st.counters["GB/s"] =
      benchmark::Counter(bytes * double(st.iterations()), benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
}

void stream_read(benchmark::State& st, i64 doubles) {
  std::vector<double> a(size_t(doubles), 1.0);
  for (auto _ : st) benchmark::DoNotOptimize(bw::read1(a.data(), i64(a.size())));
  st.counters["GB/s"] = benchmark::Counter(double(a.size()) * 8 * double(st.iterations()), benchmark::Counter::kIsRate,
                                           benchmark::Counter::kIs1000);
}

// Our routine (and, with full, also our full routine _f) beside OpenBLAS on one shape.
template <class T>
void add(const char* op, char uplo, char trans, i64 n, i64 k, bool full = false, i64 inc = 1) {
  for (int side = full ? -1 : 0; side < 2; ++side) {
    std::string name = std::string(1, letter<T>) + op + "/" + uplo + trans + "/n=" + std::to_string(n) +
                       (k >= 0 ? "/k=" + std::to_string(k) : "") + (inc != 1 ? "/inc=" + std::to_string(inc) : "");
    name += side == -1 ? "/ours_f" : side == 0 ? "/ours" : "/openblas";
    std::string o = op;
    benchmark::RegisterBenchmark(
        name.c_str(),
        [=](benchmark::State& st) { run<T>(st, o, uplo, trans, n, k, side <= 0, side == -1 ? "_f" : "", inc); })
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
  benchmark::RegisterBenchmark("stream_read/64MB", [](benchmark::State& st) {
    stream_read(st, i64(8) << 20);
  })->Unit(benchmark::kMillisecond);
  for (i64 n : {1024, 4096, 8192})
    for (const char* op : {"tpmv", "tpsv"})
      for (char u : {'u', 'l'})
        for (char t : {'n', 't'}) {
          add<double>(op, u, t, n, -1);
          add<float>(op, u, t, n, -1);
        }
  for (i64 k : {1, 4, 32, 128, 256, 600})
    for (const char* op : {"tbmv", "tbsv"})
      for (char u : {'u', 'l'})
        for (char t : {'n', 't'}) {
          const i64 n = k == 600 ? 200000 : 1000000;
          add<double>(op, u, t, n, k);
          add<float>(op, u, t, n, k);
        }
  // Complex packed routines.
  for (i64 n : {1024, 4096})
    for (const char* op : {"tpmv", "tpsv"})
      for (char u : {'u', 'l'})
        for (char t : {'n', 'c'}) {
          add<vek_complex8>(op, u, t, n, -1);
          add<vek_complex16>(op, u, t, n, -1);
        }
  // The complex band entries on both sides of their thresholds, beside the full routine.
  for (const char* op : {"tbmv", "tbsv"})
    for (char t : {'n', 't'}) {
      for (i64 n : {63, 64}) {
        add<vek_complex8>(op, 'l', t, n, 4, true);
        add<vek_complex16>(op, 'l', t, n, 4, true);
      }
      for (i64 n : {255, 256}) add<vek_complex8>(op, 'u', t, n, 4, true);
      for (i64 k : {500, 501}) {
        add<vek_complex8>(op, 'u', t, 1001, k, true);
        add<vek_complex16>(op, 'u', t, 1001, k, true);
      }
      for (i64 k : {1, 32, 256}) {
        add<vek_complex8>(op, 'l', t, 100000, k, true);
        add<vek_complex16>(op, 'l', t, 100000, k, true);
      }
    }
  // The complex full routines' transposed forms on a wide band (n > 1000, k > 500, where the entries
  // take them) and at n < 64, on the unit stride and with increment 2.
  for (const char* op : {"tbmv", "tbsv"})
    for (char u : {'u', 'l'})
      for (char t : {'t', 'c'})
        for (i64 inc : {1, 2}) {
          add<vek_complex8>(op, u, t, 2000, 600, false, inc);
          add<vek_complex16>(op, u, t, 2000, 600, false, inc);
          add<vek_complex8>(op, u, t, 63, 16, false, inc);
          add<vek_complex16>(op, u, t, 63, 16, false, inc);
        }
  // The complex band forms at n = 4000 and 10^5, band k = 16, 64, 256: the solve in every form, the
  // multiply transposed and conjugate-transposed (both entries run their level-1 paths here).
  for (i64 n : {4000, 100000})
    for (i64 k : {16, 64, 256})
      for (const char* op : {"tbsv", "tbmv"})
        for (char u : {'u', 'l'})
          for (char t : {'n', 't', 'c'}) {
            if (op[2] == 'm' && t == 'n') continue;
            add<vek_complex8>(op, u, t, n, k);
            add<vek_complex16>(op, u, t, n, k);
          }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
