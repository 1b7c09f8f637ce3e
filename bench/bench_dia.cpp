// Sparse DIA products against Eigen's row-major SparseMatrix on the same entries (header-only,
// compiled here with the library's flags, one thread), our one-based CSR product on the same
// matrix, and the bandwidth bound of the compulsory bytes, measured in the same run with a read
// sweep of as many bytes. scipy's dia_matrix products run from bench_dia_scipy.py.
//
// Matrices (double): banded, m = 400000, 5, 13 and 27 diagonals centred on the main one (2e6 to
// 1.1e7 stored entries), the symmetric kinds on the lower half (offsets <= 0).
//   mv: ddia1ng__f, ddia1ntlnf, ddia1nslnf (y += op(A)*x) against Eigen A*x,
//       triangularView<Lower>, selfadjointView<Lower>, and dcsr1ng__f on the same matrix;
//   mm: ddia1ng__f__mmout_par on 8, 32 and 128 columns (m = 100000) against Eigen A*B.
//
// Counters: GB/s of the compulsory bytes (per stored entry its value; x or B read once, y or C
// read and written; offsets negligible) and sweepGB/s.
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

// One matrix in three forms with the same entries, so the products compared run on equal data. The
// entry of row i on diagonal d is values[d * m + i], in column i + offsets[d]; slots whose column
// falls outside the matrix hold a number but belong to no entry.
struct banded {
  i64 m = 0, diagonals = 0;
  bool lower = false;
  std::vector<i64> offsets;
  std::vector<double> values;  // stride m
  Eigen::SparseMatrix<double, Eigen::RowMajor, i64> eigen;
  std::vector<i64> row_begin, row_end, cols;  // one-based CSR of the same entries
  std::vector<double> csr_values;
  // A diagonal at offset o has m - |o| places inside the matrix. For m = 400000 and offsets -4,
  // -2, 0, 3, 5 that makes 2000000 - 14 = 1999986.
  i64 stored() const {
    i64 s = 0;
    for (i64 o : offsets) s += m - (o < 0 ? -o : o);
    return s;
  }
};

// Builds each matrix once per key, since benchmark functions are entered repeatedly. The returned
// reference stays valid as others are added, because std::map does not move its nodes.
const banded& matrix(i64 m, int diagonals, bool lower) {
  static std::map<std::tuple<i64, int, bool>, banded> cache;
  auto key = std::make_tuple(m, diagonals, lower);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  banded a;
  a.m = m, a.diagonals = diagonals, a.lower = lower;
  const int h = diagonals / 2;
  // Integer division truncates toward zero and the upper side is shifted by one more: h = 2 gives
  // -4, -2, 0, 3, 5, ascending and with gaps. The lower kind stops at the main diagonal and keeps
  // -4, -2, 0.
  for (int o = -h; o <= (lower ? 0 : h); ++o) a.offsets.push_back(o * 7 / 3 + (o > 0 ? 1 : 0));
  std::mt19937_64 g(5);
  std::uniform_real_distribution<double> u(-1, 1);
  a.values.resize(static_cast<size_t>(m * static_cast<i64>(a.offsets.size())));
  for (auto& v : a.values) v = u(g);
  std::vector<Eigen::Triplet<double, i64>> t;
  for (i64 i = 0; i < m; ++i) {
    // Begin is one-based and end is one past the row's last entry. With five diagonals row 0 has
    // columns 0, 3 and 5, stored as 1, 4 and 6, with begin 1 and end 4.
    a.row_begin.push_back(static_cast<i64>(a.cols.size()) + 1);
    std::vector<std::pair<i64, double>> row;
    for (size_t d = 0; d < a.offsets.size(); ++d) {
      const i64 c = i + a.offsets[d];
      if (c < 0 || c >= m) continue;
      row.push_back({c, a.values[d * static_cast<size_t>(m) + static_cast<size_t>(i)]});
    }
    std::sort(row.begin(), row.end());
    for (auto& [c, v] : row) a.cols.push_back(c + 1), a.csr_values.push_back(v), t.emplace_back(i, c, v);
    a.row_end.push_back(static_cast<i64>(a.cols.size()) + 1);
  }
  a.eigen.resize(m, m);
  a.eigen.setFromTriplets(t.begin(), t.end());
  a.eigen.makeCompressed();
  return cache[key] = std::move(a);
}

void counters(benchmark::State& st, const banded& a, double bytes) {
  csr_bench::rate_counters(st, bytes);
  st.SetLabel(std::to_string(a.diagonals) + " diagonals" + (a.lower ? ", lower" : ""));
}
// Bytes of one product. Five diagonals on 400000 rows give 1999986 * 8 + 9600000 = 25599888. The
// CSR and Eigen runs use the same figure, so the indices they read do not raise their rate.
double mv_bytes(const banded& a) { return double(a.stored()) * 8 + double(a.m) * 24; }

// The static belongs to each instantiation, so vek_core_load is called once per function type F,
// not once per process. The cast is unchecked: F has to match the named kernel's parameters.
// Callers test for null before timing.
template <class F> F* kernel(const char* name) {
  static bool loaded = vek_core_load(nullptr) == 0;
  return loaded ? reinterpret_cast<F*>(vek_core_kernel(name)) : nullptr;
}

using dia_mv_fn = void(const i64*, const i64*, const i64*, const i64*, const double*, const double*, const i64*,
                       const i64*, const i64*, const double*, double*);
using dia_mm_fn = void(const i64*, const i64*, const i64*, const i64*, const double*, const double*, const i64*,
                       const i64*, const i64*, const double*, const i64*, const void*, double*, const i64*);
using csr_mv_fn = void(const i64*, const i64*, const i64*, const i64*, const double*, const double*, const i64*,
                       const i64*, const i64*, const double*, double*, const double*);

// The fixed seed gives our runs and Eigen's the same operand for a given length.
std::vector<double> vec(i64 n) {
  std::vector<double> v(static_cast<size_t>(n));
  std::mt19937_64 g(9);
  std::uniform_real_distribution<double> u(-1, 1);
  for (auto& e : v) e = u(g);
  return v;
}

constexpr i64 mv_rows = 400000;
int diag_count(int i) { return i == 0 ? 5 : i == 1 ? 13 : 27; }

void dia_mv(benchmark::State& st, const char* name, bool lower) {
  const banded& a = matrix(mv_rows, diag_count(static_cast<int>(st.range(0))), lower);
  auto* f = kernel<dia_mv_fn>(name);
  if (!f) return st.SkipWithError("kernel missing");
  const std::vector<double> x = vec(a.m);
  std::vector<double> y(static_cast<size_t>(a.m), 0.0);
  const i64 one = 1, m = a.m, n = static_cast<i64>(a.offsets.size());
  const double alpha = 1.0;
  // y accumulates over the iterations and is not reset. Because x is never fed from it, it grows
  // only linearly with the iteration count.
  for (auto _ : st) {
    f(&one, &one, &m, &m, &alpha, a.values.data(), &m, a.offsets.data(), &n, x.data(), y.data());
    benchmark::ClobberMemory();
  }
  counters(st, a, mv_bytes(a));
}
void BM_dia_mv_ng(benchmark::State& st) { dia_mv(st, "vek_spblas_qj_ddia1ng__f__mvout_par", false); }
void BM_dia_mv_ntln(benchmark::State& st) { dia_mv(st, "vek_spblas_qj_ddia1ntlnf__mvout_par", false); }
void BM_dia_mv_nsln(benchmark::State& st) { dia_mv(st, "vek_spblas_qj_ddia1nslnf__mvout_par", true); }

void BM_csr_mv_ng(benchmark::State& st) {
  const banded& a = matrix(mv_rows, diag_count(static_cast<int>(st.range(0))), false);
  auto* f = kernel<csr_mv_fn>("vek_spblas_qj_dcsr1ng__f__mvout_par");
  if (!f) return st.SkipWithError("kernel missing");
  const std::vector<double> x = vec(a.m);
  std::vector<double> y(static_cast<size_t>(a.m), 0.0);
  const i64 one = 1, m = a.m;
  // With beta = 1 this product also adds to y, the same operation as the DIA and Eigen runs.
  const double alpha = 1.0, beta = 1.0;
  for (auto _ : st) {
    f(&one, &m, &m, &m, &alpha, a.csr_values.data(), a.cols.data(), a.row_begin.data(), a.row_end.data(), x.data(),
      y.data(), &beta);
    benchmark::ClobberMemory();
  }
  counters(st, a, mv_bytes(a));
}

// View selects the product: 0 the whole matrix, 1 its lower triangle, 2 the symmetric matrix given
// by its lower half. Only 2 asks for the lower matrix, as BM_dia_mv_nsln does; for 1 both sides
// are handed the full band.
template <int View>
void eigen_mv(benchmark::State& st) {
  const banded& a = matrix(mv_rows, diag_count(static_cast<int>(st.range(0))), View == 2);
  const std::vector<double> xs = vec(a.m);
  // The Map views xs without copying, so xs has to outlive it.
  Eigen::Map<const Eigen::VectorXd> x(xs.data(), a.m);
  Eigen::VectorXd y = Eigen::VectorXd::Zero(a.m);
  for (auto _ : st) {
    if constexpr (View == 0) y.noalias() += a.eigen * x;
    else if constexpr (View == 1) y.noalias() += a.eigen.triangularView<Eigen::Lower>() * x;
    else y.noalias() += a.eigen.selfadjointView<Eigen::Lower>() * x;
    benchmark::ClobberMemory();
  }
  counters(st, a, mv_bytes(a));
}
void BM_eigen_mv_ng(benchmark::State& st) { eigen_mv<0>(st); }
void BM_eigen_mv_ntln(benchmark::State& st) { eigen_mv<1>(st); }
void BM_eigen_mv_nsln(benchmark::State& st) { eigen_mv<2>(st); }

constexpr i64 mm_rows = 100000;
void BM_dia_mm_ng(benchmark::State& st) {
  const banded& a = matrix(mm_rows, diag_count(static_cast<int>(st.range(0))), false);
  auto* f = kernel<dia_mm_fn>("vek_spblas_qj_ddia1ng__f__mmout_par");
  if (!f) return st.SkipWithError("kernel missing");
  const i64 w = st.range(1), m = a.m, one = 1, n = static_cast<i64>(a.offsets.size());
  const std::vector<double> b = vec(m * w);
  std::vector<double> c(static_cast<size_t>(m * w), 0.0);
  const double alpha = 1.0;
  for (auto _ : st) {
    // B and C are column-major with m rows, hence &m after each of them; Eigen's MatrixXd in the
    // peer below has the same layout.
    f(&one, &w, &m, &m, &alpha, a.values.data(), &m, a.offsets.data(), &n, b.data(), &m, nullptr, c.data(), &m);
    benchmark::ClobberMemory();
  }
  // The matrix values count once however many columns there are, while B and C cost 24 bytes per
  // row and column. Five diagonals and 8 columns give 499986 * 8 + 19200000 = 23199888 bytes.
  counters(st, a, double(a.stored()) * 8 + double(m) * double(w) * 24);
}
void BM_eigen_mm_ng(benchmark::State& st) {
  const banded& a = matrix(mm_rows, diag_count(static_cast<int>(st.range(0))), false);
  const i64 w = st.range(1), m = a.m;
  const std::vector<double> bs = vec(m * w);
  Eigen::Map<const Eigen::MatrixXd> b(bs.data(), m, w);
  Eigen::MatrixXd c = Eigen::MatrixXd::Zero(m, w);
  for (auto _ : st) {
    c.noalias() += a.eigen * b;
    benchmark::ClobberMemory();
  }
  counters(st, a, double(a.stored()) * 8 + double(m) * double(w) * 24);
}

}  // namespace

// The argument is an index into diag_count, not a number of diagonals: 0, 1, 2 select 5, 13, 27,
// and the label set in counters() shows the real count.
BENCHMARK(BM_dia_mv_ng)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_csr_mv_ng)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_mv_ng)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_dia_mv_ntln)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_mv_ntln)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_dia_mv_nsln)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_mv_nsln)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
// Each pair is a diag_count index and a column count, so both sides run the same nine cases.
BENCHMARK(BM_dia_mm_ng)->ArgsProduct({{0, 1, 2}, {8, 32, 128}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_eigen_mm_ng)->ArgsProduct({{0, 1, 2}, {8, 32, 128}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
