// BSR block triangular solves against Eigen's SparseMatrix triangularView<...>().solveInPlace on
// the same matrix expanded to scalar CSR (header-only, compiled here with the library's flags,
// single-threaded), and the division by the block diagonal against the read-sweep bandwidth of
// its bytes, measured in the same run.
//
// Lower block triangles with 1e6+ stored values, lb = 2, 3, 4 and 8: block-banded (the diagonal
// block and the four block columns left of it) and random (four random block columns left of the
// diagonal). Kinds (range(2)):
//   0  dbsr_cspblas_gauss, A X = B forward, zero-based (one vector; 8 right-hand sides by rows)
//   1  dbsr_gauss, the same one-based (8 right-hand sides by columns)
//   2  dbsc_cspblas_gauss, A^T X = B backward (the transposed view's upper triangle in Eigen)
// BM_paired_* time the two sides back to back in rounds (bench_common.hpp) and report vs_eigen,
// the median of Eigen's time over ours (above 1: ours faster). BM_invdiag reports GB/s of its
// compulsory bytes (the diagonal blocks' values read where they lie, block columns and row bounds,
// x read and written) beside sweepGB/s, the read sweep of the same size.
#define EIGEN_DONT_PARALLELIZE
#include <Eigen/SparseCore>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "bench_common.hpp"
#include "csr_bench.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;

struct problem {
  i64 m = 0, lb = 0;
  std::vector<double> row_major, col_major;  // the blocks in either layout
  std::vector<i64> cols0, cols1, begin, end;
  Eigen::SparseMatrix<double, Eigen::RowMajor, i64> eigen;
  double bytes = 0;  // values, block columns, row bounds, one vector read and written
};

problem make(i64 lb, bool random, std::uint64_t seed) {
  problem p;
  p.lb = lb;
  p.m = 1000000 / (5 * lb * lb) + 1;
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<Eigen::Triplet<double, i64>> tr;
  for (i64 i = 0; i < p.m; ++i) {
    std::vector<i64> cols;
    if (random && i > 0) {
      std::uniform_int_distribution<i64> c(0, i - 1);
      for (int k = 0; k < 4; ++k) cols.push_back(c(g));
    } else {
      for (i64 d = 4; d >= 1; --d)
        if (i - d >= 0) cols.push_back(i - d);
    }
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    cols.push_back(i);
    p.begin.push_back(static_cast<i64>(p.cols0.size()));
    for (i64 k : cols) {
      p.cols0.push_back(k), p.cols1.push_back(k + 1);
      const size_t at = p.row_major.size();
      p.row_major.resize(at + size_t(lb * lb));
      p.col_major.resize(at + size_t(lb * lb));
      for (i64 r = 0; r < lb; ++r)
        for (i64 c = 0; c < lb; ++c) {
          const double v = k == i ? (r == c ? 2.0 : 0.1 * u(g) / double(lb)) : u(g) / double(5 * lb);
          p.row_major[at + size_t(r * lb + c)] = v;
          p.col_major[at + size_t(c * lb + r)] = v;
          if (k != i || c <= r) tr.emplace_back(i * lb + r, k * lb + c, v);
        }
    }
    p.end.push_back(static_cast<i64>(p.cols0.size()));
  }
  p.eigen.resize(p.m * lb, p.m * lb);
  p.eigen.setFromTriplets(tr.begin(), tr.end());
  p.eigen.makeCompressed();
  p.bytes = double(p.row_major.size()) * 8 + double(p.cols0.size()) * 8 + double(p.m) * 16 + double(p.m * lb) * 16;
  return p;
}

problem& problem_of(i64 lb, bool random) {
  static std::map<std::pair<i64, bool>, problem> cache;
  auto key = std::make_pair(lb, random);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, make(lb, random, std::uint64_t(lb * 2 + random))).first;
  return it->second;
}

template <class F>
F* kernel(const char* name) {
  static bool loaded = vek_core_load(nullptr) == 0;
  return loaded ? reinterpret_cast<F*>(vek_core_kernel(name)) : nullptr;
}
using gauss = void(const i64*, const i64*, const i64*, const i64*, const i64*, const double*, const i64*, const i64*,
                   const i64*, double*, const i64*);
using invdiag0 = void(const i64*, const i64*, const i64*, const double*, const i64*, const i64*, const i64*, double*,
                      const i64*);

std::vector<double> rhs(i64 count) {
  std::vector<double> b(static_cast<size_t>(count));
  std::mt19937_64 g(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (auto& v : b) v = u(g);
  return b;
}

using col_major = Eigen::MatrixXd;
using row_major = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

struct solve_case {
  problem* p;
  gauss* f;
  int kind;
  i64 k;
  void ours(double* x) const {
    const i64 flag = kind == 2 ? 0 : 1, nonunit = 1, ldx = kind == 1 ? p->m * p->lb : k;
    const bool one = kind == 1;
    f(&flag, &nonunit, &p->m, &k, &p->lb, one ? p->col_major.data() : p->row_major.data(),
      one ? p->cols1.data() : p->cols0.data(), p->begin.data(), p->end.data(), x, &ldx);
  }
  template <class X>
  void eigen(X& x) const {
    if (kind == 2) p->eigen.transpose().triangularView<Eigen::Upper>().solveInPlace(x);
    else p->eigen.triangularView<Eigen::Lower>().solveInPlace(x);
  }
};
solve_case case_of(benchmark::State& st) {
  const char* names[] = {"vek_spblas_qj_dbsr_cspblas_gauss", "vek_spblas_qj_dbsr_gauss",
                         "vek_spblas_qj_dbsc_cspblas_gauss"};
  const int kind = int(st.range(2));
  return {&problem_of(st.range(0), st.range(1) != 0), kernel<gauss>(names[kind]), kind, st.range(3)};
}

void BM_paired_solve(benchmark::State& st) {
  const solve_case c = case_of(st);
  if (!c.f) return st.SkipWithError("kernel missing");
  const i64 n = c.p->m * c.p->lb;
  const auto b = rhs(n * c.k);
  std::vector<double> x(b.size());
  Eigen::VectorXd v(n);
  col_major cm(n, c.k);
  row_major rm(n, c.k);
  double ratio = 0;
  for (auto _ : st)
    ratio = bench::paired_restored_ratio(
        c.k > 1 ? 11 : 21,
        [&](int side) {
          double* to = side == 0 ? x.data() : c.k == 1 ? v.data() : c.kind == 1 ? cm.data() : rm.data();
          std::memcpy(to, b.data(), b.size() * 8);
        },
        [&](int side) {
          if (side == 0) c.ours(x.data());
          else if (c.k == 1) c.eigen(v);
          else if (c.kind == 1) c.eigen(cm);
          else c.eigen(rm);
        });
  st.counters["vs_eigen"] = ratio;
  st.SetLabel(st.range(1) ? "random" : "banded");
}

// The division by the block diagonal, one vector (range(2) = 1) or 8 columns by rows.
void BM_invdiag(benchmark::State& st) {
  problem& p = problem_of(st.range(0), st.range(1) != 0);
  auto* f = kernel<invdiag0>("vek_spblas_qj_dbsr_cspblas_invdiag");
  if (!f) return st.SkipWithError("kernel missing");
  const i64 k = st.range(2), n = p.m * p.lb;
  const auto b = rhs(n * k);
  std::vector<double> x = b;
  for (auto _ : st) {
    f(&p.m, &k, &p.lb, p.row_major.data(), p.cols0.data(), p.begin.data(), p.end.data(), x.data(), &k);
    benchmark::ClobberMemory();
  }
  // The lb diagonal entries of a diagonal block sit lb + 1 apart: up to lb = 8 every cache line of
  // the block holds one, so the whole block is read.
  const double diag_bytes = double(p.m) * double(p.lb * p.lb) * 8;
  const double bytes = diag_bytes + double(p.cols0.size()) * 8 + double(p.m) * 16 + double(n * k) * 16;
  csr_bench::rate_counters(st, bytes);
  st.SetLabel(st.range(1) ? "random" : "banded");
}

void solve_args(benchmark::internal::Benchmark* b) {
  for (int kind = 0; kind < 3; ++kind)
    for (int lb : {2, 3, 4, 8})
      for (int random : {0, 1})
        for (int k : {1, 8}) b->Args({lb, random, kind, k});
}
void invdiag_args(benchmark::internal::Benchmark* b) {
  for (int lb : {2, 3, 4, 8})
    for (int k : {1, 8}) b->Args({lb, 0, k});
}
BENCHMARK(BM_paired_solve)->Apply(solve_args)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_invdiag)->Apply(invdiag_args)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
