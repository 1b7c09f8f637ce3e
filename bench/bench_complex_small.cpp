// Small CGEMM and ZGEMM of our library against OpenBLAS, single-threaded, through the public
// entries: vek_blas_qj_xcgemm / vek_blas_qj_xzgemm on our side (which hand 3 <= m, n <= 10,
// 1 <= k <= 10 with beta = 1 + 0i to the small-matrix kernels) and cgemm_ / zgemm_ on the other.
// C := alpha*op(A)*op(B) + C with beta = 1 + 0i throughout.
//
// Cases: every cube m = n = k = 3 .. 10 with both operands as stored ('N','N'), a few non-cubes,
// all nine operand cases at the sizes 4 and 10, alpha = 1 + 0i beside the usual 0.75 - 0.5i (the
// two arithmetic forms of the kernels), and C one element off a 16-byte boundary. Leading
// dimensions are the stored row counts. The time of one call is what matters at these sizes: every
// benchmark reports nanoseconds per call and GFLOP/s counted as 8*m*n*k, and the run ends with a
// table per type: ours, OpenBLAS, their ratio from Google Benchmark's best repetitions and the
// median ratio of paired rounds that call both sides back to back (the steadier figure on a
// shared machine).
//
// Our GEMMs are found by name through the core's loader, as the core finds them; OpenBLAS is
// opened by full path (32-bit integers). Before the first timing both sides compute the case
// from equal inputs and the results are compared against a rounding-error bound, so a benchmark
// never times a call that computes something else.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using bench::cell;
using bench::duration;

template <class T>
using Precision = bench::complex_gemm<T>;

template <class T>
using PeerFn = bench::fortran_gemm<T>;

struct Case {
  i64 m, n, k;
  char ta, tb;
  bool unit_alpha;  // alpha = 1 + 0i, else 0.75 - 0.5i
  bool c_off;       // C starts 8 bytes past a 16-byte boundary
};

std::vector<Case> make_cases() {
  std::vector<Case> cs;
  for (i64 s = 3; s <= 10; ++s) cs.push_back({s, s, s, 'N', 'N', false, false});
  const i64 others[][3] = {{10, 10, 1}, {10, 10, 4}, {3, 10, 10}, {10, 3, 10}, {8, 5, 2}, {5, 7, 9}, {9, 9, 6}};
  for (const auto& o : others) cs.push_back({o[0], o[1], o[2], 'N', 'N', false, false});
  const char letters[] = {'N', 'T', 'C'};
  for (i64 s : {4, 10})
    for (char ta : letters)
      for (char tb : letters)
        if (ta != 'N' || tb != 'N') cs.push_back({s, s, s, ta, tb, false, false});
  for (i64 s : {4, 7, 10}) cs.push_back({s, s, s, 'N', 'N', true, false});
  for (i64 s : {4, 7, 10}) cs.push_back({s, s, s, 'N', 'N', false, true});
  return cs;
}
const std::vector<Case> kCases = make_cases();

double flops(const Case& c) { return 8.0 * double(c.m) * double(c.n) * double(c.k); }

std::string case_key(const Case& c) {
  char b[64];
  std::snprintf(b, sizeof b, "%lldx%lldx%lld/%c%c%s%s", (long long)c.m, (long long)c.n, (long long)c.k, c.ta, c.tb,
                c.unit_alpha ? "/alpha1" : "", c.c_off ? "/c+8" : "");
  return b;
}

constexpr const char* kRate = "GFLOPS";

bench::Peers peers;

void open_peers() { peers.open(); }

template <class T>
class SmallBench {
  using P = Precision<T>;
  using R = typename P::Real;
  static constexpr i64 kMax = 10;

 public:
  void open() { peers.find(P::ours, ours_, P::peer, peer_); }

  // One pool of operands for every case (A and B hold at least 10 x 10 elements whichever way
  // they are read); a C of 10 x 10 (+1) for each side.
  void make_pool() {
    a_ = array(kMax * kMax);
    b_ = array(kMax * kMax);
    c0_ = array(kMax * kMax + 1);
    bench::fill_signed(reinterpret_cast<R*>(a_), 2 * kMax * kMax, 1);
    bench::fill_signed(reinterpret_cast<R*>(b_), 2 * kMax * kMax, 2);
    bench::fill_signed(reinterpret_cast<R*>(c0_), 2 * (kMax * kMax + 1), 3);
    for (T*& c : c_) c = array(kMax * kMax + 1);
    checks_.assign(kCases.size(), -1);
    paired_.assign(kCases.size(), -1);
  }

  void register_all() {
    for (std::size_t i = 0; i < kCases.size(); ++i) {
      if (ours_) register_case(i, 0);
      if (peer_) register_case(i, 1);
    }
  }

  void after_runs(const bench::Collector& c) {
    for (std::size_t i = 0; i < kCases.size(); ++i) paired_[i] = paired_ratio(c, i);
  }

  void print_summary(const bench::Collector& c) const {
    std::printf("\n== %s small, one thread, C := alpha*op(A)*op(B) + C, ld = stored rows\n", P::title);
    std::printf("alpha 0.75 - 0.5i unless marked alpha1 (1 + 0i); c+8: C 8 bytes off a 16-byte boundary.\n");
    bench::print_openblas_line(peers.openblas);
    std::printf("Ours: %s %s\n", P::ours, ours_ ? vek_core_library_path() : "(absent)");
    std::printf("ratio: OpenBLAS time over ours (best repetitions); paired: median of the same ratio over rounds\n");
    std::printf("  calling both back to back. check: largest difference over the rounding-error bound (> 1 wrong).\n\n");
    std::printf("%-24s %10s %12s %14s %7s %7s %12s %9s\n", "case", "ours/call", "OpenBLAS/call", "ours GFLOP/s",
                "ratio", "paired", "OB GFLOP/s", "check");
    bool disagree = false;
    for (std::size_t i = 0; i < kCases.size(); ++i) {
      const Case& s = kCases[i];
      const double to = c.seconds(bench_name(s, 0)), tp = c.seconds(bench_name(s, 1));
      const double ratio = to > 0 && tp > 0 ? tp / to : -1;
      std::string verdict = cell(checks_[i], "%.3g");
      if (checks_[i] > 1) {
        verdict += " !";
        disagree = true;
      }
      std::printf("%-24s %10s %12s %14s %7s %7s %12s %9s\n", case_key(s).c_str(), duration(to).c_str(),
                  duration(tp).c_str(), cell(c.rate(bench_name(s, 0)), "%.2f").c_str(), cell(ratio, "%.3f").c_str(),
                  cell(paired_[i], "%.3f").c_str(), cell(c.rate(bench_name(s, 1)), "%.2f").c_str(), verdict.c_str());
    }
    if (disagree) std::printf("\nDISAGREEMENT of %s with OpenBLAS: see the rows marked '!'\n", P::title);
    std::fflush(stdout);
  }

 private:
  static T* array(i64 count) { return static_cast<T*>(bench::huge_array(std::size_t(count) * sizeof(T))); }

  static std::string bench_name(const Case& s, int side) {
    return std::string(P::label) + "/" + case_key(s) + (side == 0 ? "/ours" : "/openblas");
  }

  T* c_of(const Case& s, int side) const { return c_[side] + (s.c_off ? 1 : 0); }

  void reset_c(const Case& s, int side) { std::memcpy(c_of(s, side), c0_, std::size_t(s.m * s.n) * sizeof(T)); }

  void call(int side, const Case& s) {
    const T alpha = s.unit_alpha ? T{1, 0} : T{R(0.75), R(-0.5)}, beta{1, 0};
    const i64 lda = s.ta == 'N' ? s.m : s.k, ldb = s.tb == 'N' ? s.k : s.n;
    T* c = c_of(s, side);
    if (side == 0) {
      ours_(&s.ta, &s.tb, &s.m, &s.n, &s.k, &alpha, a_, &lda, b_, &ldb, &beta, c, &s.m);
    } else {
      const int m = int(s.m), n = int(s.n), k = int(s.k), la = int(lda), lb = int(ldb);
      peer_(&s.ta, &s.tb, &m, &n, &k, &alpha, a_, &la, b_, &lb, &beta, c, &m, 1, 1);
    }
  }

  // One call on each side from the same C; each part of a result lies within gamma(k+2)*(|alpha|
  // * 2k + |C0|) of the exact one (every part of A and B is at most 1), gamma(q) = q*u/(1 - q*u),
  // and two correct results differ by at most twice that.
  double check(const Case& s) {
    for (int side = 0; side < 2; ++side) {
      reset_c(s, side);
      call(side, s);
    }
    const double q = double(s.k + 2) * P::unit_roundoff;
    const double gamma = q / (1 - q);
    const double amag = s.unit_alpha ? 1.0 : 1.25;
    const R* x = reinterpret_cast<const R*>(c_of(s, 0));
    const R* y = reinterpret_cast<const R*>(c_of(s, 1));
    const R* c0 = reinterpret_cast<const R*>(c0_);
    double worst = 0;
    for (i64 i = 0; i < 2 * s.m * s.n; ++i) {
      const double bound = 2 * gamma * (amag * 2.0 * double(s.k) + std::fabs(double(c0[i])));
      const double d = std::fabs(double(x[i]) - double(y[i])) / bound;
      if (!(d <= worst)) worst = d;
    }
    return worst;
  }

  void register_case(std::size_t i, int side) {
    const Case& s = kCases[i];
    auto* b = benchmark::RegisterBenchmark(bench_name(s, side).c_str(), [this, i, side](benchmark::State& st) {
      const Case& s = kCases[i];
      if (checks_[i] < 0 && ours_ && peer_) checks_[i] = check(s);
      reset_c(s, side);
      for (auto _ : st) {
        call(side, s);
        benchmark::ClobberMemory();
      }
      bench::set_rate(st, kRate, flops(s));
    });
    b->UseRealTime()->Unit(benchmark::kNanosecond);
  }

  double paired_ratio(const bench::Collector& c, std::size_t i) {
    const Case& s = kCases[i];
    const double t_ours = c.seconds(bench_name(s, 0)), t_peer = c.seconds(bench_name(s, 1));
    if (t_ours <= 0 || t_peer <= 0) return -1;
    const i64 calls = bench::calls_per_turn(std::max(t_ours, t_peer));
    const int rounds = bench::rounds_for(0.3, double(calls) * (t_ours + t_peer), 5, 101);
    for (int side = 0; side < 2; ++side) reset_c(s, side);
    return bench::paired_ratios(2, rounds, calls, [this, &s](int side) { call(side, s); })[1];
  }

  typename P::OursFn* ours_ = nullptr;
  PeerFn<T>* peer_ = nullptr;
  T* a_ = nullptr;
  T* b_ = nullptr;
  T* c0_ = nullptr;
  T* c_[2] = {};
  std::vector<double> checks_, paired_;
};

SmallBench<vek_complex8> cgemm;
SmallBench<vek_complex16> zgemm;

}  // namespace

int main(int argc, char** argv) {
  return bench::run_suites(argc, argv, kRate, open_peers, peers.missing, cgemm, zgemm);
}
