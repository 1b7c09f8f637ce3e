// Sparse CSR matrix times dense matrix against Eigen's SparseMatrix (header-only, compiled here with
// the library's flags, single-threaded): C := 0.5*C + A*B with B and C column-major, for n = 8, 32
// and 128 dense columns. A: 20,000 rows of 8 random columns each (160,000 entries). Products: the
// general scsr1ng, dcsr1ng, ccsr1ng and zcsr1ng (both integer builds), each one per-thread call
// over all columns, against Eigen's row-major A*B for the same value type (C *= 0.5; C += A*B).
//
// The zero-based kernels with row-major B and C (?csr0ng__c, one per-thread call over all rows)
// run against Eigen's row-major A times a row-major dense matrix.
//
// Counter: GF/s of the useful arithmetic (2 flops per entry and column for real, 8 for complex).
#define EIGEN_DONT_PARALLELIZE
#include <Eigen/Dense>
#include <Eigen/SparseCore>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using i32 = std::int32_t;
using zd = std::complex<double>;
using cf = std::complex<float>;

// per_row is an upper bound, since repeated columns within a row are dropped: a few dozen of the
// 160,000 draws are expected to vanish.
constexpr i64 rows = 20000, per_row = 8;

// One sparsity pattern with four sets of values. cols1, rb1, re1 and all the 32-bit arrays are
// one-based; rp, cols, rb0 and re0 are zero-based. The value arrays need no shift and serve both
// bases.
struct problem {
  std::vector<i64> rp, cols;  // zero-based
  std::vector<i64> cols1, rb1, re1;
  std::vector<i32> cols32, rb32, re32;
  std::vector<i64> rb0, re0;  // zero-based row arrays (columns: cols)
  std::vector<double> vals;
  std::vector<zd> zvals;
  std::vector<float> svals;
  std::vector<cf> cvals;
  Eigen::SparseMatrix<double, Eigen::RowMajor, i64> eigen;
  Eigen::SparseMatrix<zd, Eigen::RowMajor, i64> zeigen;
  Eigen::SparseMatrix<float, Eigen::RowMajor, i64> seigen;
  Eigen::SparseMatrix<cf, Eigen::RowMajor, i64> ceigen;
};

// Built on first use and then shared by all benchmarks, which only read it. Each benchmark reaches
// it before its timed loop, so construction is not measured.
problem& the_problem() {
  static problem p = [] {
    problem q;
    std::mt19937_64 g(2);
    std::uniform_real_distribution<double> u(-1, 1);
    std::uniform_int_distribution<i64> col(0, rows - 1);
    q.rp.push_back(0);
    for (i64 i = 0; i < rows; ++i) {
      std::vector<i64> r;
      for (i64 k = 0; k < per_row; ++k) r.push_back(col(g));
      // Sorting and removing repeats leaves strictly ascending columns. Eigen would sum repeated
      // triplets, so without this step its matrix could hold fewer entries than the arrays given
      // to the kernels.
      std::sort(r.begin(), r.end());
      r.erase(std::unique(r.begin(), r.end()), r.end());
      for (i64 c : r) q.cols.push_back(c), q.vals.push_back(u(g)), q.zvals.emplace_back(u(g), u(g));
      q.rp.push_back(static_cast<i64>(q.cols.size()));
    }
    for (i64 i = 0; i < rows; ++i) {
      // Begin and end bounds are both shifted, the end staying one past the last entry: a first
      // row with rp 0 and 8 becomes 1 and 9, and the next row begins at 9.
      q.rb1.push_back(q.rp[i] + 1), q.re1.push_back(q.rp[i + 1] + 1);
      q.rb32.push_back(static_cast<i32>(q.rp[i] + 1)), q.re32.push_back(static_cast<i32>(q.rp[i + 1] + 1));
    }
    for (i64 i = 0; i < rows; ++i) q.rb0.push_back(q.rp[i]), q.re0.push_back(q.rp[i + 1]);
    for (i64 c : q.cols) q.cols1.push_back(c + 1), q.cols32.push_back(static_cast<i32>(c + 1));
    std::vector<Eigen::Triplet<double, i64>> t;
    std::vector<Eigen::Triplet<zd, i64>> tz;
    for (i64 i = 0; i < rows; ++i)
      for (i64 k = q.rp[i]; k < q.rp[i + 1]; ++k) t.emplace_back(i, q.cols[k], q.vals[k]), tz.emplace_back(i, q.cols[k], q.zvals[k]);
    q.eigen.resize(rows, rows);
    q.eigen.setFromTriplets(t.begin(), t.end());
    q.eigen.makeCompressed();
    q.zeigen.resize(rows, rows);
    q.zeigen.setFromTriplets(tz.begin(), tz.end());
    q.zeigen.makeCompressed();
    // The single precision values are rounded from the double ones, and Eigen's matrices are cast
    // from its double ones below, so both sides multiply the same numbers.
    for (double v : q.vals) q.svals.push_back(static_cast<float>(v));
    for (zd v : q.zvals) q.cvals.emplace_back(static_cast<float>(v.real()), static_cast<float>(v.imag()));
    q.seigen = q.eigen.cast<float>();
    q.ceigen = q.zeigen.cast<cf>();
    return q;
  }();
  return p;
}

// Returns rows * n values with no storage order of their own; the caller's leading dimension or
// Map decides how they are read. Both sides use seed 1 for B and seed 2 for C and so start from
// equal data.
template <class T> std::vector<T> dense(i64 n, std::uint64_t seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<T> v(static_cast<size_t>(rows * n));
  for (auto& x : v) {
    if constexpr (std::is_same_v<T, zd> || std::is_same_v<T, cf>) x = T(u(g), u(g));
    else x = static_cast<T>(u(g));
  }
  return v;
}

template <class F> F* kernel(const char* name) {
  // One static per instantiation: the load is attempted once for each signature F, and a failure
  // is remembered and yields nullptr on every later call.
  static bool loaded = vek_core_load(nullptr) == 0;
  if (!loaded) return nullptr;
  return reinterpret_cast<F*>(vek_core_kernel(name));
}

// In the order of the calls below: first and last index of the range, three sizes, alpha, values,
// columns, row begins, row ends, B with its leading dimension, C with its leading dimension, beta.
// Scalars are passed by address too.
template <class T, class I>
using par_fn = void(const I*, const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*,
                    const T*, const I*, T*, const I*, const T*);

// Relies on argument 0 being the number of dense columns in every benchmark. With 160,000 entries,
// 8 columns and 2 flops, one iteration counts 2.56e6 flops, or 2.56 GF/s if it takes a
// millisecond. The scaling of C is not counted.
void flops(benchmark::State& st, double per_entry) {
  const double f = per_entry * static_cast<double>(the_problem().cols.size()) * static_cast<double>(st.range(0));
  st.counters["GF/s"] = benchmark::Counter(f * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

template <class T, class I>
void run_ours(benchmark::State& st, const char* name, const std::vector<I>& cols, const std::vector<I>& rb,
              const std::vector<I>& re, const T* vals, double per_entry) {
  auto* f = kernel<par_fn<T, I>>(name);
  if (!f) return st.SkipWithError("kernel missing");
  const I n = static_cast<I>(st.range(0)), one = 1, m = static_cast<I>(rows);
  // C is not reset between iterations. With beta 0.5 repeated updates approach 2*A*B, so the
  // values stay bounded however many iterations run.
  auto B = dense<T>(n, 1), C = dense<T>(n, 2);
  const T alpha = T(1.0), beta = T(0.5);
  for (auto _ : st) {
    // The range runs over the dense columns, 1 to n, and both leading dimensions are m because B
    // and C are column-major.
    f(&one, &n, &m, &n, &m, &alpha, vals, cols.data(), rb.data(), re.data(), B.data(), &m, C.data(), &m, &beta);
    // Makes the compiler treat C as read, so the stores of each iteration count as used.
    benchmark::ClobberMemory();
  }
  flops(st, per_entry);
}

// A real entry costs one multiplication and one addition per dense column, hence 2.
void BM_dng64(benchmark::State& st) {
  problem& p = the_problem();
  run_ours<double, i64>(st, "vek_spblas_qj_dcsr1ng__f__mmout_par", p.cols1, p.rb1, p.re1, p.vals.data(), 2);
}
void BM_dng32(benchmark::State& st) {
  problem& p = the_problem();
  run_ours<double, i32>(st, "vek_spblas_lp64_qj_dcsr1ng__f__mmout_par", p.cols32, p.rb32, p.re32, p.vals.data(), 2);
}
// A complex multiplication takes 4 multiplications and 2 additions, and adding the result takes 2
// more, hence 8.
void BM_zng64(benchmark::State& st) {
  problem& p = the_problem();
  run_ours<zd, i64>(st, "vek_spblas_qj_zcsr1ng__f__mmout_par", p.cols1, p.rb1, p.re1, p.zvals.data(), 8);
}

void BM_zng32(benchmark::State& st) {
  problem& p = the_problem();
  run_ours<zd, i32>(st, "vek_spblas_lp64_qj_zcsr1ng__f__mmout_par", p.cols32, p.rb32, p.re32, p.zvals.data(), 8);
}

void BM_sng64(benchmark::State& st) {
  problem& p = the_problem();
  run_ours<float, i64>(st, "vek_spblas_qj_scsr1ng__f__mmout_par", p.cols1, p.rb1, p.re1, p.svals.data(), 2);
}
void BM_sng32(benchmark::State& st) {
  problem& p = the_problem();
  run_ours<float, i32>(st, "vek_spblas_lp64_qj_scsr1ng__f__mmout_par", p.cols32, p.rb32, p.re32, p.svals.data(), 2);
}
void BM_cng64(benchmark::State& st) {
  problem& p = the_problem();
  run_ours<cf, i64>(st, "vek_spblas_qj_ccsr1ng__f__mmout_par", p.cols1, p.rb1, p.re1, p.cvals.data(), 8);
}
void BM_cng32(benchmark::State& st) {
  problem& p = the_problem();
  run_ours<cf, i32>(st, "vek_spblas_lp64_qj_ccsr1ng__f__mmout_par", p.cols32, p.rb32, p.re32, p.cvals.data(), 8);
}

// Zero-based, row-major: the per-thread call over all rows (range = rows).
template <class T>
void run_ours_row_major(benchmark::State& st, const char* name, const T* vals, double per_entry) {
  problem& p = the_problem();
  auto* f = kernel<par_fn<T, i64>>(name);
  if (!f) return st.SkipWithError("kernel missing");
  // n is a 64-bit value here because only the 64-bit build is measured in this layout.
  const i64 n = st.range(0), one = 1, m = rows;
  auto B = dense<T>(n, 1), C = dense<T>(n, 2);
  const T alpha = T(1.0), beta = T(0.5);
  for (auto _ : st) {
    // The range now runs over the rows, so its end is m instead of n. A row of B or C is
    // contiguous, which makes n the leading dimension. The columns go in unshifted.
    f(&one, &m, &m, &n, &m, &alpha, vals, p.cols.data(), p.rb0.data(), p.re0.data(), B.data(), &n, C.data(), &n, &beta);
    benchmark::ClobberMemory();
  }
  flops(st, per_entry);
}
void BM_sng0(benchmark::State& st) { run_ours_row_major<float>(st, "vek_spblas_qj_scsr0ng__c__mmout_par", the_problem().svals.data(), 2); }
void BM_dng0(benchmark::State& st) { run_ours_row_major<double>(st, "vek_spblas_qj_dcsr0ng__c__mmout_par", the_problem().vals.data(), 2); }
void BM_cng0(benchmark::State& st) { run_ours_row_major<cf>(st, "vek_spblas_qj_ccsr0ng__c__mmout_par", the_problem().cvals.data(), 8); }
void BM_zng0(benchmark::State& st) { run_ours_row_major<zd>(st, "vek_spblas_qj_zcsr0ng__c__mmout_par", the_problem().zvals.data(), 8); }

// Eigen's A*B with dense operands of the storage order Order (column-major for the one-based
// kernels, row-major for the zero-based ones).
template <class T, int Order = Eigen::ColMajor, class S>
void run_eigen(benchmark::State& st, const S& A, double per_entry) {
  const i64 n = st.range(0);
  // Same seeds as on the kernel side, so both start from identical B and C.
  auto Bv = dense<T>(n, 1), Cv = dense<T>(n, 2);
  using M = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic, Order>;
  // The maps view the vectors without copying; A is row-major in either case, and only the layout
  // of B and C follows Order.
  Eigen::Map<const M> B(Bv.data(), rows, n);
  Eigen::Map<M> C(Cv.data(), rows, n);
  for (auto _ : st) {
    // The two statements together form C := 0.5*C + A*B. noalias lets Eigen accumulate straight
    // into C instead of through a temporary, which is valid because B and C are separate buffers.
    C *= T(0.5);
    C.noalias() += A * B;
    benchmark::ClobberMemory();
  }
  flops(st, per_entry);
}
// The rm variants are the peers of the zero-based kernels; those further down use the default
// column-major order and face the one-based ones.
void BM_eigen_rm_s(benchmark::State& st) { run_eigen<float, Eigen::RowMajor>(st, the_problem().seigen, 2); }
void BM_eigen_rm_d(benchmark::State& st) { run_eigen<double, Eigen::RowMajor>(st, the_problem().eigen, 2); }
void BM_eigen_rm_c(benchmark::State& st) { run_eigen<cf, Eigen::RowMajor>(st, the_problem().ceigen, 8); }
void BM_eigen_rm_z(benchmark::State& st) { run_eigen<zd, Eigen::RowMajor>(st, the_problem().zeigen, 8); }
void BM_eigen_d(benchmark::State& st) { run_eigen<double>(st, the_problem().eigen, 2); }
void BM_eigen_z(benchmark::State& st) { run_eigen<zd>(st, the_problem().zeigen, 8); }
void BM_eigen_s(benchmark::State& st) { run_eigen<float>(st, the_problem().seigen, 2); }
void BM_eigen_c(benchmark::State& st) { run_eigen<cf>(st, the_problem().ceigen, 8); }

// Registration order is run order: each value type's 64-bit and 32-bit kernels are followed by
// their Eigen peer. At 128 columns a double B or C takes 20000 * 128 * 8 bytes, about 20 MB.
BENCHMARK(BM_dng64)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_dng32)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_d)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_zng64)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_zng32)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_z)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sng64)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sng32)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_s)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cng64)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cng32)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_c)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
// In the row-major group each kernel is directly followed by its Eigen peer.
BENCHMARK(BM_sng0)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_rm_s)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_dng0)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_rm_d)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cng0)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_rm_c)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_zng0)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_rm_z)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
