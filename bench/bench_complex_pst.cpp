// The plain complex GEMM (cgemm_pst, zgemm_pst) against OpenBLAS cgemm_/zgemm_, single-threaded,
// on the small and skinny products it serves: 16x16x16, 64x64x64, 300x4x300, 4x300x300 and
// 300x300x4 (m x n x k), in the three forms it chooses between (NN: column update; TN: dot
// products; TT with beta zero: tiled), beta = 1 + 0i (0 for the tiled form), alpha = 0.6 + 0.8i.
// Speed is counted as 8*m*n*k floating-point operations per call (GFLOP/s).
//
// Our routines are found by name through the core's loader, OpenBLAS is opened by full path
// (32-bit integers). Before the first timing of a case both sides compute it from equal inputs
// and C is compared element by element against a rounding-error bound, so a benchmark never
// times a call that computes something else. The run ends with a table: case, ours, OpenBLAS,
// the ratio of the best runs and the paired ratio (median of back-to-back rounds).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common.hpp"
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using bench::cell;

template <class E>
using ours_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const E*, const E*, const i64*,
                     const E*, const i64*, const E*, E*, const i64*);
template <class E>
using peer_fn = void(const char*, const char*, const int*, const int*, const int*, const E*, const E*, const int*,
                     const E*, const int*, const E*, E*, const int*, std::size_t, std::size_t);

struct Shape {
  i64 m, n, k;
};
constexpr Shape kShapes[] = {{16, 16, 16}, {64, 64, 64}, {300, 4, 300}, {4, 300, 300}, {300, 300, 4}};
struct Form {
  char ta, tb;
  bool beta_zero;
  const char* label;
};
constexpr Form kForms[] = {{'N', 'N', false, "NN"}, {'T', 'N', false, "TN"}, {'T', 'T', true, "TT0"}};

struct Case {
  bool single;
  Shape s;
  Form f;
  std::string name(int side) const {
    return std::string(single ? "cgemm" : "zgemm") + "/" + f.label + "/" + std::to_string(s.m) + "x" +
           std::to_string(s.n) + "x" + std::to_string(s.k) + (side == 0 ? "/ours" : "/openblas");
  }
  double flops() const { return 8.0 * double(s.m) * double(s.n) * double(s.k); }
};

std::vector<Case> cases;
void* ours[2];
void* peer[2];
bench::OpenBlas openblas;

// Operands of one case, filled with exact values in [-1, 1).
template <class E>
struct Operands {
  i64 lda, ldb, ldc;
  std::vector<E> a, b, c;
  explicit Operands(const Case& cs) {
    const bool na = cs.f.ta == 'N', nb = cs.f.tb == 'N';
    lda = na ? cs.s.m : cs.s.k;
    ldb = nb ? cs.s.k : cs.s.n;
    ldc = cs.s.m;
    a.resize(std::size_t(lda * (na ? cs.s.k : cs.s.m)));
    b.resize(std::size_t(ldb * (nb ? cs.s.n : cs.s.k)));
    c.resize(std::size_t(ldc * cs.s.n));
    using R = decltype(E{}.re);
    bench::fill_signed(reinterpret_cast<R*>(a.data()), i64(2 * a.size()), 1);
    bench::fill_signed(reinterpret_cast<R*>(b.data()), i64(2 * b.size()), 2);
    bench::fill_signed(reinterpret_cast<R*>(c.data()), i64(2 * c.size()), 3);
  }
};

template <class E>
void call(const Case& cs, int side, Operands<E>& o) {
  const E alpha{0.6f, 0.8f};
  const E beta{cs.f.beta_zero ? 0.0f : 1.0f, 0.0f};
  if (side == 0) {
    reinterpret_cast<ours_fn<E>*>(ours[cs.single ? 0 : 1])(&cs.f.ta, &cs.f.tb, &cs.s.m, &cs.s.n, &cs.s.k, &alpha,
                                                            o.a.data(), &o.lda, o.b.data(), &o.ldb, &beta, o.c.data(),
                                                            &o.ldc);
  } else {
    const int m = int(cs.s.m), n = int(cs.s.n), k = int(cs.s.k), lda = int(o.lda), ldb = int(o.ldb), ldc = int(o.ldc);
    reinterpret_cast<peer_fn<E>*>(peer[cs.single ? 0 : 1])(&cs.f.ta, &cs.f.tb, &m, &n, &k, &alpha, o.a.data(), &lda,
                                                            o.b.data(), &ldb, &beta, o.c.data(), &ldc, 1, 1);
  }
}

// Largest difference between the two sides on one call from equal inputs, in units of the
// rounding-error bound (k + 4)*eps*(sum of |products| + |C|); above 1 is a disagreement.
template <class E>
double compare(const Case& cs) {
  Operands<E> x(cs), y(cs);
  call(cs, 0, x);
  call(cs, 1, y);
  const double eps = sizeof(E) == 8 ? FLT_EPSILON : DBL_EPSILON;
  const double bound = 8.0 * double(cs.s.k + 4) * eps * (6.0 * double(cs.s.k) + 2.0);
  double worst = 0;
  for (std::size_t e = 0; e < x.c.size(); ++e) {
    worst = std::max(worst, std::fabs(double(x.c[e].re) - double(y.c[e].re)) / bound);
    worst = std::max(worst, std::fabs(double(x.c[e].im) - double(y.c[e].im)) / bound);
  }
  return worst;
}

constexpr const char* kRate = "GFLOPS";

template <class E>
void run_case(benchmark::State& st, const Case& cs, int side) {
  Operands<E> o(cs);
  for (auto _ : st) {
    call(cs, side, o);
    benchmark::ClobberMemory();
  }
  bench::set_rate(st, kRate, cs.flops());
}

void register_case(std::size_t ci, int side) {
  benchmark::RegisterBenchmark(cases[ci].name(side).c_str(), [ci, side](benchmark::State& st) {
    const Case& cs = cases[ci];
    if (cs.single) run_case<vek_complex8>(st, cs, side);
    else run_case<vek_complex16>(st, cs, side);
  })->UseRealTime()->Unit(benchmark::kMicrosecond);
}

void print_summary(const bench::Collector& c) {
  std::printf("\n%-28s %10s %10s %8s %8s %8s\n", "case", "ours GF/s", "peer GF/s", "best", "paired", "agree");
  for (const Case& cs : cases) {
    const double ro = c.rate(cs.name(0)), rp = c.rate(cs.name(1));
    const double to = c.seconds(cs.name(0)), tp = c.seconds(cs.name(1));
    double paired = -1;
    if (to > 0 && tp > 0) {
      const i64 calls = bench::calls_per_turn(std::max(to, tp));
      const int rounds = bench::rounds_for(1.0, double(calls) * (to + tp), 5, 51);
      auto ratios = [&](auto tag) {
        using E = decltype(tag);
        Operands<E> o(cs);
        return bench::paired_ratios(2, rounds, calls, [&](int side) { call(cs, side, o); });
      };
      paired = cs.single ? ratios(vek_complex8{})[1] : ratios(vek_complex16{})[1];
    }
    const double agree = cs.single ? compare<vek_complex8>(cs) : compare<vek_complex16>(cs);
    std::string name = cs.name(0);
    name.resize(name.size() - 5);
    std::printf("%-28s %10s %10s %8s %8s %8s\n", name.c_str(), cell(ro, "%.2f").c_str(), cell(rp, "%.2f").c_str(),
                cell(ro > 0 && rp > 0 ? ro / rp : -1, "%.2f").c_str(), cell(paired, "%.2f").c_str(),
                agree <= 1 ? "yes" : "NO");
  }
  std::printf("(best: ratio of the best runs, ours/OpenBLAS in speed; paired: median of back-to-back rounds)\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "cannot load the kernel library: %s\n", vek_core_last_error());
    return 1;
  }
  ours[0] = vek_core_kernel("vek_blas_qj_cgemm_pst");
  ours[1] = vek_core_kernel("vek_blas_qj_zgemm_pst");
  openblas = bench::open_openblas();
  if (!openblas.lib) {
    std::fprintf(stderr, "%s\n", openblas.error.c_str());
    return 1;
  }
  peer[0] = dlsym(openblas.lib, "cgemm_");
  peer[1] = dlsym(openblas.lib, "zgemm_");
  if (!ours[0] || !ours[1] || !peer[0] || !peer[1]) {
    std::fprintf(stderr, "a routine is missing\n");
    return 1;
  }
  bench::print_openblas_line(openblas);
  for (bool single : {true, false})
    for (const Form& f : kForms)
      for (const Shape& s : kShapes) cases.push_back(Case{single, s, f});
  for (const Case& cs : cases) {
    const double w = cs.single ? compare<vek_complex8>(cs) : compare<vek_complex16>(cs);
    if (!(w <= 1)) {
      std::fprintf(stderr, "%s: ours and OpenBLAS disagree (%.3g bounds)\n", cs.name(0).c_str(), w);
      return 1;
    }
  }
  for (std::size_t ci = 0; ci < cases.size(); ++ci)
    for (int side = 0; side < 2; ++side) register_case(ci, side);
  bench::Collector reporter(bench::Collector::options_for(STDOUT_FILENO), kRate);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_summary(reporter);
  benchmark::Shutdown();
  return 0;
}
