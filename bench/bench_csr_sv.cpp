// Sparse CSR triangular solves against Eigen's SparseMatrix triangularView<...>().solveInPlace
// (header-only, compiled here with the library's flags, single-threaded) and the memory-bandwidth
// bound of the bytes each solve must move, measured in the same run with a read sweep of the same size.
//
// Triangles of diagonally dominant matrices with 1e6+ stored entries in the triangle: banded (25
// diagonals), random (16 random columns per row) and power-law (row lengths ~ 1/rank, shuffled);
// the lower triangle (diagonal last in each row) and the upper one (diagonal first).
//
//   one vector     dcsr1ntlnf / dcsr0ntlnc (forward), dcsr1ntunf (backward), dcsr1ttlnf (the
//                  transpose, a backward scatter) against Eigen's row-major lower / upper
//                  triangularView and the transposed (column-major view) upper one;
//   many vectors   8, 32, 128 right-hand sides: dcsr1ntlnf__smout_par (C by columns, the work vector
//                  path) against Eigen on a column-major block, and dcsr0ntlnc__smout_par (C by
//                  rows) against Eigen on a row-major block; in the paired rounds also the
//                  transposed ttln and the upper ntun kinds of both layouts.
//
// Each iteration first copies the right-hand sides in (both sides alike), so that the repeated
// solves do not drift to subnormal values. BM_paired_* time the two sides back to back in rounds
// (bench_common.hpp) and report vs_eigen, the median of Eigen's time over ours: the ratio to
// quote on a shared machine. Counters: GB/s of the compulsory bytes (values and
// columns of the triangle, row bounds, the right-hand sides read and written once), and
// sweepGB/s, the read-sweep bandwidth of the same size: bound% = GB/s / sweepGB/s.
#define EIGEN_DONT_PARALLELIZE
#include <Eigen/SparseCore>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_common.hpp"
#include "stream.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using i32 = std::int32_t;

struct triangle {
  std::string name;
  i64 m = 0;
  std::vector<i64> rp, cols;  // zero-based, ascending columns
  std::vector<double> vals;
};

// Row lengths len[i] of random columns on the side of the triangle (or a band), diagonal added
// with 1 + sum of the row's magnitudes, so that both the triangle and its transpose are well
// conditioned.
triangle make(const char* name, i64 m, bool lower, int kind, std::uint64_t seed) {
  triangle t{name, m, {0}, {}, {}};
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<int> len(static_cast<size_t>(m));
  for (i64 i = 0; i < m; ++i) len[size_t(i)] = kind == 2 ? int(std::min<i64>(m / 4, 1 + 60000 / (1 + i)) + 8) : 16;
  std::shuffle(len.begin(), len.end(), g);
  for (i64 i = 0; i < m; ++i) {
    std::vector<i64> row;
    const i64 side = lower ? i : m - 1 - i;
    if (kind == 0) {
      for (i64 d = 1; d <= 12 && d <= side; ++d) row.push_back(lower ? i - d : i + d);
    } else if (side > 0) {
      std::uniform_int_distribution<i64> c(lower ? 0 : i + 1, lower ? i - 1 : m - 1);
      for (int k = 0; k < len[size_t(i)]; ++k) row.push_back(c(g));
    }
    std::sort(row.begin(), row.end());
    row.erase(std::unique(row.begin(), row.end()), row.end());
    std::vector<double> v(row.size());
    for (auto& x : v) x = u(g) / double(row.size() + 1);
    if (lower) {
      for (size_t k = 0; k < row.size(); ++k) t.cols.push_back(row[k]), t.vals.push_back(v[k]);
      t.cols.push_back(i), t.vals.push_back(2.0);
    } else {
      t.cols.push_back(i), t.vals.push_back(2.0);
      for (size_t k = 0; k < row.size(); ++k) t.cols.push_back(row[k]), t.vals.push_back(v[k]);
    }
    t.rp.push_back(static_cast<i64>(t.cols.size()));
  }
  return t;
}

struct problem {
  triangle t;
  std::vector<i64> cols1, rb, re;  // one-based columns; row bounds one-based
  std::vector<i64> cols0, rb0, re0;
  Eigen::SparseMatrix<double, Eigen::RowMajor, i64> eigen;
  double bytes = 0;  // of one right-hand side, the triangle read once
};

problem make_problem(triangle t) {
  problem p;
  const i64 m = t.m, nnz = static_cast<i64>(t.vals.size());
  for (i64 i = 0; i < m; ++i) {
    p.rb.push_back(t.rp[size_t(i)] + 1), p.re.push_back(t.rp[size_t(i) + 1] + 1);
    p.rb0.push_back(t.rp[size_t(i)]), p.re0.push_back(t.rp[size_t(i) + 1]);
  }
  for (i64 c : t.cols) p.cols1.push_back(c + 1), p.cols0.push_back(c);
  std::vector<Eigen::Triplet<double, i64>> tr;
  for (i64 i = 0; i < m; ++i)
    for (i64 q = t.rp[size_t(i)]; q < t.rp[size_t(i) + 1]; ++q) tr.emplace_back(i, t.cols[size_t(q)], t.vals[size_t(q)]);
  p.eigen.resize(m, m);
  p.eigen.setFromTriplets(tr.begin(), tr.end());
  p.eigen.makeCompressed();
  p.bytes = double(nnz) * 16 + double(m) * 16;
  p.t = std::move(t);
  return p;
}

// 0..2 lower (banded, random, power-law), 3..5 upper.
std::vector<problem>& problems() {
  static std::vector<problem> v = [] {
    std::vector<problem> r;
    for (bool lower : {true, false}) {
      r.push_back(make_problem(make("banded", 100000, lower, 0, 1)));
      r.push_back(make_problem(make("random", 80000, lower, 1, 2)));
      r.push_back(make_problem(make("powerlaw", 80000, lower, 2, 3)));
    }
    return r;
  }();
  return v;
}

double sweep_rate(double bytes) {
  static std::map<i64, double> cache;
  const i64 count = static_cast<i64>(bytes / 8);
  auto it = cache.find(count);
  if (it != cache.end()) return it->second;
  std::vector<double> a(static_cast<size_t>(count), 1.0);
  double best = 0;
  for (int rep = 0; rep < 20; ++rep) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(bw::read1(a.data(), count));
    best = std::max(best, bytes / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return cache[count] = best;
}

void counters(benchmark::State& st, const problem& p, double bytes) {
  st.counters["GB/s"] = benchmark::Counter(bytes * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
  st.counters["sweepGB/s"] = sweep_rate(bytes) * 1e-9;
  st.SetLabel(p.t.name);
}

template <class F>
F* kernel(const char* name) {
  static bool loaded = vek_core_load(nullptr) == 0;
  return loaded ? reinterpret_cast<F*>(vek_core_kernel(name)) : nullptr;
}
using sv64 = void(const i64*, const double*, const double*, const i64*, const i64*, const i64*, double*);
using sm64 = void(const i64*, const i64*, const i64*, const i64*, const double*, const double*, const i64*, const i64*,
                  const i64*, double*, const i64*);

std::vector<double> rhs(i64 count) {
  std::vector<double> b(static_cast<size_t>(count));
  std::mt19937_64 g(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (auto& v : b) v = u(g);
  return b;
}

// ---- the sides ----
// One vector, which: 0 ntln csr1, 1 ntln csr0, 2 ntun csr1, 3 ttln csr1 (the lower triangles for
// 0, 1, 3; the upper for 2). Many: range(0) 0 by columns (csr1), 1 by rows (csr0); range(1) the
// matrix; range(2) the count; range(3) the kind: 0 ntln (always outside the paired rounds), 1 ttln, 2 ntun.
struct sv_case {
  problem* p;
  sv64* f;
  int which;
  void ours(double* x) const {
    const bool zero = which == 1;
    const i64 m = p->t.m;
    const double alpha = 1;
    f(&m, &alpha, p->t.vals.data(), zero ? p->cols0.data() : p->cols1.data(), zero ? p->rb0.data() : p->rb.data(),
      zero ? p->re0.data() : p->re.data(), x);
  }
  void eigen(Eigen::VectorXd& x) const {
    if (which == 2) p->eigen.triangularView<Eigen::Upper>().solveInPlace(x);
    else if (which == 3) p->eigen.transpose().triangularView<Eigen::Upper>().solveInPlace(x);
    else p->eigen.triangularView<Eigen::Lower>().solveInPlace(x);
  }
};
sv_case sv_of(benchmark::State& st) {
  const int which = int(st.range(0));
  const char* names[] = {"vek_spblas_qj_dcsr1ntlnf__svout_seq", "vek_spblas_qj_dcsr0ntlnc__svout_seq",
                         "vek_spblas_qj_dcsr1ntunf__svout_seq", "vek_spblas_qj_dcsr1ttlnf__svout_seq"};
  return {&problems()[size_t(st.range(1) + (which == 2 ? 3 : 0))], kernel<sv64>(names[which]), which};
}

using col_major = Eigen::MatrixXd;
using row_major = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
struct sm_case {
  problem* p;
  sm64* f;
  bool rows;
  int kind;
  i64 k;
  void ours(double* c) const {
    const i64 one = 1, m = p->t.m, ldc = rows ? k : m;
    const double alpha = 1;
    f(&one, &k, &m, &k, &alpha, p->t.vals.data(), rows ? p->cols0.data() : p->cols1.data(),
      rows ? p->rb0.data() : p->rb.data(), rows ? p->re0.data() : p->re.data(), c, &ldc);
  }
  template <class X>
  void eigen(X& c) const {
    if (kind == 1) p->eigen.transpose().triangularView<Eigen::Upper>().solveInPlace(c);
    else if (kind == 2) p->eigen.triangularView<Eigen::Upper>().solveInPlace(c);
    else p->eigen.triangularView<Eigen::Lower>().solveInPlace(c);
  }
  double bytes() const { return p->bytes + double(p->t.m) * 16 * double(k - 1); }
};
sm_case sm_of(benchmark::State& st) {
  const bool rows = st.range(0) == 1;
  const int kind = int(st.range(3));
  const char* names[2][3] = {
      {"vek_spblas_qj_dcsr1ntlnf__smout_par", "vek_spblas_qj_dcsr1ttlnf__smout_par", "vek_spblas_qj_dcsr1ntunf__smout_par"},
      {"vek_spblas_qj_dcsr0ntlnc__smout_par", "vek_spblas_qj_dcsr0ttlnc__smout_par", "vek_spblas_qj_dcsr0ntunc__smout_par"}};
  return {&problems()[size_t(st.range(1) + (kind == 2 ? 3 : 0))], kernel<sm64>(names[rows][kind]), rows, kind,
          st.range(2)};
}

// ---- timed one side at a time ----
void BM_sv(benchmark::State& st) {
  const sv_case c = sv_of(st);
  if (!c.f) return st.SkipWithError("kernel missing");
  const auto b = rhs(c.p->t.m);
  std::vector<double> x(b.size());
  for (auto _ : st) {
    std::memcpy(x.data(), b.data(), b.size() * 8);
    c.ours(x.data());
    benchmark::ClobberMemory();
  }
  counters(st, *c.p, c.p->bytes);
}
void BM_eigen_sv(benchmark::State& st) {
  const sv_case c = sv_of(st);
  const auto b = rhs(c.p->t.m);
  Eigen::VectorXd x(c.p->t.m);
  for (auto _ : st) {
    std::memcpy(x.data(), b.data(), b.size() * 8);
    c.eigen(x);
    benchmark::ClobberMemory();
  }
  counters(st, *c.p, c.p->bytes);
}
void BM_sm(benchmark::State& st) {
  const sm_case c = sm_of(st);
  if (!c.f) return st.SkipWithError("kernel missing");
  const auto b = rhs(c.p->t.m * c.k);
  std::vector<double> x(b.size());
  for (auto _ : st) {
    std::memcpy(x.data(), b.data(), b.size() * 8);
    c.ours(x.data());
    benchmark::ClobberMemory();
  }
  counters(st, *c.p, c.bytes());
}
void BM_eigen_sm(benchmark::State& st) {
  const sm_case c = sm_of(st);
  const auto b = rhs(c.p->t.m * c.k);
  col_major cc(c.p->t.m, c.k);
  row_major cr(c.p->t.m, c.k);
  for (auto _ : st) {
    std::memcpy(c.rows ? cr.data() : cc.data(), b.data(), b.size() * 8);
    if (c.rows) c.eigen(cr);
    else c.eigen(cc);
    benchmark::ClobberMemory();
  }
  counters(st, *c.p, c.bytes());
}

// ---- paired rounds ----
// Ours and Eigen back to back on one shared machine, the right-hand sides restored outside the
// timed calls: the median over the rounds of Eigen's time over ours (above 1: ours faster).
void BM_paired_sv(benchmark::State& st) {
  const sv_case c = sv_of(st);
  if (!c.f) return st.SkipWithError("kernel missing");
  const auto b = rhs(c.p->t.m);
  std::vector<double> x(b.size());
  Eigen::VectorXd y(c.p->t.m);
  double ratio = 0;
  for (auto _ : st)
    ratio = bench::paired_restored_ratio(
        41, [&](int side) { std::memcpy(side == 0 ? x.data() : y.data(), b.data(), b.size() * 8); },
        [&](int side) { side == 0 ? c.ours(x.data()) : c.eigen(y); });
  st.counters["vs_eigen"] = ratio;
  st.SetLabel(c.p->t.name);
}
void BM_paired_sm(benchmark::State& st) {
  const sm_case c = sm_of(st);
  if (!c.f) return st.SkipWithError("kernel missing");
  const auto b = rhs(c.p->t.m * c.k);
  std::vector<double> x(b.size());
  col_major cc(c.p->t.m, c.k);
  row_major cr(c.p->t.m, c.k);
  double ratio = 0;
  for (auto _ : st)
    ratio = bench::paired_restored_ratio(
        c.k >= 128 ? 5 : 11,
        [&](int side) { std::memcpy(side == 0 ? x.data() : c.rows ? cr.data() : cc.data(), b.data(), b.size() * 8); },
        [&](int side) {
          if (side == 0) c.ours(x.data());
          else if (c.rows) c.eigen(cr);
          else c.eigen(cc);
        });
  st.counters["vs_eigen"] = ratio;
  st.SetLabel(c.p->t.name);
}

void sv_args(benchmark::internal::Benchmark* b) {
  for (int w = 0; w < 4; ++w)
    for (int mtx = 0; mtx < 3; ++mtx) b->Args({w, mtx});
}
void sm_args(benchmark::internal::Benchmark* b) {
  for (int r = 0; r < 2; ++r)
    for (int mtx = 0; mtx < 3; ++mtx)
      for (int k : {8, 32, 128}) b->Args({r, mtx, k, 0});
}
BENCHMARK(BM_sv)->Apply(sv_args)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_sv)->Apply(sv_args)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sm)->Apply(sm_args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_eigen_sm)->Apply(sm_args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_paired_sv)->Apply(sv_args)->Iterations(1)->Unit(benchmark::kMillisecond);
void paired_sm_args(benchmark::internal::Benchmark* b) {
  for (int kind = 0; kind < 3; ++kind)
    for (int r = 0; r < 2; ++r)
      for (int mtx = 0; mtx < 3; ++mtx)
        for (int k : {8, 32, 128}) b->Args({r, mtx, k, kind});
}
BENCHMARK(BM_paired_sm)->Apply(paired_sm_args)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
