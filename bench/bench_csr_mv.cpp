// Sparse CSR matrix-vector products against Eigen's SparseMatrix (header-only, compiled here with
// the library's flags, single-threaded) and against the memory-bandwidth bound of the bytes each
// product must move, measured in the same run with a read sweep of the same size.
//
// Matrices (1e6+ stored entries each): a banded one (13 diagonals), a random one (8 random
// columns per row) and a power-law one (row lengths ~ 1/rank, columns random). Products: the
// general dcsr1ng (both integer builds) against Eigen's row-major A*x, and the one-pass symmetric
// dcsrsymmvs and the symmetric kind dcsr1nslnf (both builds) on the lower triangle against Eigen's
// selfadjointView<Lower>()*x.
//
// Counters: GB/s of the compulsory bytes (values, column indices, row pointers, x once, y read
// and written), and "bound%": the share of the read sweep's bandwidth that this is.
#define EIGEN_DONT_PARALLELIZE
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

#include "csr_bench.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;

struct matrix {
  std::string name;
  i64 m = 0;
  std::vector<i64> rp;  // zero-based row pointers, m + 1
  std::vector<i64> cols;  // zero-based columns, ascending within a row
  std::vector<double> vals;
};

matrix banded(i64 m) {
  matrix a{"banded", m, {0}, {}, {}};
  std::mt19937_64 g(1);
  std::uniform_real_distribution<double> u(-1, 1);
  for (i64 i = 0; i < m; ++i) {
    for (i64 c = std::max<i64>(0, i - 6); c <= std::min(m - 1, i + 6); ++c) a.cols.push_back(c), a.vals.push_back(u(g));
    a.rp.push_back(static_cast<i64>(a.cols.size()));
  }
  return a;
}

matrix random_rows(i64 m, std::vector<int> lengths, const char* name, std::uint64_t seed) {
  matrix a{name, m, {0}, {}, {}};
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<i64> col(0, m - 1);
  for (i64 i = 0; i < m; ++i) {
    std::vector<i64> row;
    for (int k = 0; k < lengths[static_cast<size_t>(i)]; ++k) row.push_back(col(g));
    std::sort(row.begin(), row.end());
    row.erase(std::unique(row.begin(), row.end()), row.end());
    for (i64 c : row) a.cols.push_back(c), a.vals.push_back(u(g));
    a.rp.push_back(static_cast<i64>(a.cols.size()));
  }
  return a;
}

matrix random_matrix(i64 m) { return random_rows(m, std::vector<int>(static_cast<size_t>(m), 8), "random", 2); }

matrix power_law(i64 m) {
  std::vector<int> len(static_cast<size_t>(m));
  std::mt19937_64 g(3);
  for (i64 i = 0; i < m; ++i) len[static_cast<size_t>(i)] = static_cast<int>(std::min<i64>(m, 1 + 40000 / (1 + i)) + 4);
  std::shuffle(len.begin(), len.end(), g);
  return random_rows(m, len, "powerlaw", 4);
}

// The lower triangle with the diagonal of A + A^T (diagonal last in each row).
matrix lower_of_symmetrised(const matrix& a) {
  std::vector<std::map<i64, double>> rows(static_cast<size_t>(a.m));
  for (i64 i = 0; i < a.m; ++i)
    for (i64 p = a.rp[i]; p < a.rp[i + 1]; ++p) {
      const i64 c = a.cols[p];
      rows[static_cast<size_t>(std::max(i, c))][std::min(i, c)] += a.vals[p];
    }
  matrix l{a.name, a.m, {0}, {}, {}};
  for (i64 i = 0; i < a.m; ++i) {
    rows[static_cast<size_t>(i)][i] += 4.0;
    for (auto [c, v] : rows[static_cast<size_t>(i)]) l.cols.push_back(c), l.vals.push_back(v);
    l.rp.push_back(static_cast<i64>(l.cols.size()));
  }
  return l;
}

// One product's data in every form the sides read.
struct problem {
  matrix a;
  std::vector<i64> cols1, rb1, re1;      // one-based, four arrays, 64-bit
  std::vector<std::int32_t> cols32, rb32, re32;
  Eigen::SparseMatrix<double, Eigen::RowMajor, std::int64_t> eigen;
  std::vector<double> x, y;
  double bytes64 = 0, bytes32 = 0;
};

problem make_problem(matrix a) {
  problem p;
  const i64 m = a.m, nnz = static_cast<i64>(a.vals.size());
  for (i64 i = 0; i < m; ++i) {
    p.rb1.push_back(a.rp[i] + 1), p.re1.push_back(a.rp[i + 1] + 1);
    p.rb32.push_back(static_cast<std::int32_t>(a.rp[i] + 1)), p.re32.push_back(static_cast<std::int32_t>(a.rp[i + 1] + 1));
  }
  for (i64 c : a.cols) p.cols1.push_back(c + 1), p.cols32.push_back(static_cast<std::int32_t>(c + 1));
  std::vector<Eigen::Triplet<double, std::int64_t>> t;
  t.reserve(static_cast<size_t>(nnz));
  for (i64 i = 0; i < m; ++i)
    for (i64 q = a.rp[i]; q < a.rp[i + 1]; ++q) t.emplace_back(i, a.cols[q], a.vals[q]);
  p.eigen.resize(m, m);
  p.eigen.setFromTriplets(t.begin(), t.end());
  p.eigen.makeCompressed();
  std::mt19937_64 g(9);
  std::uniform_real_distribution<double> u(-1, 1);
  p.x.resize(static_cast<size_t>(m)), p.y.resize(static_cast<size_t>(m));
  for (auto& v : p.x) v = u(g);
  for (auto& v : p.y) v = u(g);
  // compulsory traffic: values and columns per entry, row bounds per row, x once, y read and written
  p.bytes64 = double(nnz) * 16 + double(m) * (16 + 8 + 16);
  p.bytes32 = double(nnz) * 12 + double(m) * (8 + 8 + 16);
  p.a = std::move(a);
  return p;
}

std::vector<problem>& general_problems() {
  static std::vector<problem> v = [] {
    std::vector<problem> r;
    r.push_back(make_problem(banded(200000)));
    r.push_back(make_problem(random_matrix(250000)));
    r.push_back(make_problem(power_law(200000)));
    return r;
  }();
  return v;
}
std::vector<problem>& symmetric_problems() {
  static std::vector<problem> v = [] {
    std::vector<problem> r;
    for (const problem& g : general_problems()) r.push_back(make_problem(lower_of_symmetrised(g.a)));
    return r;
  }();
  return v;
}

void counters(benchmark::State& st, double bytes) {
  csr_bench::rate_counters(st, bytes);
  st.SetLabel("");
}

template <class F> F* kernel(const char* name) {
  static bool loaded = vek_core_load(nullptr) == 0;
  if (!loaded) return nullptr;
  return reinterpret_cast<F*>(vek_core_kernel(name));
}

using par64 = void(const i64*, const i64*, const i64*, const i64*, const double*, const double*, const i64*, const i64*,
                   const i64*, const double*, double*, const double*);
using par32 = void(const std::int32_t*, const std::int32_t*, const std::int32_t*, const std::int32_t*, const double*,
                   const double*, const std::int32_t*, const std::int32_t*, const std::int32_t*, const double*, double*,
                   const double*);
using symm64 = void(const i64*, const i64*, const double*, const i64*, const i64*, const double*, double*, const void*,
                    const i64*);

void BM_ng64(benchmark::State& st) {
  problem& p = general_problems()[static_cast<size_t>(st.range(0))];
  auto* f = kernel<par64>("vek_spblas_qj_dcsr1ng__f__mvout_par");
  if (!f) return st.SkipWithError("kernel missing");
  const i64 one = 1, m = p.a.m;
  const double alpha = 1.0, beta = 0.5;
  for (auto _ : st) f(&one, &m, &m, &m, &alpha, p.a.vals.data(), p.cols1.data(), p.rb1.data(), p.re1.data(), p.x.data(), p.y.data(), &beta);
  st.SetLabel(p.a.name);
  counters(st, p.bytes64);
}
void BM_ng32(benchmark::State& st) {
  problem& p = general_problems()[static_cast<size_t>(st.range(0))];
  auto* f = kernel<par32>("vek_spblas_lp64_qj_dcsr1ng__f__mvout_par");
  if (!f) return st.SkipWithError("kernel missing");
  const std::int32_t one = 1, m = static_cast<std::int32_t>(p.a.m);
  const double alpha = 1.0, beta = 0.5;
  for (auto _ : st) f(&one, &m, &m, &m, &alpha, p.a.vals.data(), p.cols32.data(), p.rb32.data(), p.re32.data(), p.x.data(), p.y.data(), &beta);
  counters(st, p.bytes32);
}
void BM_eigen_general(benchmark::State& st) {
  problem& p = general_problems()[static_cast<size_t>(st.range(0))];
  Eigen::Map<const Eigen::VectorXd> x(p.x.data(), p.a.m);
  Eigen::Map<Eigen::VectorXd> y(p.y.data(), p.a.m);
  for (auto _ : st) y.noalias() = 0.5 * y + p.eigen * x;
  counters(st, p.bytes64);
}
void BM_symmvs64(benchmark::State& st) {
  problem& p = symmetric_problems()[static_cast<size_t>(st.range(0))];
  auto* f = kernel<symm64>("vek_spblas_qj_dcsrsymmvs");
  if (!f) return st.SkipWithError("kernel missing");
  const i64 flag = 1, m = p.a.m, cb = 0;
  for (auto _ : st) f(&flag, &m, p.a.vals.data(), p.a.cols.data(), p.a.rp.data(), p.x.data(), p.y.data(), nullptr, &cb);
  counters(st, p.bytes64 - double(m) * 8);  // three-array: one row pointer per row
}
// The symmetric kind ns (lower triangle, stored diagonal) over all rows: y := 1*y + 1*A*x.
template <class I, class P>
void run_ns(benchmark::State& st, const char* name, const std::vector<I>& cols, const std::vector<I>& rb,
            const std::vector<I>& re, double bytes_per_entry) {
  problem& p = symmetric_problems()[static_cast<size_t>(st.range(0))];
  auto* f = kernel<P>(name);
  if (!f) return st.SkipWithError("kernel missing");
  const I one = 1, m = static_cast<I>(p.a.m);
  const double alpha = 1.0, beta = 1.0;
  for (auto _ : st) f(&one, &m, &m, &m, &alpha, p.a.vals.data(), cols.data(), rb.data(), re.data(), p.x.data(), p.y.data(), &beta);
  counters(st, double(p.a.vals.size()) * bytes_per_entry + double(p.a.m) * (2 * bytes_per_entry - 8 + 8 + 16));
}
void BM_ns64(benchmark::State& st) {
  problem& p = symmetric_problems()[static_cast<size_t>(st.range(0))];
  run_ns<i64, par64>(st, "vek_spblas_qj_dcsr1nslnf__mvout_par", p.cols1, p.rb1, p.re1, 16);
}
void BM_ns32(benchmark::State& st) {
  problem& p = symmetric_problems()[static_cast<size_t>(st.range(0))];
  run_ns<std::int32_t, par32>(st, "vek_spblas_lp64_qj_dcsr1nslnf__mvout_par", p.cols32, p.rb32, p.re32, 12);
}
void BM_eigen_symmetric(benchmark::State& st) {
  problem& p = symmetric_problems()[static_cast<size_t>(st.range(0))];
  Eigen::Map<const Eigen::VectorXd> x(p.x.data(), p.a.m);
  Eigen::Map<Eigen::VectorXd> y(p.y.data(), p.a.m);
  for (auto _ : st) y.noalias() += p.eigen.selfadjointView<Eigen::Lower>() * x;
  counters(st, p.bytes64 - double(p.a.m) * 8);
}

// Order-free yardsticks for the general product on the same 32-bit arrays, y := 0.5*y + A*x,
// compiled here with the library's instruction set: the plain one-chain row loop (the loop of
// scipy's csr_matvec), two rows interleaved in one loop (two independent chains in flight), and the
// chain with x prefetched 32 entries ahead. None keeps the fixed summation order of our kernel;
// they bound what any order could gain over a one-chain loop on these matrices.
// Ahead > 0: x prefetched at the column Ahead entries further on.
template <int Ahead>
void chain_rows(const problem& p, double* y) {
  const std::int32_t* c = p.cols32.data();
  const double* v = p.a.vals.data();
  const double* x = p.x.data();
  const std::int32_t last = static_cast<std::int32_t>(p.cols32.size()) - 1;
  for (i64 r = 0; r < p.a.m; ++r) {
    double s = 0;
    for (std::int32_t q = p.rb32[r] - 1; q < p.re32[r] - 1; ++q) {
      if constexpr (Ahead > 0) __builtin_prefetch(x + c[std::min(q + Ahead, last)] - 1);
      s += v[q] * x[c[q] - 1];
    }
    y[r] = 0.5 * y[r] + s;
  }
}
void paired_rows(const problem& p, double* y) {
  const std::int32_t* c = p.cols32.data();
  const double* v = p.a.vals.data();
  const double* x = p.x.data();
  i64 r = 0;
  for (; r + 1 < p.a.m; r += 2) {
    std::int32_t q0 = p.rb32[r] - 1, q1 = p.rb32[r + 1] - 1;
    const std::int32_t e0 = p.re32[r] - 1, e1 = p.re32[r + 1] - 1;
    double s0 = 0, s1 = 0;
    for (; q0 < e0 && q1 < e1; ++q0, ++q1) s0 += v[q0] * x[c[q0] - 1], s1 += v[q1] * x[c[q1] - 1];
    for (; q0 < e0; ++q0) s0 += v[q0] * x[c[q0] - 1];
    for (; q1 < e1; ++q1) s1 += v[q1] * x[c[q1] - 1];
    y[r] = 0.5 * y[r] + s0;
    y[r + 1] = 0.5 * y[r + 1] + s1;
  }
  if (r < p.a.m) {
    double s = 0;
    for (std::int32_t q = p.rb32[r] - 1; q < p.re32[r] - 1; ++q) s += v[q] * x[c[q] - 1];
    y[r] = 0.5 * y[r] + s;
  }
}
template <void (*Rows)(const problem&, double*)>
void BM_free32(benchmark::State& st) {
  problem& p = general_problems()[static_cast<size_t>(st.range(0))];
  for (auto _ : st) {
    Rows(p, p.y.data());
    benchmark::ClobberMemory();
  }
  counters(st, p.bytes32);
}

// 0 banded, 1 random, 2 power-law
BENCHMARK_TEMPLATE(BM_free32, chain_rows<0>)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_free32, paired_rows)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_free32, chain_rows<32>)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ng64)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ng32)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_general)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_symmvs64)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ns64)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ns32)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_symmetric)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  for (const problem& p : general_problems())
    std::printf("%-9s m=%lld nnz=%zu (symmetric lower: %zu)\n", p.a.name.c_str(), static_cast<long long>(p.a.m),
                p.a.vals.size(), symmetric_problems()[static_cast<size_t>(&p - general_problems().data())].a.vals.size());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
