// DIA triangular and diagonal solves against Eigen's row-major SparseMatrix triangularView solve of
// the same lower triangle (header-only, compiled here with the library's flags, one thread), our
// one-based CSR triangular solve on the same matrix, and the bandwidth bound of the bytes read and
// written, measured in the same run. scipy's spsolve_triangular runs a Python loop per row in
// Debian's scipy 1.10: it is left to a reported figure, not a target.
//
// Matrices (double): lower triangle, m = 200000, five diagonals 0, -q, -2q, -3q, -4q with the
// nearest offset q = 1, 8 or 64 (1e6 stored entries); diagonal entries near 1 and small
// off-diagonals, so that solving in place again and again stays in range.
//   ddia1ntlnf__svout_seq (one vector), ddia1ntlnf__smout_par on 8 and 32 columns;
//   Eigen triangularView<Lower>().solveInPlace; dcsr1ntlnf (one vector);
//   ddia1nd_nf__svout_seq with m = 1e7 against a loop x[i] *= d[i] over the same arrays.
//
// Counters: GB/s of the compulsory bytes (each stored entry once, B read and written once) and
// sweepGB/s, a read sweep of as many bytes.
#define EIGEN_DONT_PARALLELIZE
#include <Eigen/Dense>
#include <Eigen/SparseCore>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "csr_bench.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;

struct lower_band {
  i64 m = 0, q = 0;
  std::vector<i64> offsets;   // ascending
  std::vector<double> values;  // stride m
  Eigen::SparseMatrix<double, Eigen::RowMajor, i64> eigen;
  std::vector<i64> row_begin, row_end, cols;
  std::vector<double> csr_values;
  i64 stored() const {
    i64 s = 0;
    for (i64 o : offsets) s += m - (o < 0 ? -o : o);
    return s;
  }
};

constexpr i64 rows = 200000;
i64 nearest(int i) { return i == 0 ? 1 : i == 1 ? 8 : 64; }

const lower_band& matrix(i64 q) {
  static std::map<i64, lower_band> cache;
  auto it = cache.find(q);
  if (it != cache.end()) return it->second;
  lower_band a;
  a.m = rows, a.q = q;
  a.offsets = {-4 * q, -3 * q, -2 * q, -q, 0};
  std::mt19937_64 g(5);
  std::uniform_real_distribution<double> u(-1, 1);
  a.values.resize(static_cast<size_t>(a.m) * a.offsets.size());
  for (size_t d = 0; d < a.offsets.size(); ++d)
    for (i64 i = 0; i < a.m; ++i)
      a.values[d * a.m + i] = a.offsets[d] == 0 ? 1.0 + 1e-4 * u(g) : 1e-3 * u(g);
  std::vector<Eigen::Triplet<double, i64>> t;
  for (i64 i = 0; i < a.m; ++i) {
    a.row_begin.push_back(static_cast<i64>(a.cols.size()) + 1);
    for (size_t d = 0; d < a.offsets.size(); ++d) {
      const i64 c = i + a.offsets[d];
      if (c < 0) continue;
      const double v = a.values[d * a.m + i];
      a.cols.push_back(c + 1), a.csr_values.push_back(v), t.emplace_back(i, c, v);
    }
    a.row_end.push_back(static_cast<i64>(a.cols.size()) + 1);
  }
  a.eigen.resize(a.m, a.m);
  a.eigen.setFromTriplets(t.begin(), t.end());
  a.eigen.makeCompressed();
  return cache[q] = std::move(a);
}

template <class F> F* kernel(const char* name) {
  static bool loaded = vek_core_load(nullptr) == 0;
  return loaded ? reinterpret_cast<F*>(vek_core_kernel(name)) : nullptr;
}

using sm_fn = void(const i64*, const i64*, const i64*, const double*, const i64*, const i64*, const void*, double*,
                   const i64*, const i64*, const i64*, const i64*, const i64*);
using sv_fn = void(const i64*, const double*, const i64*, const i64*, double*, const i64*, const i64*, const i64*,
                   const i64*);
using dg_fn = void(const i64*, const double*, const i64*, const i64*, const i64*, double*);
using search_fn = void(const i64*, const i64*, i64*, i64*, i64*, i64*, i64*);
// dcsr1ntlnf__svout_seq: m, alpha (not read), values, columns, row_begin, row_end, x in place.
using csr_sv_fn = void(const i64*, const double*, const double*, const i64*, const i64*, const i64*, double*);

std::vector<double> vec(i64 n) {
  std::vector<double> v(static_cast<size_t>(n));
  std::mt19937_64 g(9);
  std::uniform_real_distribution<double> u(-1, 1);
  for (auto& e : v) e = u(g);
  return v;
}

void counters(benchmark::State& st, double bytes, const std::string& label) {
  csr_bench::rate_counters(st, bytes);
  st.SetLabel(label);
}
double solve_bytes(const lower_band& a, i64 w) { return double(a.stored()) * 8 + double(a.m) * double(w) * 16; }

struct positions {
  i64 p[5];
};
positions search(const lower_band& a) {
  positions r{};
  const i64 count = static_cast<i64>(a.offsets.size());
  kernel<search_fn>("vek_spblas_qj_find_diag_par_ln")(a.offsets.data(), &count, &r.p[0], &r.p[1], &r.p[2], &r.p[3],
                                                      &r.p[4]);
  return r;
}

void BM_dia_sv(benchmark::State& st) {
  const lower_band& a = matrix(nearest(static_cast<int>(st.range(0))));
  auto* f = kernel<sv_fn>("vek_spblas_qj_ddia1ntlnf__svout_seq");
  if (!f) return st.SkipWithError("kernel missing");
  const positions P = search(a);
  std::vector<double> x = vec(a.m);
  const i64 m = a.m;
  for (auto _ : st) {
    f(&m, a.values.data(), &m, a.offsets.data(), x.data(), &P.p[0], &P.p[1], &P.p[2], &P.p[3]);
    benchmark::ClobberMemory();
  }
  counters(st, solve_bytes(a, 1), "q=" + std::to_string(a.q));
}

void BM_dia_sm(benchmark::State& st) {
  const lower_band& a = matrix(nearest(static_cast<int>(st.range(0))));
  auto* f = kernel<sm_fn>("vek_spblas_qj_ddia1ntlnf__smout_par");
  if (!f) return st.SkipWithError("kernel missing");
  const positions P = search(a);
  const i64 w = st.range(1), m = a.m, one = 1;
  std::vector<double> b = vec(m * w);
  for (auto _ : st) {
    f(&one, &w, &m, a.values.data(), &m, a.offsets.data(), nullptr, b.data(), &m, &P.p[0], &P.p[1], &P.p[2], &P.p[3]);
    benchmark::ClobberMemory();
  }
  counters(st, solve_bytes(a, w), "q=" + std::to_string(a.q) + " w=" + std::to_string(w));
}

void BM_eigen_sm(benchmark::State& st) {
  const lower_band& a = matrix(nearest(static_cast<int>(st.range(0))));
  const i64 w = st.range(1);
  Eigen::MatrixXd b = Eigen::Map<const Eigen::MatrixXd>(vec(a.m * w).data(), a.m, w);
  for (auto _ : st) {
    a.eigen.triangularView<Eigen::Lower>().solveInPlace(b);
    benchmark::ClobberMemory();
  }
  counters(st, solve_bytes(a, w), "q=" + std::to_string(a.q) + " w=" + std::to_string(w));
}

void BM_csr_sv(benchmark::State& st) {
  const lower_band& a = matrix(nearest(static_cast<int>(st.range(0))));
  auto* f = kernel<csr_sv_fn>("vek_spblas_qj_dcsr1ntlnf__svout_seq");
  if (!f) return st.SkipWithError("kernel missing");
  std::vector<double> x = vec(a.m);
  const i64 m = a.m;
  const double alpha = 1.0;
  for (auto _ : st) {
    f(&m, &alpha, a.csr_values.data(), a.cols.data(), a.row_begin.data(), a.row_end.data(), x.data());
    benchmark::ClobberMemory();
  }
  counters(st, solve_bytes(a, 1) + double(a.stored()) * 8, "q=" + std::to_string(a.q));
}

// The diagonal solve of 1e7 rows and the same bytes moved by a plain loop.
constexpr i64 diag_rows = 10000000;
const std::vector<double>& diag_values() {
  static const std::vector<double> d = [] {
    std::vector<double> v = vec(diag_rows);
    for (double& e : v) e = 1.0 + 1e-9 * e;
    return v;
  }();
  return d;
}
void BM_dia_diagonal(benchmark::State& st) {
  auto* f = kernel<dg_fn>("vek_spblas_qj_ddia1nd_nf__svout_seq");
  if (!f) return st.SkipWithError("kernel missing");
  const std::vector<double>& d = diag_values();
  std::vector<double> x = vec(diag_rows);
  const i64 m = diag_rows, zero = 0, count = 1;
  for (auto _ : st) {
    f(&m, d.data(), &m, &zero, &count, x.data());
    benchmark::ClobberMemory();
  }
  counters(st, double(diag_rows) * 24, "m=1e7");
}
void BM_bound_diagonal(benchmark::State& st) {
  const std::vector<double>& d = diag_values();
  std::vector<double> x = vec(diag_rows);
  for (auto _ : st) {
    double* xp = x.data();
    const double* dp = d.data();
    for (i64 i = 0; i < diag_rows; ++i) xp[i] *= dp[i];
    benchmark::ClobberMemory();
  }
  counters(st, double(diag_rows) * 24, "x *= d, m=1e7");
}

}  // namespace

BENCHMARK(BM_dia_sv)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_csr_sv)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_sm)->ArgsProduct({{0, 1, 2}, {1, 8, 32}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_dia_sm)->ArgsProduct({{0, 1, 2}, {1, 8, 32}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_dia_diagonal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bound_diagonal)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
