// COO triangular solves against Eigen's row-major SparseMatrix triangularView solves (header-only,
// compiled here with the library's flags, one thread), both starting from the same COO arrays.
//
// Matrices (double, zero-based, shuffled storage order, 1e6+ stored entries): the lower triangle
// with its diagonal of a random matrix (6 random columns per row, 200000 rows) and of a banded one
// (13 diagonals). Timed:
//   one vector, fill included: dcoo0ntlnc__svout_seq (both builds) against setFromTriplets plus
//     triangularView<Lower>().solve;
//   the fill alone (scoofill_0coo2csr_data_ln) and Eigen's solve alone (conversion excluded): the
//     substitution's share is the one-vector time less the fill;
//   8 and 32 right-hand sides: dcoo1ntlnf__smout_par on a column-major B against solveInPlace on
//     a column-major dense matrix, conversion excluded.
#define EIGEN_DONT_PARALLELIZE
#include <Eigen/Dense>
#include <Eigen/SparseCore>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using i32 = std::int32_t;
using eigen_rows = Eigen::SparseMatrix<double, Eigen::RowMajor, i64>;

// One matrix as parallel arrays: entry p is (rows[p], cols[p], vals[p]). rows1 and cols1 hold the
// same indices plus one for the one-based kernel, rows32 and cols32 the same zero-based indices
// for the 32-bit build, so the arrays must stay in one common order.
struct coo {
  std::string name;
  i64 m = 0;
  std::vector<i64> rows, cols, rows1, cols1;
  std::vector<i32> rows32, cols32;
  std::vector<double> vals;
  eigen_rows eigen;
  // Counts stored entries, so a position drawn twice in the random matrix counts twice here, while
  // eigen holds it once with the values summed.
  i64 nnz() const { return i64(vals.size()); }
};

// The diagonal lies in [7, 9] and at most six off-diagonal entries of magnitude up to 1/8 add up
// to 0.75 per row, so every row is strictly diagonally dominant and the solution stays bounded at
// any size.
coo build(const std::string& name, bool banded) {
  coo a;
  a.name = name;
  a.m = banded ? 160000 : 200000;
  std::mt19937_64 g(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Eigen::Triplet<double, i64>> t;
  for (i64 i = 0; i < a.m; ++i) {
    t.emplace_back(i, i, 8.0 + u(g));
    if (banded) {
      // The first rows have fewer than six subdiagonals, 21 entries less in total: 160000 * 7 - 21
      // = 1119979 entries.
      for (i64 d = 1; d <= 6 && d <= i; ++d) t.emplace_back(i, i - d, u(g) / 8);
    } else {
      // Row 0 is skipped because the modulus would be zero; every other row draws columns strictly
      // below the diagonal. Columns can repeat: row 1 draws column 0 six times. The total is
      // 200000 + 6 * 199999 = 1399994 entries.
      for (int e = 0; e < 6 && i > 0; ++e) t.emplace_back(i, i64(g() % std::uint64_t(i)), u(g) / 8);
    }
  }
  // Shuffling before the arrays are filled gives both sides the same scattered order, so neither
  // conversion profits from sorted input.
  std::shuffle(t.begin(), t.end(), g);
  for (auto& e : t) {
    a.rows.push_back(e.row()), a.cols.push_back(e.col()), a.vals.push_back(e.value());
    a.rows1.push_back(e.row() + 1), a.cols1.push_back(e.col() + 1);
    a.rows32.push_back(i32(e.row())), a.cols32.push_back(i32(e.col()));
  }
  a.eigen.resize(a.m, a.m);
  a.eigen.setFromTriplets(t.begin(), t.end());
  return a;
}

// Built once, on the first call, which main makes before any benchmark runs. The position in the
// vector is the benchmarks' first argument: 0 is random, 1 is banded.
const std::vector<coo>& matrices() {
  static const std::vector<coo> all = [] {
    std::vector<coo> v;
    v.push_back(build("random", false));
    v.push_back(build("banded", true));
    return v;
  }();
  return all;
}

template <class F>
F* kernel(const char* name) {
  // The static belongs to one instantiation, so the load runs once for each kernel signature F.
  // The cast is unchecked: F has to match the kernel that the name selects.
  static bool loaded = vek_core_load(nullptr) == 0;
  return loaded ? reinterpret_cast<F*>(vek_core_kernel(name)) : nullptr;
}
template <class I>
using sv_fn = void(const I*, const void*, const void*, const double*, const I*, const I*, const I*, const void*,
                   double*);
template <class I>
using sm_fn = void(const I*, const I*, const I*, const void*, const void*, const double*, const I*, const I*, const I*,
                   double*, const I*);
using fill_fn = void(const i64*, const i64*, const i64*, const i64*, i64*, i64*, i64*, i64*, i64*);

// The fixed seed gives both sides the same right-hand side, and the first n values do not depend
// on how many more are drawn.
std::vector<double> rhs(i64 n) {
  std::vector<double> b(size_t(n));
  std::mt19937_64 g(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (auto& v : b) v = u(g);
  return b;
}

template <class I>
void BM_one_vector(benchmark::State& st) {
  const coo& a = matrices()[size_t(st.range(0))];
  const bool lp64 = sizeof(I) == 4;
  auto* f = kernel<sv_fn<I>>(lp64 ? "vek_spblas_lp64_qj_dcoo0ntlnc__svout_seq" : "vek_spblas_qj_dcoo0ntlnc__svout_seq");
  const auto b = rhs(a.m);
  auto x = b;
  const I m = I(a.m), n = I(a.nnz());
  // Both branches must compile for either I, hence the casts; the branch taken at run time always
  // points at elements of type I.
  const I* r = lp64 ? reinterpret_cast<const I*>(a.rows32.data()) : reinterpret_cast<const I*>(a.rows.data());
  const I* c = lp64 ? reinterpret_cast<const I*>(a.cols32.data()) : reinterpret_cast<const I*>(a.cols.data());
  for (auto _ : st) {
    // The solve overwrites x, so each iteration starts again from b, with the copy kept out of the
    // measured time.
    st.PauseTiming();
    x = b;
    st.ResumeTiming();
    f(&m, nullptr, nullptr, a.vals.data(), r, c, &n, nullptr, x.data());
    benchmark::DoNotOptimize(x.data());
  }
  st.SetLabel(a.name);
}

void BM_one_vector_eigen(benchmark::State& st) {
  const coo& a = matrices()[size_t(st.range(0))];
  const auto b = rhs(a.m);
  Eigen::Map<const Eigen::VectorXd> bv(b.data(), a.m);
  std::vector<Eigen::Triplet<double, i64>> t;
  // The triplets are gathered before the loop; the timed part covers building the compressed
  // matrix, the solve and the allocations of both.
  for (i64 p = 0; p < a.nnz(); ++p) t.emplace_back(a.rows[p], a.cols[p], a.vals[p]);
  for (auto _ : st) {
    eigen_rows e(a.m, a.m);
    e.setFromTriplets(t.begin(), t.end());
    Eigen::VectorXd x = e.triangularView<Eigen::Lower>().solve(bv);
    benchmark::DoNotOptimize(x.data());
  }
  st.SetLabel(a.name);
}

void BM_fill(benchmark::State& st) {
  const coo& a = matrices()[size_t(st.range(0))];
  auto* f = kernel<fill_fn>("vek_spblas_qj_scoofill_0coo2csr_data_ln");
  std::vector<i64> dpos(size_t(a.m)), counts(size_t(a.m)), lists(size_t(a.nnz()));
  const i64 m = a.m, n = a.nnz();
  for (auto _ : st) {
    // Each call starts from zeroed counts, so the clearing is part of the measured fill time.
    std::fill(counts.begin(), counts.end(), 0);
    i64 listed = 0, info = 0;
    f(&m, a.rows.data(), a.cols.data(), &n, dpos.data(), counts.data(), &listed, lists.data(), &info);
    benchmark::DoNotOptimize(lists.data());
  }
  st.SetLabel(a.name);
}

void BM_solve_eigen(benchmark::State& st) {
  const coo& a = matrices()[size_t(st.range(0))];
  const auto b = rhs(a.m);
  Eigen::VectorXd x(a.m);
  for (auto _ : st) {
    // Here the copy of b is timed, unlike in the other in-place solves; it moves one vector,
    // against more than a million matrix entries in the solve.
    x = Eigen::Map<const Eigen::VectorXd>(b.data(), a.m);
    a.eigen.triangularView<Eigen::Lower>().solveInPlace(x);
    benchmark::DoNotOptimize(x.data());
  }
  st.SetLabel(a.name);
}

void BM_many(benchmark::State& st) {
  const coo& a = matrices()[size_t(st.range(0))];
  const i64 k = st.range(1);
  auto* f = kernel<sm_fn<i64>>("vek_spblas_qj_dcoo1ntlnf__smout_par");
  const auto b = rhs(a.m * k);
  auto x = b;
  // The column range is one-based and inclusive, so 1 to k covers all of B in one call. The
  // columns lie m elements apart.
  const i64 first = 1, last = k, m = a.m, n = a.nnz(), ld = a.m;
  for (auto _ : st) {
    st.PauseTiming();
    x = b;
    st.ResumeTiming();
    f(&first, &last, &m, nullptr, nullptr, a.vals.data(), a.rows1.data(), a.cols1.data(), &n, x.data(), &ld);
    benchmark::DoNotOptimize(x.data());
  }
  st.SetLabel(a.name + "/" + std::to_string(k));
}

void BM_many_eigen(benchmark::State& st) {
  const coo& a = matrices()[size_t(st.range(0))];
  const i64 k = st.range(1);
  const auto b = rhs(a.m * k);
  Eigen::MatrixXd x(a.m, k);
  for (auto _ : st) {
    st.PauseTiming();
    x = Eigen::Map<const Eigen::MatrixXd>(b.data(), a.m, k);
    st.ResumeTiming();
    a.eigen.triangularView<Eigen::Lower>().solveInPlace(x);
    benchmark::DoNotOptimize(x.data());
  }
  st.SetLabel(a.name + "/" + std::to_string(k));
}

}  // namespace

BENCHMARK(BM_one_vector<i64>)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_one_vector<i32>)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_one_vector_eigen)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fill)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_solve_eigen)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
// The product of both lists gives four runs: each matrix with 8 and with 32 right-hand sides.
BENCHMARK(BM_many)->ArgsProduct({{0, 1}, {8, 32}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_many_eigen)->ArgsProduct({{0, 1}, {8, 32}})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // This loop also triggers the construction of the matrices, ahead of all measurements.
  for (const coo& a : matrices()) std::printf("%-8s m=%lld nnz=%lld\n", a.name.c_str(), (long long)a.m, (long long)a.nnz());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
