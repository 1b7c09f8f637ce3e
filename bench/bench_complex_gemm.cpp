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
using bench::cell;
using bench::duration;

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

template <class T>
using PeerFn = bench::fortran_gemm<T>;

constexpr double kAlphaRe = 0.75, kAlphaIm = -0.5;

struct Shape {
  const char* label;  // shown in the table
  const char* key;    // part of the benchmark name
  i64 m, n, k;
  bool small;  // timed per call in nanoseconds
  bool once;   // timed by one call on each side and checked after it
  char transa = 'N', transb = 'N';  // op(A), op(B); a transposed operand is stored k x m or n x k
};
constexpr Shape kShapes[] = {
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
constexpr std::size_t kShapeCount = std::size(kShapes);
constexpr double kLargeMinTime = 0.3;
constexpr int kLargeRepetitions = 3;

double flops(const Shape& s) { return 8.0 * double(s.m) * double(s.n) * double(s.k); }

constexpr const char* kRate = "GFLOPS";

// ---- the SSE peak ----

struct PeakLoop {
  int chains;
  double (*run)(i64);
};
template <class T>
constexpr PeakLoop kPeakLoops[] = {{6, bench::peak_loop<typename Precision<T>::Real, 6>},
                                   {7, bench::peak_loop<typename Precision<T>::Real, 7>}};

template <class T>
std::string peak_name(const PeakLoop& p) {
  return std::string(Precision<T>::peak_prefix) + std::to_string(p.chains) + "+" + std::to_string(p.chains);
}

// ---- the peers ----

bench::Peers peers;

void open_peers() { peers.open(); }

// ---- one type's benchmark ----

template <class T>
class GemmBench {
  using P = Precision<T>;
  using R = typename P::Real;

 public:
  void open() { peers.find(P::ours, ours_, P::peer, peer_); }

  void make_pool() {
    i64 mk = 0, kn = 0, mn = 0;
    for (const Shape& s : kShapes) {
      mk = std::max(mk, s.m * s.k);
      kn = std::max(kn, s.k * s.n);
      mn = std::max(mn, s.m * s.n);
    }
    a_ = array(mk);
    b_ = array(kn);
    c0_ = array(mn);
    bench::fill_signed(reinterpret_cast<R*>(a_), 2 * mk, 1);
    bench::fill_signed(reinterpret_cast<R*>(b_), 2 * kn, 2);
    bench::fill_signed(reinterpret_cast<R*>(c0_), 2 * mn, 3);
    for (std::size_t i = 0; i < kShapeCount; ++i)
      for (T*& c : c_[i]) c = array(kShapes[i].m * kShapes[i].n);
  }

  void register_all() {
    for (const PeakLoop& p : kPeakLoops<T>) register_peak(p);
    for (std::size_t i = 0; i < kShapeCount; ++i) {
      if (ours_) register_shape(i, 0);
      if (peer_) register_shape(i, 1);
    }
  }

  void after_runs(const bench::Collector& c) {
    for (std::size_t i = 0; i < kShapeCount; ++i) {
      if (kShapes[i].once) {
        if (ours_ && peer_ && checks_[i].calls[0] == 1 && checks_[i].calls[1] == 1)
          checks_[i] = {true, worst_difference(i), {1, 1}};
        paired_[i] = -1;
      } else {
        paired_[i] = paired_ratio(c, i);
      }
    }
  }

  void print_summary(const bench::Collector& c) const {
    double peak = -1;
    int peak_chains = 0;
    for (const PeakLoop& p : kPeakLoops<T>)
      if (c.rate(peak_name<T>(p)) > peak) {
        peak = c.rate(peak_name<T>(p));
        peak_chains = p.chains;
      }
    std::printf("\n== %s, one thread, C := (0.75 - 0.5i)*op(A)*op(B) + C, 'N','N' unless the shape's key ends\n"
                "   in the two option letters, ld = rows as stored, 2 MiB-aligned arrays\n",
                P::title);
    std::printf("GFLOP/s: 8*m*n*k / wall time of one call (1 GFLOP = 1e9), best of the repetitions;\n");
    std::printf("time/call: the shortest of the repetitions.\n");
    bench::print_openblas_line(peers.openblas);
    std::printf("Ours: %s %s\n", P::ours, ours_ ? vek_core_library_path() : "(absent)");
    std::printf("Peak: %s GFLOP/s, independent %s chains on %d + %d registers (no FMA,\n",
                cell(peak, "%.2f").c_str(), P::peak_text, peak_chains, peak_chains);
    std::printf("  -march=core2), the faster of the loops with 6 + 6 and 7 + 7 registers.\n");
    std::printf("ratio: ours GFLOP/s over OpenBLAS's; paired: the median speed ratio of rounds calling both\n");
    std::printf("  back to back (not for the shapes timed once). Flag '<': paired (else ratio) below 0.95.\n");
    std::printf("Check: largest |ours - OpenBLAS| over twice the rounding-error bound of one result; above 1\n");
    std::printf("  is a disagreement.\n\n");
    std::printf("%-12s %-15s %12s %16s %7s %7s %10s %12s %14s %9s  %s\n", "shape", "m x n x k", "ours GFLOP/s",
                "OpenBLAS GFLOP/s", "ratio", "paired", "% of peak", "ours/call", "OpenBLAS/call", "check", "flags");
    bool disagree = false;
    for (std::size_t i = 0; i < kShapeCount; ++i) {
      const Shape& s = kShapes[i];
      const double ours = c.rate(bench_name(s, 0));
      const double peer = c.rate(bench_name(s, 1));
      const double ratio = ours > 0 && peer > 0 ? ours / peer : -1;
      const double share = ours > 0 && peak > 0 ? 100.0 * ours / peak : -1;
      std::string verdict = "-";
      if (checks_[i].done) {
        verdict = cell(checks_[i].worst, "%.3g");
        if (!(checks_[i].worst <= 1)) {
          verdict += " !";
          disagree = true;
        }
      }
      const double steady = paired_[i] > 0 ? paired_[i] : ratio;
      const char* flags = steady > 0 && steady < 0.95 ? "<" : "";
      std::printf("%-12s %-15s %12s %16s %7s %7s %10s %12s %14s %9s  %s\n", s.label, s.key,
                  cell(ours, "%.2f").c_str(), cell(peer, "%.2f").c_str(), cell(ratio, "%.3f").c_str(),
                  cell(paired_[i], "%.3f").c_str(), cell(share, "%.1f").c_str(),
                  duration(c.seconds(bench_name(s, 0))).c_str(), duration(c.seconds(bench_name(s, 1))).c_str(),
                  verdict.c_str(), flags);
    }
    if (disagree) std::printf("\nDISAGREEMENT of %s with OpenBLAS: see the rows marked '!'\n", P::title);
    std::fflush(stdout);
  }

 private:
  static T* array(i64 count) { return static_cast<T*>(bench::huge_array(std::size_t(count) * sizeof(T))); }

  static std::string bench_name(const Shape& s, int side) {
    return std::string(P::label) + "/" + s.key + (side == 0 ? "/ours" : "/openblas");
  }

  void reset_c(std::size_t shape, int side) {
    const Shape& s = kShapes[shape];
    std::memcpy(c_[shape][side], c0_, std::size_t(s.m * s.n) * sizeof(T));
  }

  void call(int side, std::size_t shape) {
    const Shape& s = kShapes[shape];
    const T alpha{R(kAlphaRe), R(kAlphaIm)}, beta{1, 0};
    T* c = c_[shape][side];
    const char ta[2] = {s.transa, 0}, tb[2] = {s.transb, 0};
    const i64 lda = s.transa == 'N' ? s.m : s.k, ldb = s.transb == 'N' ? s.k : s.n;
    if (side == 0) {
      const i64 m = s.m, n = s.n, k = s.k;
      ours_(ta, tb, &m, &n, &k, &alpha, a_, &lda, b_, &ldb, &beta, c, &m);
    } else {
      const int m = int(s.m), n = int(s.n), k = int(s.k), la = int(lda), lb = int(ldb);
      peer_(ta, tb, &m, &n, &k, &alpha, a_, &la, b_, &lb, &beta, c, &m, 1, 1);
    }
  }

  // Each part of a computed element lies within gamma(k+2)*(|alpha|*2k + |C0|) of the exact one
  // (|alpha| the sum of the magnitudes of its parts; every part of A and B is at most 1, so the
  // magnitudes of the k products sum to at most 2k per part), gamma(q) = q*u/(1 - q*u); two correct
  // results differ by at most twice that. The largest difference over that bound; above 1 the
  // results disagree. The timed calls repeat on the same C, so the bound is taken from the
  // element as it was before the last call, estimated by the larger of the two results.
  double worst_difference(std::size_t shape) const {
    const Shape& s = kShapes[shape];
    const double q = double(s.k + 2) * P::unit_roundoff;
    const double gamma = q / (1 - q);
    const double amag = std::fabs(kAlphaRe) + std::fabs(kAlphaIm);
    const R* x = reinterpret_cast<const R*>(c_[shape][0]);
    const R* y = reinterpret_cast<const R*>(c_[shape][1]);
    double worst = 0;
    for (i64 i = 0; i < 2 * s.m * s.n; ++i) {
      const double size = std::max(std::fabs(double(x[i])), std::fabs(double(y[i])));
      const double bound = 2 * gamma * (amag * 2.0 * double(s.k) + size);
      const double d = std::fabs(double(x[i]) - double(y[i])) / bound;
      if (!(d <= worst)) worst = d;
    }
    return worst;
  }

  void check_up_front(std::size_t shape) {
    for (int side = 0; side < 2; ++side) {
      reset_c(shape, side);
      call(side, shape);
    }
    checks_[shape] = {true, worst_difference(shape), {}};
  }

  void register_shape(std::size_t shape, int side) {
    const Shape& s = kShapes[shape];
    auto* b = benchmark::RegisterBenchmark(bench_name(s, side).c_str(), [this, shape, side](benchmark::State& st) {
      const Shape& s = kShapes[shape];
      if (!s.once && !checks_[shape].done && ours_ && peer_) check_up_front(shape);
      if (s.once) reset_c(shape, side);
      for (auto _ : st) {
        call(side, shape);
        benchmark::ClobberMemory();
      }
      if (s.once) checks_[shape].calls[side] += int(st.iterations());
      bench::set_rate(st, kRate, flops(s));
    });
    b->UseRealTime();
    if (s.small) {
      b->Unit(benchmark::kNanosecond);
    } else if (s.once) {
      b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
    } else {
      b->Unit(benchmark::kMillisecond)->MinTime(kLargeMinTime)->Repetitions(kLargeRepetitions);
    }
  }

  static void register_peak(const PeakLoop& p) {
    constexpr i64 steps = i64(1) << 20;
    const double flops_per_call = 2.0 * bench::sse<R>::lanes * p.chains * double(steps);
    benchmark::RegisterBenchmark(peak_name<T>(p).c_str(), [&p, flops_per_call](benchmark::State& st) {
      for (auto _ : st) benchmark::DoNotOptimize(p.run(steps));
      bench::set_rate(st, kRate, flops_per_call);
    })->UseRealTime()->Unit(benchmark::kMicrosecond);
  }

  double paired_ratio(const bench::Collector& c, std::size_t shape) {
    const Shape& s = kShapes[shape];
    const double t_ours = c.seconds(bench_name(s, 0)), t_peer = c.seconds(bench_name(s, 1));
    if (t_ours <= 0 || t_peer <= 0) return -1;
    const i64 calls = bench::calls_per_turn(std::max(t_ours, t_peer));
    const int rounds = bench::rounds_for(3.0, double(calls) * (t_ours + t_peer), 5, 101);
    return bench::paired_ratios(2, rounds, calls, [this, shape](int side) { call(side, shape); })[1];
  }

  struct Check {
    bool done = false;
    double worst = 0;
    int calls[2] = {};
  };

  typename P::OursFn* ours_ = nullptr;
  PeerFn<T>* peer_ = nullptr;
  T* a_ = nullptr;
  T* b_ = nullptr;
  T* c0_ = nullptr;
  T* c_[kShapeCount][2] = {};
  Check checks_[kShapeCount];
  double paired_[kShapeCount] = {};
};

GemmBench<vek_complex8> cgemm;
GemmBench<vek_complex16> zgemm;

}  // namespace

int main(int argc, char** argv) {
  return bench::run_suites(argc, argv, kRate, open_peers, peers.missing, cgemm, zgemm);
}
