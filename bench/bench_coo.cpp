// Sparse COO products against Eigen's SparseMatrix built from the same triplets (conversion not
// timed; header-only, compiled here with the library's flags, one thread) and against the bandwidth
// bound of the bytes each product must move, measured in the same run with a read sweep of the same
// size.
//
// Matrices (1e6+ stored entries each, double): banded (13 diagonals), random (8 random columns per
// row) and power-law (row lengths ~ 1/rank), each in row order and shuffled. Products:
//   mv: dcoo0ng__c (y += A*x; both builds) against Eigen's column-major A*x; the symmetric kind
//       dcoo0nslnc on the lower triangle against selfadjointView<Lower>; the triangular kind
//       dcoo0ntlnc on the whole matrix against triangularView<Lower>;
//   mm: dcoo1ng__f (column-major B, C) and dcoo0ng__c (row-major) on 8, 32 and 128 columns
//       against Eigen's sparse times dense of the same layout.
//
// Counters: GB/s of the compulsory bytes (per entry: value and two indices; x or B read once, y or C
// read and written), and sweepGB/s, the read sweep's bandwidth on as many bytes.
#define EIGEN_DONT_PARALLELIZE
#include <Eigen/Dense>
#include <Eigen/SparseCore>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "stream.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using i32 = std::int32_t;

struct coo {
  std::string name;
  i64 m = 0;
  std::vector<i64> rows, cols;  // zero-based
  std::vector<i32> rows32, cols32;
  std::vector<i64> rows1, cols1;  // one-based
  std::vector<double> vals;
  Eigen::SparseMatrix<double, Eigen::ColMajor, i64> eigen;
  Eigen::SparseMatrix<double, Eigen::RowMajor, i64> eigen_rows;
  i64 nnz() const { return static_cast<i64>(vals.size()); }
};

coo finish(coo a, bool shuffled) {
  const i64 n = a.nnz();
  if (shuffled) {
    std::vector<i64> perm(static_cast<size_t>(n));
    for (i64 i = 0; i < n; ++i) perm[i] = i;
    std::mt19937_64 g(7);
    std::shuffle(perm.begin(), perm.end(), g);
    coo b{a.name + "/shuffled", a.m, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    for (i64 p : perm) b.rows.push_back(a.rows[p]), b.cols.push_back(a.cols[p]), b.vals.push_back(a.vals[p]);
    a = std::move(b);
  }
  std::vector<Eigen::Triplet<double, i64>> t;
  for (i64 p = 0; p < n; ++p) {
    a.rows32.push_back(static_cast<i32>(a.rows[p])), a.cols32.push_back(static_cast<i32>(a.cols[p]));
    a.rows1.push_back(a.rows[p] + 1), a.cols1.push_back(a.cols[p] + 1);
    t.emplace_back(a.rows[p], a.cols[p], a.vals[p]);
  }
  a.eigen.resize(a.m, a.m);
  a.eigen.setFromTriplets(t.begin(), t.end());
  a.eigen.makeCompressed();
  a.eigen_rows = a.eigen;
  a.eigen_rows.makeCompressed();
  return a;
}

coo generate(int kind, i64 m) {
  coo a{kind == 0 ? "banded" : kind == 1 ? "random" : "powerlaw", m, {}, {}, {}, {}, {}, {}, {}, {}, {}};
  std::mt19937_64 g(1 + kind);
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<i64> col(0, m - 1);
  for (i64 i = 0; i < m; ++i) {
    std::vector<i64> row;
    if (kind == 0) {
      for (i64 c = std::max<i64>(0, i - 6); c <= std::min(m - 1, i + 6); ++c) row.push_back(c);
    } else {
      const i64 len = kind == 1 ? 8 : std::min<i64>(m, 1 + 40000 / (1 + (i * 7919) % m) + 4);
      for (i64 k = 0; k < len; ++k) row.push_back(col(g));
      std::sort(row.begin(), row.end());
      row.erase(std::unique(row.begin(), row.end()), row.end());
    }
    for (i64 c : row) a.rows.push_back(i), a.cols.push_back(c), a.vals.push_back(u(g));
  }
  return a;
}

coo lower_triangle(const coo& a) {
  coo l{a.name, a.m, {}, {}, {}, {}, {}, {}, {}, {}, {}};
  for (i64 p = 0; p < a.nnz(); ++p)
    if (a.cols[p] <= a.rows[p]) l.rows.push_back(a.rows[p]), l.cols.push_back(a.cols[p]), l.vals.push_back(a.vals[p]);
  return l;
}

// 0..2 row order, 3..5 shuffled; general, lower triangle.
std::vector<coo>& general() {
  static std::vector<coo> v = [] {
    std::vector<coo> r;
    const i64 sizes[] = {200000, 250000, 200000};
    for (bool sh : {false, true})
      for (int k = 0; k < 3; ++k) r.push_back(finish(generate(k, sizes[k]), sh));
    return r;
  }();
  return v;
}
std::vector<coo>& lower() {
  static std::vector<coo> v = [] {
    std::vector<coo> r;
    for (const coo& a : general()) r.push_back(finish(lower_triangle(a), false));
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
  for (int rep = 0; rep < 10; ++rep) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(bw::read1(a.data(), count));
    best = std::max(best, bytes / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return cache[count] = best;
}

void counters(benchmark::State& st, const coo& a, double bytes) {
  st.counters["GB/s"] = benchmark::Counter(bytes * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
  st.counters["sweepGB/s"] = sweep_rate(bytes) * 1e-9;
  st.SetLabel(a.name);
}
// Compulsory bytes of y += A*x: value and two indices per entry, x once, y read and written.
double mv_bytes(const coo& a, int index_bytes) { return double(a.nnz()) * (8 + 2 * index_bytes) + double(a.m) * 24; }
double mm_bytes(const coo& a, int index_bytes, i64 n) {
  return double(a.nnz()) * (8 + 2 * index_bytes) + double(a.m) * double(n) * 24;
}

template <class F> F* kernel(const char* name) {
  static bool loaded = vek_core_load(nullptr) == 0;
  return loaded ? reinterpret_cast<F*>(vek_core_kernel(name)) : nullptr;
}

template <class I>
using mv_fn = void(const I*, const I*, const I*, const I*, const double*, const double*, const I*, const I*, const I*,
                   const double*, double*);
template <class I>
using mm_fn = void(const I*, const I*, const I*, const I*, const double*, const double*, const I*, const I*, const I*,
                   const double*, const I*, double*, const I*, const double*);

std::vector<double> vec(i64 n) {
  std::vector<double> v(static_cast<size_t>(n));
  std::mt19937_64 g(9);
  std::uniform_real_distribution<double> u(-1, 1);
  for (auto& e : v) e = u(g);
  return v;
}

template <class I>
void run_mv(benchmark::State& st, const coo& a, const char* name, const std::vector<I>& rows, const std::vector<I>& cols) {
  auto* f = kernel<mv_fn<I>>(name);
  if (!f) return st.SkipWithError("kernel missing");
  auto x = vec(a.m), y = vec(a.m);
  const I one = 1, n = static_cast<I>(a.nnz()), m = static_cast<I>(a.m);
  const double alpha = 1.0;
  for (auto _ : st) f(&one, &n, &m, &m, &alpha, a.vals.data(), rows.data(), cols.data(), &n, x.data(), y.data());
  counters(st, a, mv_bytes(a, sizeof(I)));
}

void BM_mv_ng64(benchmark::State& st) {
  const coo& a = general()[st.range(0)];
  run_mv<i64>(st, a, "vek_spblas_qj_dcoo0ng__c__mvout_par", a.rows, a.cols);
}
void BM_mv_ng32(benchmark::State& st) {
  const coo& a = general()[st.range(0)];
  run_mv<i32>(st, a, "vek_spblas_lp64_qj_dcoo0ng__c__mvout_par", a.rows32, a.cols32);
}
// Eigen's y += op(A)*x for the matrices of a list.
template <class Op>
void run_mv_eigen(benchmark::State& st, const coo& a, Op op) {
  auto xv = vec(a.m), yv = vec(a.m);
  Eigen::Map<const Eigen::VectorXd> x(xv.data(), a.m);
  Eigen::Map<Eigen::VectorXd> y(yv.data(), a.m);
  for (auto _ : st) y.noalias() += op(a.eigen) * x;
  counters(st, a, mv_bytes(a, 8));
}
void BM_mv_eigen(benchmark::State& st) {
  run_mv_eigen(st, general()[st.range(0)], [](const auto& e) -> const auto& { return e; });
}
void BM_mv_sym64(benchmark::State& st) {
  const coo& a = lower()[st.range(0)];
  run_mv<i64>(st, a, "vek_spblas_qj_dcoo0nslnc__mvout_par", a.rows, a.cols);
}
void BM_mv_sym_eigen(benchmark::State& st) {
  run_mv_eigen(st, lower()[st.range(0)], [](const auto& e) { return e.template selfadjointView<Eigen::Lower>(); });
}
void BM_mv_tri64(benchmark::State& st) {
  const coo& a = general()[st.range(0)];
  run_mv<i64>(st, a, "vek_spblas_qj_dcoo0ntlnc__mvout_par", a.rows, a.cols);
}
void BM_mv_tri_eigen(benchmark::State& st) {
  run_mv_eigen(st, general()[st.range(0)], [](const auto& e) { return e.template triangularView<Eigen::Lower>(); });
}

// mm: st.range(0) the matrix, st.range(1) the dense columns; one-based column-major (ld = m) or
// zero-based row-major (ld = n) operands.
template <bool RowMajor>
void run_mm(benchmark::State& st, const char* name) {
  const coo& a = general()[st.range(0)];
  const i64 n = st.range(1);
  auto* f = kernel<mm_fn<i64>>(name);
  if (!f) return st.SkipWithError("kernel missing");
  auto b = vec(a.m * n), c = vec(a.m * n);
  const i64 one = 1, cnt = a.nnz(), m = a.m, ld = RowMajor ? n : m;
  const auto& rows = RowMajor ? a.rows : a.rows1;
  const auto& cols = RowMajor ? a.cols : a.cols1;
  const double alpha = 1.0, beta = 1.0;
  for (auto _ : st) f(&one, &n, &m, &m, &alpha, a.vals.data(), rows.data(), cols.data(), &cnt, b.data(), &ld, c.data(), &ld, &beta);
  counters(st, a, mm_bytes(a, 8, n));
}
template <bool RowMajor>
void run_mm_eigen(benchmark::State& st) {
  const coo& a = general()[st.range(0)];
  const i64 n = st.range(1);
  using M = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, RowMajor ? Eigen::RowMajor : Eigen::ColMajor>;
  auto bv = vec(a.m * n), cv = vec(a.m * n);
  Eigen::Map<const M> B(bv.data(), a.m, n);
  Eigen::Map<M> C(cv.data(), a.m, n);
  if constexpr (RowMajor)
    for (auto _ : st) C.noalias() += a.eigen_rows * B;
  else
    for (auto _ : st) C.noalias() += a.eigen * B;
  counters(st, a, mm_bytes(a, 8, n));
}
void BM_mm_colmajor64(benchmark::State& st) { run_mm<false>(st, "vek_spblas_qj_dcoo1ng__f__mmout_par"); }
void BM_mm_rowmajor64(benchmark::State& st) { run_mm<true>(st, "vek_spblas_qj_dcoo0ng__c__mmout_par"); }
void BM_mm_colmajor_eigen(benchmark::State& st) { run_mm_eigen<false>(st); }
void BM_mm_rowmajor_eigen(benchmark::State& st) { run_mm_eigen<true>(st); }

BENCHMARK(BM_mv_ng64)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mv_ng32)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mv_eigen)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mv_sym64)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mv_sym_eigen)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mv_tri64)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mv_tri_eigen)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mm_colmajor64)->ArgsProduct({{0, 1, 2, 4}, {8, 32, 128}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mm_colmajor_eigen)->ArgsProduct({{0, 1, 2, 4}, {8, 32, 128}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mm_rowmajor64)->ArgsProduct({{0, 1, 2, 4}, {8, 32, 128}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mm_rowmajor_eigen)->ArgsProduct({{0, 1, 2, 4}, {8, 32, 128}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (const coo& a : general()) std::printf("%-18s m=%lld nnz=%lld\n", a.name.c_str(), (long long)a.m, (long long)a.nnz());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
