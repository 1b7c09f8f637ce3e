// Zero-based CSR matrix-vector kernels against Eigen's SparseMatrix (row-major, 64-bit and 32-bit
// indices, header-only, compiled here with the library's flags, single-threaded) and against the
// memory-bandwidth bound of the bytes each product must move, measured in the same run with a read
// sweep of the same size; the reductions against a plain streaming add of the same vectors.
//
// Matrices (1e6+ stored entries each): banded (13 diagonals), random (8 random columns per row),
// power-law (row lengths ~ 1/rank, columns random). Products over all rows, one call:
//
//   ng   d and z, both builds   y := 0.5*y + A*x           Eigen: y = 0.5*y + A*x
//   tg   d, both builds         y := 0.5*y + A^T*x         Eigen: y = 0.5*y + A^T*x
//   nsln d, both builds         y := y + S*x (lower stored) Eigen: y += A.selfadjointView<Lower>()*x
//   ntln d, both builds         y := 0.5*y + L*x           Eigen: y = 0.5*y + A.triangularView<Lower>()*x
//   ttln d, both builds         y := 0.5*y + L^T*x         Eigen: y = 0.5*y + L^T*x (L stored alone)
//   dsplit_par                  y += P_1 + ... + P_7       a plain loop adding the same vectors
//
// Counters: GB/s of the compulsory bytes (values, column indices, row bounds, x once, y read and
// written; the reductions: every vector read once, y read and written) and sweepGB/s, the read
// sweep's rate over as many bytes: "bound%" in the report is their ratio.
#define EIGEN_DONT_PARALLELIZE
#include <Eigen/SparseCore>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "csr_bench.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using i32 = std::int32_t;
using zc = std::complex<double>;

struct matrix {
  std::string name;
  i64 m = 0;
  std::vector<i64> rp;    // zero-based row pointers, m + 1
  std::vector<i64> cols;  // zero-based columns, ascending within a row
};

matrix banded(i64 m) {
  matrix a{"banded", m, {0}, {}};
  for (i64 i = 0; i < m; ++i) {
    for (i64 c = std::max<i64>(0, i - 6); c <= std::min(m - 1, i + 6); ++c) a.cols.push_back(c);
    a.rp.push_back(static_cast<i64>(a.cols.size()));
  }
  return a;
}

matrix random_rows(i64 m, const std::vector<int>& lengths, const char* name, std::uint64_t seed) {
  matrix a{name, m, {0}, {}};
  std::mt19937_64 g(seed);
  std::uniform_int_distribution<i64> col(0, m - 1);
  for (i64 i = 0; i < m; ++i) {
    std::vector<i64> row;
    for (int k = 0; k < lengths[static_cast<size_t>(i)]; ++k) row.push_back(col(g));
    row.push_back(i);  // a diagonal entry in every row (the triangular kinds use it)
    std::sort(row.begin(), row.end());
    row.erase(std::unique(row.begin(), row.end()), row.end());
    a.cols.insert(a.cols.end(), row.begin(), row.end());
    a.rp.push_back(static_cast<i64>(a.cols.size()));
  }
  return a;
}

matrix power_law(i64 m) {
  std::vector<int> len(static_cast<size_t>(m));
  std::mt19937_64 g(3);
  for (i64 i = 0; i < m; ++i) len[static_cast<size_t>(i)] = static_cast<int>(std::min<i64>(m, 1 + 40000 / (1 + i)) + 4);
  std::shuffle(len.begin(), len.end(), g);
  return random_rows(m, len, "powerlaw", 4);
}

// The lower triangle (with the diagonal) of a pattern.
matrix lower_of(const matrix& a) {
  matrix l{a.name, a.m, {0}, {}};
  for (i64 i = 0; i < a.m; ++i) {
    for (i64 p = a.rp[i]; p < a.rp[i + 1]; ++p)
      if (a.cols[p] <= i) l.cols.push_back(a.cols[p]);
    l.rp.push_back(static_cast<i64>(l.cols.size()));
  }
  return l;
}

// One product's data in every form the sides read, for value type T.
template <class T>
struct problem {
  matrix a;
  std::vector<T> vals, x, y;
  std::vector<i64> rb, re;  // four-array row bounds, zero-based positions
  std::vector<i32> cols32, rb32, re32;
  Eigen::SparseMatrix<T, Eigen::RowMajor, std::int64_t> e64;
  Eigen::SparseMatrix<T, Eigen::RowMajor, std::int32_t> e32;
  double bytes64 = 0, bytes32 = 0;
};

template <class T> T draw(std::mt19937_64& g) {
  std::uniform_real_distribution<double> u(-1, 1);
  if constexpr (std::is_same_v<T, zc>) {
    const double re = u(g);
    return zc(re, u(g));
  } else {
    return u(g);
  }
}

template <class T>
problem<T> make_problem(matrix a) {
  problem<T> p;
  const i64 m = a.m, nnz = static_cast<i64>(a.cols.size());
  std::mt19937_64 g(9);
  for (i64 q = 0; q < nnz; ++q) p.vals.push_back(draw<T>(g));
  for (i64 i = 0; i < m; ++i) {
    p.rb.push_back(a.rp[i]), p.re.push_back(a.rp[i + 1]);
    p.rb32.push_back(static_cast<i32>(a.rp[i])), p.re32.push_back(static_cast<i32>(a.rp[i + 1]));
  }
  for (i64 c : a.cols) p.cols32.push_back(static_cast<i32>(c));
  std::vector<Eigen::Triplet<T, std::int64_t>> t;
  t.reserve(static_cast<size_t>(nnz));
  for (i64 i = 0; i < m; ++i)
    for (i64 q = a.rp[i]; q < a.rp[i + 1]; ++q) t.emplace_back(i, a.cols[q], p.vals[static_cast<size_t>(q)]);
  p.e64.resize(m, m);
  p.e64.setFromTriplets(t.begin(), t.end());
  p.e64.makeCompressed();
  std::vector<Eigen::Triplet<T, std::int32_t>> t32;
  t32.reserve(static_cast<size_t>(nnz));
  for (const auto& e : t) t32.emplace_back(static_cast<i32>(e.row()), static_cast<i32>(e.col()), e.value());
  p.e32.resize(static_cast<i32>(m), static_cast<i32>(m));
  p.e32.setFromTriplets(t32.begin(), t32.end());
  p.e32.makeCompressed();
  for (i64 i = 0; i < m; ++i) p.x.push_back(draw<T>(g)), p.y.push_back(draw<T>(g));
  const double v = sizeof(T);
  p.bytes64 = double(nnz) * (v + 8) + double(m) * (16 + v + 2 * v);
  p.bytes32 = double(nnz) * (v + 4) + double(m) * (8 + v + 2 * v);
  p.a = std::move(a);
  return p;
}

std::vector<matrix>& patterns() {
  static std::vector<matrix> v = {banded(200000), random_rows(250000, std::vector<int>(250000, 8), "random", 2),
                                  power_law(200000)};
  return v;
}
template <class T> std::vector<problem<T>>& general() {
  static std::vector<problem<T>> v = [] {
    std::vector<problem<T>> r;
    for (const matrix& a : patterns()) r.push_back(make_problem<T>(a));
    return r;
  }();
  return v;
}
std::vector<problem<double>>& lower() {
  static std::vector<problem<double>> v = [] {
    std::vector<problem<double>> r;
    for (const matrix& a : patterns()) r.push_back(make_problem<double>(lower_of(a)));
    return r;
  }();
  return v;
}

void counters(benchmark::State& st, double bytes, const std::string& label) {
  csr_bench::rate_counters(st, bytes);
  st.SetLabel(label);
}

template <class F> F* kernel(const std::string& name) {
  static bool loaded = vek_core_load(nullptr) == 0;
  if (!loaded) return nullptr;
  return reinterpret_cast<F*>(vek_core_kernel(name.c_str()));
}

template <class T, class I>
using par_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*, T*,
                    const T*);
template <class T, class I>
using seq_fn = void(const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*, T*, const T*);

// One call of a zero-based kernel over all rows of problem p, in the build of index type I.
template <class T, class I>
void run_kernel(benchmark::State& st, problem<T>& p, const char* code, bool seq, double beta_v) {
  using V = T;  // std::complex<double> has the layout of the library's double complex
  const std::string name = std::string(sizeof(I) == 8 ? "vek_spblas_qj_" : "vek_spblas_lp64_qj_") +
                           (std::is_same_v<T, zc> ? "z" : "d") + "csr0" + code + (seq ? "__mvout_seq" : "__mvout_par");
  const I one = 1, m = static_cast<I>(p.a.m);
  const V alpha(1.0), beta(beta_v);
  const V* vals = p.vals.data();
  const V* x = p.x.data();
  V* y = p.y.data();
  const I *cols, *rb, *re;
  if constexpr (sizeof(I) == 8) cols = p.a.cols.data(), rb = p.rb.data(), re = p.re.data();
  else cols = p.cols32.data(), rb = p.rb32.data(), re = p.re32.data();
  if (seq) {
    auto* f = kernel<seq_fn<V, I>>(name);
    if (!f) return st.SkipWithError("kernel missing");
    for (auto _ : st) f(&m, &m, &alpha, vals, cols, rb, re, x, y, &beta);
  } else {
    auto* f = kernel<par_fn<V, I>>(name);
    if (!f) return st.SkipWithError("kernel missing");
    for (auto _ : st) f(&one, &m, &m, &m, &alpha, vals, cols, rb, re, x, y, &beta);
  }
  counters(st, sizeof(I) == 8 ? p.bytes64 : p.bytes32, p.a.name + " " + code);
}

template <class T, class E> auto& eigen_of(problem<T>& p) {
  if constexpr (std::is_same_v<E, i64>) return p.e64;
  else return p.e32;
}

// ---- the products ----
template <class T, class I> void BM_ng(benchmark::State& st) { run_kernel<T, I>(st, general<T>()[st.range(0)], "ng__c", false, 0.5); }
template <class T, class I> void BM_eigen_ng(benchmark::State& st) {
  auto& p = general<T>()[st.range(0)];
  Eigen::Map<const Eigen::Matrix<T, -1, 1>> x(p.x.data(), p.a.m);
  Eigen::Map<Eigen::Matrix<T, -1, 1>> y(p.y.data(), p.a.m);
  for (auto _ : st) y.noalias() = T(0.5) * y + eigen_of<T, I>(p) * x;
  counters(st, sizeof(I) == 8 ? p.bytes64 : p.bytes32, p.a.name);
}
template <class I> void BM_tg(benchmark::State& st) { run_kernel<double, I>(st, general<double>()[st.range(0)], "tg__c", false, 0.5); }
template <class I> void BM_eigen_tg(benchmark::State& st) {
  auto& p = general<double>()[st.range(0)];
  Eigen::Map<const Eigen::VectorXd> x(p.x.data(), p.a.m);
  Eigen::Map<Eigen::VectorXd> y(p.y.data(), p.a.m);
  for (auto _ : st) y.noalias() = 0.5 * y + eigen_of<double, I>(p).transpose() * x;
  counters(st, sizeof(I) == 8 ? p.bytes64 : p.bytes32, p.a.name);
}
template <class I> void BM_nsln(benchmark::State& st) { run_kernel<double, I>(st, lower()[st.range(0)], "nslnc", false, 1.0); }
template <class I> void BM_eigen_nsln(benchmark::State& st) {
  auto& p = lower()[st.range(0)];
  Eigen::Map<const Eigen::VectorXd> x(p.x.data(), p.a.m);
  Eigen::Map<Eigen::VectorXd> y(p.y.data(), p.a.m);
  for (auto _ : st) y.noalias() += eigen_of<double, I>(p).template selfadjointView<Eigen::Lower>() * x;
  counters(st, sizeof(I) == 8 ? p.bytes64 : p.bytes32, p.a.name);
}
template <class I> void BM_ntln(benchmark::State& st) { run_kernel<double, I>(st, general<double>()[st.range(0)], "ntlnc", false, 0.5); }
template <class I> void BM_eigen_ntln(benchmark::State& st) {
  auto& p = general<double>()[st.range(0)];
  Eigen::Map<const Eigen::VectorXd> x(p.x.data(), p.a.m);
  Eigen::Map<Eigen::VectorXd> y(p.y.data(), p.a.m);
  for (auto _ : st) y.noalias() = 0.5 * y + eigen_of<double, I>(p).template triangularView<Eigen::Lower>() * x;
  counters(st, sizeof(I) == 8 ? p.bytes64 : p.bytes32, p.a.name);
}
template <class I> void BM_ttln(benchmark::State& st) { run_kernel<double, I>(st, lower()[st.range(0)], "ttlnc", true, 0.5); }
template <class I> void BM_eigen_ttln(benchmark::State& st) {
  auto& p = lower()[st.range(0)];
  Eigen::Map<const Eigen::VectorXd> x(p.x.data(), p.a.m);
  Eigen::Map<Eigen::VectorXd> y(p.y.data(), p.a.m);
  for (auto _ : st) y.noalias() = 0.5 * y + eigen_of<double, I>(p).transpose() * x;
  counters(st, sizeof(I) == 8 ? p.bytes64 : p.bytes32, p.a.name);
}

// ---- the whole-vector reduction: 7 private vectors of 2e6 elements into y ----
constexpr i64 red_n = 2000000, red_vectors = 7;
std::vector<double>& red_partials() {
  static std::vector<double> v(static_cast<size_t>(red_n * red_vectors), 0.25);
  return v;
}
void BM_dsplit(benchmark::State& st) {
  using F = void(const i64*, const i64*, const i64*, const i64*, const double*, double*);
  auto* f = kernel<F>("vek_spblas_qj_dsplit_par");
  if (!f) return st.SkipWithError("kernel missing");
  std::vector<double> y(static_cast<size_t>(red_n), 1.0);
  const i64 first = 1, last = red_n, count = red_vectors + 1, stride = red_n;
  for (auto _ : st) f(&first, &last, &count, &stride, red_partials().data(), y.data());
  counters(st, double(red_n) * 8 * (red_vectors + 2), "7 vectors");
}
void BM_streaming_add(benchmark::State& st) {
  std::vector<double> y(static_cast<size_t>(red_n), 1.0);
  const double* p = red_partials().data();
  for (auto _ : st) {
    for (i64 j = 0; j < red_vectors; ++j) {
      const double* v = p + j * red_n;
      for (i64 e = 0; e < red_n; ++e) y[static_cast<size_t>(e)] += v[e];
    }
    benchmark::DoNotOptimize(y.data());
  }
  counters(st, double(red_n) * 8 * (red_vectors + 2), "7 vectors");
}

// 0 banded, 1 random, 2 power-law
#define VEK_BENCH_PAIR(ours, peer) \
  BENCHMARK(ours)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond); \
  BENCHMARK(peer)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
VEK_BENCH_PAIR((BM_ng<double, i64>), (BM_eigen_ng<double, i64>))
VEK_BENCH_PAIR((BM_ng<double, i32>), (BM_eigen_ng<double, i32>))
VEK_BENCH_PAIR((BM_ng<zc, i64>), (BM_eigen_ng<zc, i64>))
VEK_BENCH_PAIR((BM_ng<zc, i32>), (BM_eigen_ng<zc, i32>))
VEK_BENCH_PAIR(BM_tg<i64>, BM_eigen_tg<i64>)
VEK_BENCH_PAIR(BM_tg<i32>, BM_eigen_tg<i32>)
VEK_BENCH_PAIR(BM_nsln<i64>, BM_eigen_nsln<i64>)
VEK_BENCH_PAIR(BM_nsln<i32>, BM_eigen_nsln<i32>)
VEK_BENCH_PAIR(BM_ntln<i64>, BM_eigen_ntln<i64>)
VEK_BENCH_PAIR(BM_ntln<i32>, BM_eigen_ntln<i32>)
VEK_BENCH_PAIR(BM_ttln<i64>, BM_eigen_ttln<i64>)
VEK_BENCH_PAIR(BM_ttln<i32>, BM_eigen_ttln<i32>)
BENCHMARK(BM_dsplit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_streaming_add)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  for (const matrix& a : patterns())
    std::printf("%-9s m=%lld nnz=%zu\n", a.name.c_str(), static_cast<long long>(a.m), a.cols.size());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
