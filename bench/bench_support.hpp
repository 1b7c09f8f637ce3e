// The SSE multiply-add peak loop the GEMM benchmarks measure beside their kernels, the peers of
// the GEMM benchmarks (our entries and OpenBLAS's), and the main program of the benchmarks that
// keep their results for a summary.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_common.hpp"
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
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

// The two real GEMMs: our entry and OpenBLAS's, their names and the unit roundoff.
template <class T>
struct real_gemm;
template <>
struct real_gemm<float> {
  using Real = float;
  static constexpr const char* label = "sgemm";
  static constexpr const char* title = "SGEMM";
  static constexpr const char* ours = "vek_blas_qj_xsgemm";
  static constexpr const char* peer = "sgemm_";
  using OursFn = decltype(vek_blas_qj_xsgemm);
  static constexpr double unit_roundoff = FLT_EPSILON / 2;
  static constexpr int parts = 1;
};
template <>
struct real_gemm<double> {
  using Real = double;
  static constexpr const char* label = "dgemm";
  static constexpr const char* title = "DGEMM";
  static constexpr const char* ours = "vek_blas_qj_xdgemm";
  static constexpr const char* peer = "dgemm_";
  using OursFn = decltype(vek_blas_qj_xdgemm);
  static constexpr double unit_roundoff = DBL_EPSILON / 2;
  static constexpr int parts = 1;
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
  static constexpr int parts = 2;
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
  static constexpr int parts = 2;
};

// ---- the GEMM summary ----

// The table of a GEMM summary: a row per shape with both rates, their ratio, the paired ratio,
// the share of the peak, both times per call and the check, then a line if any check failed.
// bench_name(shape, side) names a side's benchmark (0 ours, 1 OpenBLAS).
template <class Shape, class Check, class Name>
void print_gemm_table(const Collector& c, const char* title, double peak, const Shape* shapes, std::size_t count,
                      const Check* checks, const double* paired, Name&& bench_name) {
  std::printf("%-12s %-15s %12s %16s %7s %7s %10s %12s %14s %9s  %s\n", "shape", "m x n x k", "ours GFLOP/s",
              "OpenBLAS GFLOP/s", "ratio", "paired", "% of peak", "ours/call", "OpenBLAS/call", "check", "flags");
  bool disagree = false;
  for (std::size_t i = 0; i < count; ++i) {
    const Shape& s = shapes[i];
    const double ours = c.rate(bench_name(s, 0));
    const double peer = c.rate(bench_name(s, 1));
    const double ratio = ours > 0 && peer > 0 ? ours / peer : -1;
    const double share = ours > 0 && peak > 0 ? 100.0 * ours / peak : -1;
    std::string verdict = "-";
    if (checks[i].done) {
      verdict = cell(checks[i].worst, "%.3g");
      if (!(checks[i].worst <= 1)) {
        verdict += " !";
        disagree = true;
      }
    }
    const double steady = paired[i] > 0 ? paired[i] : ratio;
    const char* flags = steady > 0 && steady < 0.95 ? "<" : "";
    std::printf("%-12s %-15s %12s %16s %7s %7s %10s %12s %14s %9s  %s\n", s.label, s.key, cell(ours, "%.2f").c_str(),
                cell(peer, "%.2f").c_str(), cell(ratio, "%.3f").c_str(), cell(paired[i], "%.3f").c_str(),
                cell(share, "%.1f").c_str(), duration(c.seconds(bench_name(s, 0))).c_str(),
                duration(c.seconds(bench_name(s, 1))).c_str(), verdict.c_str(), flags);
  }
  if (disagree) std::printf("\nDISAGREEMENT of %s with OpenBLAS: see the rows marked '!'\n", title);
  std::fflush(stdout);
}

// The table of a small-GEMM summary: a row per case with both times per call, our rate, the
// ratio, the paired ratio, OpenBLAS's rate and the check, then a line if any check failed.
// bench_name(case, side) names a side's benchmark (0 ours, 1 OpenBLAS), key(case) the case.
template <class Case, class Name, class Key>
void print_small_gemm_table(const Collector& c, const char* title, const std::vector<Case>& cases,
                            const std::vector<double>& checks, const std::vector<double>& paired, Name&& bench_name,
                            Key&& key) {
  std::printf("%-24s %10s %12s %14s %7s %7s %12s %9s\n", "case", "ours/call", "OpenBLAS/call", "ours GFLOP/s",
              "ratio", "paired", "OB GFLOP/s", "check");
  bool disagree = false;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& s = cases[i];
    const double to = c.seconds(bench_name(s, 0)), tp = c.seconds(bench_name(s, 1));
    const double ratio = to > 0 && tp > 0 ? tp / to : -1;
    std::string verdict = cell(checks[i], "%.3g");
    if (checks[i] > 1) {
      verdict += " !";
      disagree = true;
    }
    std::printf("%-24s %10s %12s %14s %7s %7s %12s %9s\n", key(s).c_str(), duration(to).c_str(), duration(tp).c_str(),
                cell(c.rate(bench_name(s, 0)), "%.2f").c_str(), cell(ratio, "%.3f").c_str(),
                cell(paired[i], "%.3f").c_str(), cell(c.rate(bench_name(s, 1)), "%.2f").c_str(), verdict.c_str());
  }
  if (disagree) std::printf("\nDISAGREEMENT of %s with OpenBLAS: see the rows marked '!'\n", title);
  std::fflush(stdout);
}

// The paired rounds of ours and OpenBLAS on one case (a turn of about 50 us at least), within a
// budget of about budget_s seconds, 5 to 101 rounds: paired_ratios' figure for OpenBLAS beside ours;
// negative when a side did not run. call(side) makes one call of that side.
template <class Call>
double paired_gemm_ratio(const Collector& c, const std::string& ours_name, const std::string& peer_name,
                         double budget_s, Call&& call) {
  const double t_ours = c.seconds(ours_name), t_peer = c.seconds(peer_name);
  if (t_ours <= 0 || t_peer <= 0) return -1;
  const i64 calls = calls_per_turn(std::max(t_ours, t_peer));
  const int rounds = rounds_for(budget_s, double(calls) * (t_ours + t_peer), 5, 101);
  return paired_ratios(2, rounds, calls, call)[1];
}

// ---- the large-GEMM suite ----

// One shape of a GEMM benchmark.
struct GemmShape {
  const char* label;  // shown in the table
  const char* key;    // part of the benchmark name
  i64 m, n, k;
  bool small;  // timed per call in nanoseconds; repetitions from the command line
  bool once;   // timed by one call on each side and checked after it
  char transa = 'N', transb = 'N';  // op(A), op(B); a transposed operand is stored k x m or n x k
};

// One SSE peak loop: its chains of each kind and the loop.
struct PeakLoop {
  int chains;
  double (*run)(i64);
};

// The GEMM benchmarks of one value type with the SSE peak of its precision: our entry and
// OpenBLAS's on every shape, C := alpha*op(A)*op(B) + beta*C. P the GEMM traits with the peak's
// names (peak_prefix, peak_text). D, the program's own class, supplies the shapes (D::shapes, a
// std::vector<GemmShape>), alpha and beta (D::alpha(), D::beta()), the flops of a shape
// (D::flops), the head of the summary (print_head(peak, chains)) and worst_difference(shape):
// the largest difference of the two C over the rounding-error bound.
template <class D, class T, class P>
class GemmSuite {
  using R = typename P::Real;
  static constexpr const char* kRate = "GFLOPS";
  // The large shapes: each repetition runs for at least this long, and this many repetitions.
  static constexpr double kLargeMinTime = 0.3;
  static constexpr int kLargeRepetitions = 3;
  // Six chains of each kind cover a latency of 3 cycles on two ports of each kind; seven use all
  // sixteen registers (with the factor and the addend). The machine's peak is the faster of the two.
  static constexpr PeakLoop kPeakLoops[] = {{6, peak_loop<R, 6>}, {7, peak_loop<R, 7>}};

 public:
  explicit GemmSuite(Peers& peers) : peers_(peers) {}

  void open() { peers_.find(P::ours, ours_, P::peer, peer_); }

  void make_pool() {
    i64 mk = 0, kn = 0, mn = 0;
    for (const GemmShape& s : D::shapes) {
      mk = std::max(mk, s.m * s.k);
      kn = std::max(kn, s.k * s.n);
      mn = std::max(mn, s.m * s.n);
    }
    a_ = array(mk);
    b_ = array(kn);
    c0_ = array(mn);
    fill_signed(reinterpret_cast<R*>(a_), P::parts * mk, 1);
    fill_signed(reinterpret_cast<R*>(b_), P::parts * kn, 2);
    fill_signed(reinterpret_cast<R*>(c0_), P::parts * mn, 3);
    c_.resize(D::shapes.size());
    for (std::size_t i = 0; i < D::shapes.size(); ++i)
      for (T*& c : c_[i]) c = array(D::shapes[i].m * D::shapes[i].n);
    checks_.assign(D::shapes.size(), Check{});
    paired_.assign(D::shapes.size(), 0.0);
  }

  void register_all() {
    for (const PeakLoop& p : kPeakLoops) register_peak(p);
    for (std::size_t i = 0; i < D::shapes.size(); ++i) {
      if (ours_) register_shape(i, 0);
      if (peer_) register_shape(i, 1);
    }
  }

  // After the timed runs: the timed-once shapes are compared when each side made exactly one call
  // into its C, and every other shape gets its paired ratio.
  void after_runs(const Collector& c) {
    for (std::size_t i = 0; i < D::shapes.size(); ++i) {
      if (D::shapes[i].once) {
        if (ours_ && peer_ && checks_[i].calls[0] == 1 && checks_[i].calls[1] == 1)
          checks_[i] = {true, self().worst_difference(i), {1, 1}};
        paired_[i] = -1;
      } else {
        paired_[i] = paired_ratio(c, i);
      }
    }
  }

  void print_summary(const Collector& c) const {
    double peak = -1;
    int peak_chains = 0;
    for (const PeakLoop& p : kPeakLoops)
      if (c.rate(peak_name(p)) > peak) {
        peak = c.rate(peak_name(p));
        peak_chains = p.chains;
      }
    static_cast<const D&>(*this).print_head(peak, peak_chains);
    print_gemm_table(c, P::title, peak, D::shapes.data(), D::shapes.size(), checks_.data(), paired_.data(),
                     bench_name);
  }

 protected:
  // The summary's lines on OpenBLAS, our library and the peak.
  void print_sides_and_peak(double peak, int peak_chains) const {
    print_openblas_line(peers_.openblas);
    std::printf("Ours: %s %s\n", P::ours, ours_ ? vek_core_library_path() : "(absent)");
    std::printf("Peak: %s GFLOP/s, independent %s chains on %d + %d registers (no FMA,\n",
                cell(peak, "%.2f").c_str(), P::peak_text, peak_chains, peak_chains);
    std::printf("  -march=core2), the faster of the loops with 6 + 6 and 7 + 7 registers.\n");
  }

  // A, B and the starting C are shared by all shapes (column-major, leading dimensions as
  // stored: each shape uses the first elements of the arrays); each shape has a C of its own on
  // each side.
  T* a_ = nullptr;
  T* b_ = nullptr;
  T* c0_ = nullptr;
  std::vector<std::array<T*, 2>> c_;  // [shape][0 ours, 1 OpenBLAS]

 private:
  struct Check {
    bool done = false;
    double worst = 0;   // worst_difference
    int calls[2] = {};  // calls each side made into its C since it was reset (the timed-once shapes)
  };

  D& self() { return static_cast<D&>(*this); }

  static T* array(i64 count) { return static_cast<T*>(huge_array(std::size_t(count) * sizeof(T))); }

  static std::string peak_name(const PeakLoop& p) {
    return std::string(P::peak_prefix) + std::to_string(p.chains) + "+" + std::to_string(p.chains);
  }

  static std::string bench_name(const GemmShape& s, int side) {
    return std::string(P::label) + "/" + s.key + (side == 0 ? "/ours" : "/openblas");
  }

  void reset_c(std::size_t shape, int side) {
    const GemmShape& s = D::shapes[shape];
    std::memcpy(c_[shape][side], c0_, std::size_t(s.m * s.n) * sizeof(T));
  }

  // One call of a side on a shape, into that side's C.
  void call(int side, std::size_t shape) {
    const GemmShape& s = D::shapes[shape];
    const T alpha = D::alpha(), beta = D::beta();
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

  void check_up_front(std::size_t shape) {
    for (int side = 0; side < 2; ++side) {
      reset_c(shape, side);
      call(side, shape);
    }
    checks_[shape] = {true, self().worst_difference(shape), {}};
  }

  void register_shape(std::size_t shape, int side) {
    const GemmShape& s = D::shapes[shape];
    auto* b = benchmark::RegisterBenchmark(bench_name(s, side).c_str(), [this, shape, side](benchmark::State& st) {
      const GemmShape& s = D::shapes[shape];
      if (!s.once && !checks_[shape].done && ours_ && peer_) check_up_front(shape);
      if (s.once) reset_c(shape, side);
      for (auto _ : st) {
        call(side, shape);
        benchmark::ClobberMemory();
      }
      if (s.once) checks_[shape].calls[side] += int(st.iterations());
      set_rate(st, kRate, D::flops(s));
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
    const double flops_per_call = 2.0 * sse<R>::lanes * p.chains * double(steps);
    benchmark::RegisterBenchmark(peak_name(p).c_str(), [&p, flops_per_call](benchmark::State& st) {
      for (auto _ : st) benchmark::DoNotOptimize(p.run(steps));
      set_rate(st, kRate, flops_per_call);
    })->UseRealTime()->Unit(benchmark::kMicrosecond);
  }

  // The paired rounds of ours and OpenBLAS on one shape, within a budget of about 3 seconds.
  double paired_ratio(const Collector& c, std::size_t shape) {
    const GemmShape& s = D::shapes[shape];
    return paired_gemm_ratio(c, bench_name(s, 0), bench_name(s, 1), 3.0,
                             [this, shape](int side) { call(side, shape); });
  }

  Peers& peers_;
  typename P::OursFn* ours_ = nullptr;
  fortran_gemm<T>* peer_ = nullptr;
  std::vector<Check> checks_;
  std::vector<double> paired_;
};

// ---- the small-GEMM suite ----

// One case of a small-GEMM benchmark.
struct SmallCase {
  i64 m, n, k;
  char ta, tb;
  bool unit_alpha;  // alpha = 1, else the usual alpha of the value type
  bool c_off;       // C starts 8 bytes past a 16-byte boundary
};

inline std::string small_case_key(const SmallCase& c) {
  char b[64];
  std::snprintf(b, sizeof b, "%lldx%lldx%lld/%c%c%s%s", (long long)c.m, (long long)c.n, (long long)c.k, c.ta, c.tb,
                c.unit_alpha ? "/alpha1" : "", c.c_off ? "/c+8" : "");
  return b;
}

// What the small-GEMM suite needs of a value type beside its GEMM traits: the usual alpha and
// its text, the flops of one multiply-add, and the rounding-error bound of one part of a result.
template <class T>
struct small_value;
template <class R>
struct real_small_value {
  static constexpr const char* alpha_text = "alpha 0.75 unless marked alpha1";
  static constexpr double madd_flops = 2.0;
  static R alpha(bool unit) { return unit ? R(1) : R(0.75); }
  static R one() { return 1; }
  // Each result lies within gamma(k+1)*(|alpha|*k + |C0|) of the exact one (every element of A
  // and B is at most 1), gamma(q) = q*u/(1 - q*u).
  static constexpr int extra_k = 1;
  static constexpr double alpha_abs = 0.75, product_abs = 1.0;
};
template <class T, class R>
struct complex_small_value {
  static constexpr const char* alpha_text = "alpha 0.75 - 0.5i unless marked alpha1 (1 + 0i)";
  static constexpr double madd_flops = 8.0;
  static T alpha(bool unit) { return unit ? T{1, 0} : T{R(0.75), R(-0.5)}; }
  static T one() { return T{1, 0}; }
  // Each part of a result lies within gamma(k+2)*(|alpha| * 2k + |C0|) of the exact one (every
  // part of A and B is at most 1), gamma(q) = q*u/(1 - q*u).
  static constexpr int extra_k = 2;
  static constexpr double alpha_abs = 1.25, product_abs = 2.0;
};
template <>
struct small_value<float> : real_small_value<float> {};
template <>
struct small_value<double> : real_small_value<double> {};
template <>
struct small_value<vek_complex8> : complex_small_value<vek_complex8, float> {};
template <>
struct small_value<vek_complex16> : complex_small_value<vek_complex16, double> {};

// The small-GEMM benchmarks of one value type: our entry and OpenBLAS's on every case, C :=
// alpha*op(A)*op(B) + C, beta = 1; P the GEMM traits (real_gemm or complex_gemm). Before the first
// timing of a case both sides compute it from equal inputs and the results are compared against
// the rounding-error bound; the summary prints the table per case.
template <class T, class P>
class SmallGemmSuite {
  using V = small_value<T>;
  using R = typename P::Real;
  static constexpr i64 kMax = 10;
  static constexpr const char* kRate = "GFLOPS";

 public:
  SmallGemmSuite(Peers& peers, const std::vector<SmallCase>& cases) : peers_(peers), cases_(cases) {}

  void open() { peers_.find(P::ours, ours_, P::peer, peer_); }

  // One pool of operands for every case (A and B hold at least 10 x 10 elements whichever way
  // they are read); a C of 10 x 10 (+1) for each side.
  void make_pool() {
    a_ = array(kMax * kMax);
    b_ = array(kMax * kMax);
    c0_ = array(kMax * kMax + 1);
    fill_signed(reinterpret_cast<R*>(a_), P::parts * kMax * kMax, 1);
    fill_signed(reinterpret_cast<R*>(b_), P::parts * kMax * kMax, 2);
    fill_signed(reinterpret_cast<R*>(c0_), P::parts * (kMax * kMax + 1), 3);
    for (T*& c : c_) c = array(kMax * kMax + 1);
    checks_.assign(cases_.size(), -1);
    paired_.assign(cases_.size(), -1);
  }

  void register_all() {
    for (std::size_t i = 0; i < cases_.size(); ++i) {
      if (ours_) register_case(i, 0);
      if (peer_) register_case(i, 1);
    }
  }

  void after_runs(const Collector& c) {
    for (std::size_t i = 0; i < cases_.size(); ++i) paired_[i] = paired_ratio(c, i);
  }

  void print_summary(const Collector& c) const {
    std::printf("\n== %s small, one thread, C := alpha*op(A)*op(B) + C, ld = stored rows\n", P::title);
    std::printf("%s; c+8: C 8 bytes off a 16-byte boundary.\n", V::alpha_text);
    print_openblas_line(peers_.openblas);
    std::printf("Ours: %s %s\n", P::ours, ours_ ? vek_core_library_path() : "(absent)");
    std::printf("ratio: OpenBLAS time over ours (best repetitions); paired: median of the same ratio over rounds\n");
    std::printf("  calling both back to back. check: largest difference over the rounding-error bound (> 1 wrong).\n\n");
    print_small_gemm_table(c, P::title, cases_, checks_, paired_, bench_name, small_case_key);
  }

 private:
  static T* array(i64 count) { return static_cast<T*>(huge_array(std::size_t(count) * sizeof(T))); }

  static std::string bench_name(const SmallCase& s, int side) {
    return std::string(P::label) + "/" + small_case_key(s) + (side == 0 ? "/ours" : "/openblas");
  }

  T* c_of(const SmallCase& s, int side) const { return c_[side] + (s.c_off ? 1 : 0); }

  void reset_c(const SmallCase& s, int side) {
    std::memcpy(c_of(s, side), c0_, std::size_t(s.m * s.n) * sizeof(T));
  }

  void call(int side, const SmallCase& s) {
    const T alpha = V::alpha(s.unit_alpha), beta = V::one();
    const i64 lda = s.ta == 'N' ? s.m : s.k, ldb = s.tb == 'N' ? s.k : s.n;
    T* c = c_of(s, side);
    if (side == 0) {
      ours_(&s.ta, &s.tb, &s.m, &s.n, &s.k, &alpha, a_, &lda, b_, &ldb, &beta, c, &s.m);
    } else {
      const int m = int(s.m), n = int(s.n), k = int(s.k), la = int(lda), lb = int(ldb);
      peer_(&s.ta, &s.tb, &m, &n, &k, &alpha, a_, &la, b_, &lb, &beta, c, &m, 1, 1);
    }
  }

  // One call on each side from the same C; two correct results differ by at most twice the
  // value type's bound.
  double check(const SmallCase& s) {
    for (int side = 0; side < 2; ++side) {
      reset_c(s, side);
      call(side, s);
    }
    const double q = double(s.k + V::extra_k) * P::unit_roundoff;
    const double gamma = q / (1 - q);
    const double amag = s.unit_alpha ? 1.0 : V::alpha_abs;
    const R* x = reinterpret_cast<const R*>(c_of(s, 0));
    const R* y = reinterpret_cast<const R*>(c_of(s, 1));
    const R* c0 = reinterpret_cast<const R*>(c0_);
    double worst = 0;
    for (i64 i = 0; i < P::parts * s.m * s.n; ++i) {
      const double bound = 2 * gamma * (amag * V::product_abs * double(s.k) + std::fabs(double(c0[i])));
      const double d = std::fabs(double(x[i]) - double(y[i])) / bound;
      if (!(d <= worst)) worst = d;
    }
    return worst;
  }

  void register_case(std::size_t i, int side) {
    const SmallCase& s = cases_[i];
    auto* b = benchmark::RegisterBenchmark(bench_name(s, side).c_str(), [this, i, side](benchmark::State& st) {
      const SmallCase& s = cases_[i];
      if (checks_[i] < 0 && ours_ && peer_) checks_[i] = check(s);
      reset_c(s, side);
      for (auto _ : st) {
        call(side, s);
        benchmark::ClobberMemory();
      }
      set_rate(st, kRate, V::madd_flops * double(s.m) * double(s.n) * double(s.k));
    });
    b->UseRealTime()->Unit(benchmark::kNanosecond);
  }

  double paired_ratio(const Collector& c, std::size_t i) {
    const SmallCase& s = cases_[i];
    if (c.seconds(bench_name(s, 0)) <= 0 || c.seconds(bench_name(s, 1)) <= 0) return -1;
    for (int side = 0; side < 2; ++side) reset_c(s, side);
    return paired_gemm_ratio(c, bench_name(s, 0), bench_name(s, 1), 0.3, [this, &s](int side) { call(side, s); });
  }

  Peers& peers_;
  const std::vector<SmallCase>& cases_;
  typename P::OursFn* ours_ = nullptr;
  fortran_gemm<T>* peer_ = nullptr;
  T* a_ = nullptr;
  T* b_ = nullptr;
  T* c0_ = nullptr;
  T* c_[2] = {};
  std::vector<double> checks_, paired_;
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
