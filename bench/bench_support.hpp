// The SSE multiply-add peak loop the GEMM benchmarks measure beside their kernels, the peers of
// the GEMM benchmarks (our entries and OpenBLAS's), and the main program of the benchmarks that
// keep their results for a summary.
#pragma once

#include <emmintrin.h>

#include <cfloat>
#include <string>

#include "bench_common.hpp"
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "vek/core.h"

namespace bench {

// ---- the SSE peak ----

// One SSE register of R and the multiply and add the peak loop issues on it.
template <class R>
struct sse;
template <>
struct sse<float> {
  using V = __m128;
  static constexpr int lanes = 4;
  // One float ulp: 2^20 steps grow a product chain by e^(1/8) and add 1/8 to a sum chain.
  static constexpr float factor = 1.0f + 0x1p-23f, addend = 0x1p-23f;
  static V set1(float v) { return _mm_set1_ps(v); }
  static V mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V add(V a, V b) { return _mm_add_ps(a, b); }
  static double first(V v) { return _mm_cvtss_f32(v); }
};
template <>
struct sse<double> {
  using V = __m128d;
  static constexpr int lanes = 2;
  static constexpr double factor = 1.0 + 0x1p-40, addend = 0x1p-40;
  static V set1(double v) { return _mm_set1_pd(v); }
  static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static double first(V v) { return _mm_cvtsd_f64(v); }
};

// Chains multiply chains and as many add chains, each a register that only depends on itself, so
// the loop runs at the issue rate of the multiply and add units; the faster of 6 + 6 and 7 + 7
// registers is the machine's peak. The factor and the addend keep every value normal. One call
// does 2 * lanes * Chains * steps floating-point operations.
template <class R, int Chains>
__attribute__((noinline)) double peak_loop(i64 steps) {
  using S = sse<R>;
  typename S::V f = S::set1(S::factor), g = S::set1(S::addend), m[Chains], a[Chains];
  for (int i = 0; i < Chains; ++i) {
    // Different starting values: equal chains would be computed once.
    m[i] = S::set1(R(1.0 + 0.125 * i));
    a[i] = S::set1(R(0.125 * i));
  }
  // Opaque to the compiler, so that it can neither fold the chains nor shorten them.
  asm volatile("" : "+x"(f), "+x"(g));
  for (int i = 0; i < Chains; ++i) asm volatile("" : "+x"(m[i]), "+x"(a[i]));
  for (i64 s = 0; s < steps; ++s) {
#pragma GCC unroll 8
    for (int i = 0; i < Chains; ++i) {
      m[i] = S::mul(m[i], f);
      a[i] = S::add(a[i], g);
    }
  }
  typename S::V sum = S::set1(0);
  for (int i = 0; i < Chains; ++i) sum = S::add(sum, S::add(m[i], a[i]));
  return S::first(sum);
}

// ---- the GEMM peers ----

// OpenBLAS's Fortran ?gemm_: 32-bit integers, and the two hidden lengths of the option characters.
template <class T>
using fortran_gemm = void(const char*, const char*, const int*, const int*, const int*, const T*, const T*,
                          const int*, const T*, const int*, const T*, T*, const int*, std::size_t, std::size_t);

// Our library through the core's loader and OpenBLAS by full path, and a line for each of them
// (or of their entries) that could not be had.
struct Peers {
  bool core_loaded = false;
  OpenBlas openblas;
  std::string missing;

  void open() {
    core_loaded = vek_core_load(nullptr) == 0;
    if (!core_loaded)
      missing += std::string("ours: the core could not load the kernel library: ") + vek_core_last_error() + "\n";
    openblas = open_openblas();
    if (!openblas.lib) missing += "OpenBLAS: " + openblas.error + "\n";
  }

  // Our entry of the given name and OpenBLAS's, each null (and its absence noted) when missing.
  template <class Ours, class Peer>
  void find(const char* ours_name, Ours*& ours, const char* peer_name, Peer*& peer) {
    if (core_loaded) {
      ours = reinterpret_cast<Ours*>(vek_core_kernel(ours_name));
      if (!ours) missing += std::string("ours: ") + ours_name + " is not exported\n";
    }
    if (openblas.lib) {
      peer = reinterpret_cast<Peer*>(dlsym(openblas.lib, peer_name));
      if (!peer) missing += std::string("OpenBLAS: no ") + peer_name + "\n";
    }
  }
};

// The two complex GEMMs: our entry and OpenBLAS's, their names and the unit roundoff.
template <class T>
struct complex_gemm;
template <>
struct complex_gemm<vek_complex8> {
  using Real = float;
  static constexpr const char* label = "cgemm";
  static constexpr const char* title = "CGEMM";
  static constexpr const char* ours = "vek_blas_qj_xcgemm";
  static constexpr const char* peer = "cgemm_";
  using OursFn = decltype(vek_blas_qj_xcgemm);
  static constexpr double unit_roundoff = FLT_EPSILON / 2;
};
template <>
struct complex_gemm<vek_complex16> {
  using Real = double;
  static constexpr const char* label = "zgemm";
  static constexpr const char* title = "ZGEMM";
  static constexpr const char* ours = "vek_blas_qj_xzgemm";
  static constexpr const char* peer = "zgemm_";
  using OursFn = decltype(vek_blas_qj_xzgemm);
  static constexpr double unit_roundoff = DBL_EPSILON / 2;
};

// ---- the main program ----

// The main program of a benchmark that keeps its results: reads the benchmark options of the
// command line, calls setup() (which opens the peers and registers the benchmarks; false ends the
// program with status 1), runs the benchmarks with a Collector of the counter and hands it to
// finish() for the summary.
template <class Setup, class Finish>
int run_collected(int argc, char** argv, const char* counter, Setup&& setup, Finish&& finish) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!setup()) return 1;
  Collector reporter(Collector::options_for(STDOUT_FILENO), counter);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  finish(static_cast<const Collector&>(reporter));
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}

// run_collected over suites, one per precision: open() opens the peers, then every suite opens,
// makes its pool and registers its benchmarks (each step over all the suites in turn); after the
// runs every suite takes the results (after_runs) and prints its summary, then what open() found
// missing is printed.
template <class Open, class... Suite>
int run_suites(int argc, char** argv, const char* counter, Open&& open, const std::string& missing, Suite&... suites) {
  return run_collected(
      argc, argv, counter,
      [&] {
        open();
        (suites.open(), ...);
        (suites.make_pool(), ...);
        (suites.register_all(), ...);
        return true;
      },
      [&](const Collector& reporter) {
        (suites.after_runs(reporter), ...);
        (suites.print_summary(reporter), ...);
        if (!missing.empty()) std::printf("\n%s", missing.c_str());
      });
}

}  // namespace bench
