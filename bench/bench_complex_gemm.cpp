// CGEMM and ZGEMM of our library against OpenBLAS, single-threaded, C := alpha*op(A)*op(B) + beta*C,
// with the processor's SSE multiply-add peak of each precision (mulps + addps, mulpd + addpd)
// measured in the same run as the yardstick. Shapes: square n = 500, 1000, 2000 and 3000 with both
// operands as stored ('N', 'N'; 2000 and 3000 timed once), square 1000 with A transposed ('T', 'N')
// and 2000 with B transposed ('N', 'T', timed once), and small cubes m = n = k = 3, 4, 7 and 10,
// where the time of one call is what matters. Every benchmark reports GFLOP/s counted as
// 8*m*n*k real floating-point operations per call (a complex multiply-add is four multiplications
// and four additions), and the run ends with a table per type: shape, ours, OpenBLAS, their ratio
// and ours as a share of the peak.
//
// beta is 1 + 0i throughout (the update of a blocked factorisation, and the only beta with which
// the small cubes take the small-matrix road), alpha 0.75 - 0.5i (a scalar that packing has to
// apply).
//
// Our GEMMs are found by name through the core's loader, as the core finds them; OpenBLAS is
// opened by full path (32-bit integers). Both sides compute every shape from equal inputs and the
// results are compared element by element against a rounding-error bound (before the first
// timing, or after the single timed call of the shapes timed once), so a benchmark never times a
// call that computes something else.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <emmintrin.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "bench_support.hpp"
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;

// ---- the two types ----

template <class T>
struct Precision;

template <>
struct Precision<vek_complex8> : bench::complex_gemm<vek_complex8> {
  static constexpr const char* peak_prefix = "peak/sse-mulps-addps/";
  static constexpr const char* peak_text = "SSE mulps + addps";
};

template <>
struct Precision<vek_complex16> : bench::complex_gemm<vek_complex16> {
  static constexpr const char* peak_prefix = "peak/sse2-mulpd-addpd/";
  static constexpr const char* peak_text = "SSE2 mulpd + addpd";
};

constexpr double kAlphaRe = 0.75, kAlphaIm = -0.5;

using Shape = bench::GemmShape;
const std::vector<Shape> kShapes = {
    {"square 500", "500x500x500", 500, 500, 500, false, false},
    {"square 1000", "1000x1000x1000", 1000, 1000, 1000, false, false},
    {"square 2000", "2000x2000x2000", 2000, 2000, 2000, false, true},
    {"square 3000", "3000x3000x3000", 3000, 3000, 3000, false, true},
    {"A^T 1000", "1000x1000x1000TN", 1000, 1000, 1000, false, false, 'T', 'N'},
    {"B^T 2000", "2000x2000x2000NT", 2000, 2000, 2000, false, true, 'N', 'T'},
    {"small 3", "3x3x3", 3, 3, 3, true, false},
    {"small 4", "4x4x4", 4, 4, 4, true, false},
    {"small 7", "7x7x7", 7, 7, 7, true, false},
    {"small 10", "10x10x10", 10, 10, 10, true, false},
};

// ---- the peers ----

bench::Peers peers;

void open_peers() { peers.open(); }

// ---- one type's benchmark ----

template <class T>
class GemmBench : public bench::GemmSuite<GemmBench<T>, T, Precision<T>> {
  using P = Precision<T>;
  using R = typename P::Real;

 public:
  static inline const std::vector<Shape>& shapes = kShapes;
  static T alpha() { return T{R(kAlphaRe), R(kAlphaIm)}; }
  static T beta() { return T{1, 0}; }
  static double flops(const Shape& s) { return 8.0 * double(s.m) * double(s.n) * double(s.k); }

  GemmBench() : bench::GemmSuite<GemmBench<T>, T, P>(peers) {}

  void print_head(double peak, int peak_chains) const {
    std::printf("\n== %s, one thread, C := (0.75 - 0.5i)*op(A)*op(B) + C, 'N','N' unless the shape's key ends\n"
                "   in the two option letters, ld = rows as stored, 2 MiB-aligned arrays\n",
                P::title);
    std::printf("GFLOP/s: 8*m*n*k / wall time of one call (1 GFLOP = 1e9), best of the repetitions;\n");
    std::printf("time/call: the shortest of the repetitions.\n");
    this->print_sides_and_peak(peak, peak_chains);
    std::printf("ratio: ours GFLOP/s over OpenBLAS's; paired: the median speed ratio of rounds calling both\n");
    std::printf("  back to back (not for the shapes timed once). Flag '<': paired (else ratio) below 0.95.\n");
    std::printf("Check: largest |ours - OpenBLAS| over twice the rounding-error bound of one result; above 1\n");
    std::printf("  is a disagreement.\n\n");
  }

  // Each part of a computed element lies within gamma(k+2)*(|alpha|*2k + |C0|) of the exact one
  // (|alpha| the sum of the magnitudes of its parts; every part of A and B is at most 1, so the
  // magnitudes of the k products sum to at most 2k per part), gamma(q) = q*u/(1 - q*u); two correct
  // results differ by at most twice that. The largest difference over that bound; above 1 the
  // results disagree. The timed calls repeat on the same C, so the bound is taken from the
  // element as it was before the last call, estimated by the larger of the two results.
  double worst_difference(std::size_t shape) const {
    const Shape& s = shapes[shape];
    const double q = double(s.k + 2) * P::unit_roundoff;
    const double gamma = q / (1 - q);
    const double amag = std::fabs(kAlphaRe) + std::fabs(kAlphaIm);
    const R* x = reinterpret_cast<const R*>(this->c_[shape][0]);
    const R* y = reinterpret_cast<const R*>(this->c_[shape][1]);
    double worst = 0;
    for (i64 i = 0; i < 2 * s.m * s.n; ++i) {
      const double size = std::max(std::fabs(double(x[i])), std::fabs(double(y[i])));
      const double bound = 2 * gamma * (amag * 2.0 * double(s.k) + size);
      const double d = std::fabs(double(x[i]) - double(y[i])) / bound;
      if (!(d <= worst)) worst = d;
    }
    return worst;
  }
};

GemmBench<vek_complex8> cgemm;
GemmBench<vek_complex16> zgemm;

}  // namespace

int main(int argc, char** argv) {
  return bench::run_suites(argc, argv, "GFLOPS", open_peers, peers.missing, cgemm, zgemm);
}
