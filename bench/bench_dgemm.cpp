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
#include <cfloat>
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
using bench::cell;
using bench::duration;

// ---- the two precisions ----

// What differs between DGEMM and SGEMM: the names on both sides, our declaration, the unit
// roundoff, and the names of the peak loop.
template <class T>
struct Precision;

template <>
struct Precision<double> {
  static constexpr const char* label = "dgemm";
  static constexpr const char* title = "DGEMM";
  static constexpr const char* ours = "vek_blas_qj_xdgemm";
  static constexpr const char* peer = "dgemm_";
  using OursFn = decltype(vek_blas_qj_xdgemm);
  static constexpr double unit_roundoff = DBL_EPSILON / 2;

  static constexpr const char* peak_prefix = "peak/sse2-mul-add/";
  static constexpr const char* peak_text = "SSE2 mulpd + addpd";
};

template <>
struct Precision<float> {
  static constexpr const char* label = "sgemm";
  static constexpr const char* title = "SGEMM";
  static constexpr const char* ours = "vek_blas_qj_xsgemm";
  static constexpr const char* peer = "sgemm_";
  using OursFn = decltype(vek_blas_qj_xsgemm);
  static constexpr double unit_roundoff = FLT_EPSILON / 2;

  static constexpr const char* peak_prefix = "peak/sse-mulps-addps/";
  static constexpr const char* peak_text = "SSE mulps + addps";
};

// Our entry: 64-bit counts by address.
template <class T>
using OursShape = void(const char*, const char*, const vek_int*, const vek_int*, const vek_int*, const T*,
                       const T*, const vek_int*, const T*, const vek_int*, const T*, T*, const vek_int*);
static_assert(std::is_same_v<Precision<double>::OursFn, OursShape<double>>, "DGEMM's declaration changed");
static_assert(std::is_same_v<Precision<float>::OursFn, OursShape<float>>, "SGEMM's declaration changed");

template <class T>
using PeerFn = bench::fortran_gemm<T>;

constexpr double kAlpha = 0.75;
constexpr double kBeta = 1.0;

struct Shape {
  const char* label;  // shown in the table
  const char* key;    // part of the benchmark name
  i64 m, n, k;
  bool small;  // timed per call in nanoseconds; repetitions from the command line
  bool once;   // timed by one call on each side and checked after it
};
constexpr Shape kShapes[] = {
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
constexpr std::size_t kShapeCount = std::size(kShapes);
// The large shapes: each repetition runs for at least this long, and this many repetitions.
constexpr double kLargeMinTime = 0.3;
constexpr int kLargeRepetitions = 3;

double flops(const Shape& s) { return 2.0 * double(s.m) * double(s.n) * double(s.k); }

constexpr const char* kRate = "GFLOPS";  // shown as GFLOP per second

// ---- the SSE peak ----

// Six chains of each kind cover a latency of 3 cycles on two ports of each kind; seven use all
// sixteen registers (with the factor and the addend). The machine's peak is the faster of the two.
struct PeakLoop {
  int chains;
  double (*run)(i64);
};
template <class T>
constexpr PeakLoop kPeakLoops[] = {{6, bench::peak_loop<T, 6>}, {7, bench::peak_loop<T, 7>}};

template <class T>
std::string peak_name(const PeakLoop& p) {
  return std::string(Precision<T>::peak_prefix) + std::to_string(p.chains) + "+" + std::to_string(p.chains);
}

// ---- the peers ----

bench::Peers peers;

void open_peers() { peers.open(); }

// ---- one precision's benchmark ----

template <class T>
class GemmBench {
  using P = Precision<T>;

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
    bench::fill_signed(a_, mk, 1);
    bench::fill_signed(b_, kn, 2);
    bench::fill_signed(c0_, mn, 3);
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

  // After the timed runs: the timed-once shapes are compared when each side made exactly one call
  // into its C, and every other shape gets its paired ratio.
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
    std::printf("\n== %s, one thread, C := 0.75*A*B + 1.0*C, 'N','N', ld = rows, 2 MiB-aligned arrays\n", P::title);
    std::printf("GFLOP/s: 2*m*n*k / wall time of one call (1 GFLOP = 1e9), best of the repetitions;\n");
    std::printf("time/call: the shortest of the repetitions.\n");
    bench::print_openblas_line(peers.openblas);
    std::printf("Ours: %s %s\n", P::ours, ours_ ? vek_core_library_path() : "(absent)");
    std::printf("Peak: %s GFLOP/s, independent %s chains on %d + %d registers (no FMA,\n",
                cell(peak, "%.2f").c_str(), P::peak_text, peak_chains, peak_chains);
    std::printf("  -march=core2), the faster of the loops with 6 + 6 and 7 + 7 registers.\n");
    std::printf("ratio: ours GFLOP/s over OpenBLAS's (each the best of its repetitions); paired: the median\n");
    std::printf("  speed ratio of rounds calling both back to back (steadier on a busy machine; not for the\n");
    std::printf("  shapes timed once). Flag '<': paired (else ratio) below 0.95.\n");
    std::printf("Check: largest |ours - OpenBLAS| over twice the rounding-error bound of one result; above 1\n");
    std::printf("  is a disagreement (the timings then measure a wrong result).\n\n");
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

  // One call of a side on a shape, into that side's C.
  void call(int side, std::size_t shape) {
    const Shape& s = kShapes[shape];
    const T alpha = T(kAlpha), beta = T(kBeta);
    T* c = c_[shape][side];
    if (side == 0) {
      const i64 m = s.m, n = s.n, k = s.k;
      ours_("N", "N", &m, &n, &k, &alpha, a_, &m, b_, &k, &beta, c, &m);
    } else {
      const int m = int(s.m), n = int(s.n), k = int(s.k);
      peer_("N", "N", &m, &n, &k, &alpha, a_, &m, b_, &k, &beta, c, &m, 1, 1);
    }
  }

  // Each side's computed element lies within gamma(k+2)*(|alpha|*(|A||B|)ij + |beta*C0ij|) of the
  // exact one, gamma(q) = q*u/(1 - q*u), u the unit roundoff; so two correct results differ by at
  // most twice that. The largest difference of the two C over that bound (with k standing in for
  // (|A||B|)ij, which it bounds); above 1 the results disagree.
  double worst_difference(std::size_t shape) const {
    const Shape& s = kShapes[shape];
    const double q = double(s.k + 2) * P::unit_roundoff;
    const double gamma = q / (1 - q);
    const T* x = c_[shape][0];
    const T* y = c_[shape][1];
    double worst = 0;
    for (i64 i = 0; i < s.m * s.n; ++i) {
      const double bound = 2 * gamma * (std::fabs(kAlpha) * double(s.k) + std::fabs(kBeta * double(c0_[i])));
      const double d = std::fabs(double(x[i]) - double(y[i])) / bound;
      if (!(d <= worst)) worst = d;  // a NaN sticks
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
    // A multiply and an add per chain and step, on every lane.
    const double flops_per_call = 2.0 * bench::sse<T>::lanes * p.chains * double(steps);
    benchmark::RegisterBenchmark(peak_name<T>(p).c_str(), [&p, flops_per_call](benchmark::State& st) {
      for (auto _ : st) benchmark::DoNotOptimize(p.run(steps));
      bench::set_rate(st, kRate, flops_per_call);
    })->UseRealTime()->Unit(benchmark::kMicrosecond);
  }

  // The paired rounds of ours and OpenBLAS on one shape (a turn of about 50 us at least), within
  // a budget of about 3 seconds, 5 to 101 rounds; negative when a side did not run.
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
    double worst = 0;   // worst_difference
    int calls[2] = {};  // calls each side made into its C since it was reset (the timed-once shapes)
  };

  typename P::OursFn* ours_ = nullptr;
  PeerFn<T>* peer_ = nullptr;
  // A, B and the starting C are shared by all shapes (column-major, leading dimensions m, k and
  // m: each shape uses the first elements of the arrays); each shape has a C of its own on each
  // side.
  T* a_ = nullptr;
  T* b_ = nullptr;
  T* c0_ = nullptr;
  T* c_[kShapeCount][2] = {};  // [shape][0 ours, 1 OpenBLAS]
  Check checks_[kShapeCount];
  double paired_[kShapeCount] = {};
};

GemmBench<double> dgemm;
GemmBench<float> sgemm;

}  // namespace

int main(int argc, char** argv) {
  return bench::run_suites(argc, argv, kRate, open_peers, peers.missing, dgemm, sgemm);
}
