// DGEMM and SGEMM of our library against OpenBLAS, single-threaded, C := alpha*A*B + beta*C with
// both operands as stored ('N', 'N'), with the processor's SSE multiply-add peak of each precision
// (mulpd + addpd, mulps + addps) measured in the same run as the yardstick. Shapes: square n = 500,
// 1000, 2000 and 4000 (4000 timed once), two panels (a rank-256 update 2000 x 2000 x 256 and a
// narrow 2000 x 64 x 2000 product), and small cubes m = n = k = 2, 4, 7, 10, where the time of one
// call is what matters. Every benchmark reports GFLOP/s counted as 2*m*n*k floating-point
// operations per call (1 GFLOP = 1e9), and the run ends with a table per precision: shape, ours,
// OpenBLAS, their ratio and ours as a share of the peak.
//
// beta is 1 throughout (the update of a blocked factorisation, and the only beta with which the
// small cubes take the small-matrix road), alpha 0.75 (a scalar that packing has to apply).
//
// Our GEMMs are found by name through the core's loader, as the core finds them; OpenBLAS is
// opened by full path (32-bit integers). Before the first timing of a shape both sides compute it
// from equal inputs and the results are compared element by element against a rounding-error
// bound, so a benchmark never times a call that computes something else (the largest square,
// timed once, is compared after its timed calls instead).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <emmintrin.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "bench_support.hpp"
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;

// ---- the two precisions ----

// What differs between DGEMM and SGEMM: the names on both sides, our declaration and the unit
// roundoff (the support header's traits), and the names of the peak loop.
template <class T>
struct Precision;

template <>
struct Precision<double> : bench::real_gemm<double> {
  static constexpr const char* peak_prefix = "peak/sse2-mul-add/";
  static constexpr const char* peak_text = "SSE2 mulpd + addpd";
};

template <>
struct Precision<float> : bench::real_gemm<float> {
  static constexpr const char* peak_prefix = "peak/sse-mulps-addps/";
  static constexpr const char* peak_text = "SSE mulps + addps";
};

// Our entry: 64-bit counts by address.
template <class T>
using OursShape = void(const char*, const char*, const vek_int*, const vek_int*, const vek_int*, const T*,
                       const T*, const vek_int*, const T*, const vek_int*, const T*, T*, const vek_int*);
static_assert(std::is_same_v<Precision<double>::OursFn, OursShape<double>>, "DGEMM's declaration changed");
static_assert(std::is_same_v<Precision<float>::OursFn, OursShape<float>>, "SGEMM's declaration changed");

constexpr double kAlpha = 0.75;
constexpr double kBeta = 1.0;

using Shape = bench::GemmShape;
const std::vector<Shape> kShapes = {
    {"square 500", "500x500x500", 500, 500, 500, false, false},
    {"square 1000", "1000x1000x1000", 1000, 1000, 1000, false, false},
    {"square 2000", "2000x2000x2000", 2000, 2000, 2000, false, false},
    {"square 4000", "4000x4000x4000", 4000, 4000, 4000, false, true},
    {"panel k=256", "2000x2000x256", 2000, 2000, 256, false, false},
    {"panel n=64", "2000x64x2000", 2000, 64, 2000, false, false},
    {"small 2", "2x2x2", 2, 2, 2, true, false},
    {"small 4", "4x4x4", 4, 4, 4, true, false},
    {"small 7", "7x7x7", 7, 7, 7, true, false},
    {"small 10", "10x10x10", 10, 10, 10, true, false},
};

// ---- the peers ----

bench::Peers peers;

void open_peers() { peers.open(); }

// ---- one precision's benchmark ----

template <class T>
class GemmBench : public bench::GemmSuite<GemmBench<T>, T, Precision<T>> {
  using P = Precision<T>;

 public:
  static inline const std::vector<Shape>& shapes = kShapes;
  static T alpha() { return T(kAlpha); }
  static T beta() { return T(kBeta); }
  static double flops(const Shape& s) { return 2.0 * double(s.m) * double(s.n) * double(s.k); }

  GemmBench() : bench::GemmSuite<GemmBench<T>, T, P>(peers) {}

  void print_head(double peak, int peak_chains) const {
    std::printf("\n== %s, one thread, C := 0.75*A*B + 1.0*C, 'N','N', ld = rows, 2 MiB-aligned arrays\n", P::title);
    std::printf("GFLOP/s: 2*m*n*k / wall time of one call (1 GFLOP = 1e9), best of the repetitions;\n");
    std::printf("time/call: the shortest of the repetitions.\n");
    this->print_sides_and_peak(peak, peak_chains);
    std::printf("ratio: ours GFLOP/s over OpenBLAS's (each the best of its repetitions); paired: the median\n");
    std::printf("  speed ratio of rounds calling both back to back (steadier on a busy machine; not for the\n");
    std::printf("  shapes timed once). Flag '<': paired (else ratio) below 0.95.\n");
    std::printf("Check: largest |ours - OpenBLAS| over twice the rounding-error bound of one result; above 1\n");
    std::printf("  is a disagreement (the timings then measure a wrong result).\n\n");
  }

  // Each side's computed element lies within gamma(k+2)*(|alpha|*(|A||B|)ij + |beta*C0ij|) of the
  // exact one, gamma(q) = q*u/(1 - q*u), u the unit roundoff; so two correct results differ by at
  // most twice that. The largest difference of the two C over that bound (with k standing in for
  // (|A||B|)ij, which it bounds); above 1 the results disagree.
  double worst_difference(std::size_t shape) const {
    const Shape& s = shapes[shape];
    const double q = double(s.k + 2) * P::unit_roundoff;
    const double gamma = q / (1 - q);
    const T* x = this->c_[shape][0];
    const T* y = this->c_[shape][1];
    double worst = 0;
    for (i64 i = 0; i < s.m * s.n; ++i) {
      const double bound = 2 * gamma * (std::fabs(kAlpha) * double(s.k) + std::fabs(kBeta * double(this->c0_[i])));
      const double d = std::fabs(double(x[i]) - double(y[i])) / bound;
      if (!(d <= worst)) worst = d;  // a NaN sticks
    }
    return worst;
  }
};

GemmBench<double> dgemm;
GemmBench<float> sgemm;

}  // namespace

int main(int argc, char** argv) {
  return bench::run_suites(argc, argv, "GFLOPS", open_peers, peers.missing, dgemm, sgemm);
}
