// What every one-based CSR matrix-matrix kernel shares: the argument lists, the addressing of the
// dense column-major operands, the column-range convention, the beta pass over C, the common
// start of the kinds and the cost model of the row-sum kinds. Value arithmetic, the flags, the two
// integer builds, the CSR position rule and the export macros are those of csr_common.hpp.
//
// C := beta*C + alpha*op(A)*B with A in the four-array one-based CSR form and B, C dense
// column-major: element (i, j) (one-based) of B is B[(i - 1) + (j - 1)*ldb], likewise for C.
//
// Column ranges. A per-thread body (`__mmout_par`, 15 arguments) owns the dense columns
// range_first .. range_last (one-based, inclusive) of C: it reads only those columns of B and
// writes only those columns of C, all covered rows of each (rows 1..m, or 1..k for the transposed
// kinds), mirrored and scattered updates included. range_last < range_first writes nothing. Calls
// with disjoint ranges can therefore share one C without copies, reductions or locks. A
// sequential kernel (`__mmout_seq`, 13 arguments) does columns 1..n.
//
// A kernel is written once as a function template over the value type T, the build B and its
// flags and is exported under both builds' names:
//
//   template <class T, class B, entries E>
//   void rows_product(CSR_MM_PAR_PARAMS(T, typename B::index)) { ... }
//   VEK_CSR_PAR(mm, z, sg__f, rows_product, entries::conjugated)
//
// defines vek_spblas_qj_zcsr1sg__f__mmout_par and vek_spblas_lp64_qj_zcsr1sg__f__mmout_par.
#pragma once

#include <cstdint>

#include "spblas/kernel/default/mv/csr_mv_common.hpp"
#include "spblas/kernel/default/mv/csr_mv_diagonal.hpp"

namespace vek::csr {

// ---------------------------------------------------------------------------------------------
// Dense operands
// ---------------------------------------------------------------------------------------------

// Column j (one-based) of a column-major matrix with leading dimension ld; the offset is formed in
// 64-bit arithmetic in both builds.
template <class T, class I>
inline T* column(T* a, I ld, I j) {
  return a + (static_cast<std::int64_t>(j) - 1) * static_cast<std::int64_t>(ld);
}
template <class T, class I>
inline const T* column(const T* a, I ld, I j) {
  return a + (static_cast<std::int64_t>(j) - 1) * static_cast<std::int64_t>(ld);
}

// The beta pass over rows 1..rows of the columns first..last of C: zeros stored without reading C
// when beta is zero, C(i, j) := C(i, j)*beta otherwise. Nothing for an empty range or rows < 1.
// Every column is finished before the next one starts.
template <class T, class I>
inline void beta_pass_columns(I first, I last, I rows_count, T beta, T* c, I ldc) {
  for (I j = first; j <= last; ++j) beta_pass(rows_count, beta, column(c, ldc, j));
}

// ---------------------------------------------------------------------------------------------
// The common start of the kinds
// ---------------------------------------------------------------------------------------------
//
// What a kind knows once its start is done: the columns first..last it owns, m, the leading
// dimensions, alpha and the rows of A, all read once.
template <class T, class I>
struct mm_frame {
  i64 first, last;  // the dense columns (one-based, first <= last)
  i64 rows_m;       // m, at least 1
  i64 ldb, ldc;
  T alpha;
  rows<I> rs;
  // Columns j of B and C.
  const T* b_col(const T* b, i64 j) const { return column(b, ldb, j); }
  T* c_col(T* c, i64 j) const { return column(c, ldc, j); }
};

// The start of every per-thread kind other than the row-sum kinds: the range read, nothing at all
// when it is empty; the beta pass over rows 1..beta_rows of its columns (m, or k for the kinds
// that scatter into the rows of op(A)^T); nothing more when m < 1 (A is not read, its row arrays
// may be empty); otherwise body(frame). The sequential kinds start the same over columns 1..n.
template <class T, class I, class Body>
VEK_INLINE void start_range(i64 first, i64 last, const I* m, i64 beta_rows, const T* alpha, const I* row_begin,
                            const I* row_end, const I* ldb, T* c, const I* ldc, const T* beta, Body&& body) {
  if (last < first) return;
  const i64 lc = load(ldc);
  beta_pass_columns<T, i64>(first, last, beta_rows, load(beta), c, lc);
  const i64 rows_m = load(m);
  if (rows_m < 1) return;
  body(mm_frame<T, I>{first, last, rows_m, static_cast<i64>(load(ldb)), lc, load(alpha), rows<I>(row_begin, row_end)});
}

// The arguments of start_range from a per-thread kind's own, the beta pass over beta_rows rows.
#define CSR_MM_RANGE_START(beta_rows)                                                                  \
  static_cast<i64>(load(range_first)), static_cast<i64>(load(range_last)), m,                            \
      static_cast<i64>(load(beta_rows)), alpha, row_begin, row_end, ldb, c, ldc, beta
// The same from a sequential kind's arguments: columns 1..n, rows 1..m.
#define CSR_MM_ALL_START \
  i64{1}, static_cast<i64>(load(n)), m, static_cast<i64>(load(m)), alpha, row_begin, row_end, ldb, c, ldc, beta

// ---------------------------------------------------------------------------------------------
// The cost model of the row-sum kinds (ng, sg)
// ---------------------------------------------------------------------------------------------
//
// With the weights (wa, wb) of the kind (row_kind in csr_mm_general.hpp): (12, 20) for double,
// (20, 36) for double complex, (12, 8) for float, (12, 20) for single complex ng and (20, 36) for
// single complex sg:
//   avg  = float(row_end(m) - 1) / float(m)                       (single precision)
//   v    = trunc(1.7e7 / (wa*avg + wb*n) * 0.25)                  (wb*n an integer product)
//   nblk = m div v if that is at least 2, else 1
//   S    = (wb*avg + wa*n) * m
//   R    = float(wb*m*ncols) / float(trunc(double(wa*m) * avg))   (integer products, 64-bit)
//   S < 1.7e7: column sweep; else R < 0.5: row sweep; else (R >= 0.5 or NaN): blocked sweep.
// The entry count row_end(m) - 1 is the end of the last row as stored, not taken relative to the
// base row_begin(1), and ncols is the width of the call's own range: the path (and with it the
// one sum whose order depends on it, the real beta-zero row sweep of float) follows the call.
// All integers of the model are 64-bit in both builds. A v below 1 (the denominator above 4.25e6,
// i.e. more than about 212,500 columns) would make m div v undefined: the rows then form one
// block of all m rows.

enum class mm_sweep { columns, rows, blocked };

struct mm_plan {
  mm_sweep sweep;
  std::int64_t v;     // rows per block (the last block also takes the remainder)
  std::int64_t nblk;  // number of blocks, at least 1
  // Diagnostics for tests: the model's intermediate values.
  float avg;
  double s;
  float r;
};

// Truncation toward zero of a double into 64 bits, saturating outside the range (NaN gives 0).
inline std::int64_t trunc_to_i64(double x) {
  if (!(x == x)) return 0;
  if (x >= 9223372036854775807.0) return INT64_MAX;
  if (x <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(x);
}

// Integer product in 64 bits, wrapping instead of overflowing.
inline std::int64_t mul64(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// m >= 1 (the caller of the kernels guarantees it; the kernels return before this otherwise).
inline mm_plan mm_cost_model(std::int64_t wa, std::int64_t wb, std::int64_t m, std::int64_t n,
                             std::int64_t last_row_end, std::int64_t range_first, std::int64_t range_last) {
  mm_plan p{};
  const float avg_f = static_cast<float>(last_row_end - 1) / static_cast<float>(m);
  p.avg = avg_f;
  const double avg = static_cast<double>(avg_f);
  const double wad = static_cast<double>(wa), wbd = static_cast<double>(wb);
  const double denom = wad * avg + static_cast<double>(mul64(wb, n));
  p.v = trunc_to_i64(1.7e7 / denom * 0.25);
  if (p.v >= 1) {
    const std::int64_t q = m / p.v;
    p.nblk = q >= 2 ? q : 1;
  } else {
    p.v = m;
    p.nblk = 1;
  }
  p.s = (wbd * avg + wad * static_cast<double>(n)) * static_cast<double>(m);
  const std::int64_t ncols = range_last - range_first + 1;
  const float num = static_cast<float>(mul64(mul64(wb, m), ncols));
  const float den = static_cast<float>(trunc_to_i64(static_cast<double>(mul64(wa, m)) * avg));
  p.r = num / den;
  if (p.s < 1.7e7) p.sweep = mm_sweep::columns;
  else if (p.r < 0.5) p.sweep = mm_sweep::rows;
  else p.sweep = mm_sweep::blocked;
  return p;
}

// ---------------------------------------------------------------------------------------------
// Argument lists
// ---------------------------------------------------------------------------------------------

// Per-thread body: range_first, range_last, m, n, k, alpha, values, column_indices, row_begin,
// row_end, B, ldb, C, ldc, beta, all by address.
#define CSR_MM_PAR_PARAMS(T, I)                                                                    \
  const I *range_first, const I *range_last, const I *m, const I *n, const I *k, const T *alpha,  \
      const T *values, const I *column_indices, const I *row_begin, const I *row_end, const T *b, \
      const I *ldb, T *c, const I *ldc, const T *beta
#define CSR_MM_PAR_ARGS                                                                            \
  range_first, range_last, m, n, k, alpha, values, column_indices, row_begin, row_end, b, ldb, c, \
      ldc, beta

// Sequential kernel: the same without the range; it does columns 1..n.
#define CSR_MM_SEQ_PARAMS(T, I)                                                                    \
  const I *m, const I *n, const I *k, const T *alpha, const T *values, const I *column_indices,   \
      const I *row_begin, const I *row_end, const T *b, const I *ldb, T *c, const I *ldc,         \
      const T *beta
#define CSR_MM_SEQ_ARGS m, n, k, alpha, values, column_indices, row_begin, row_end, b, ldb, c, ldc, beta

template <class T, class I> using csr_mm_par_fn = void(CSR_MM_PAR_PARAMS(T, I));
template <class T, class I> using csr_mm_seq_fn = void(CSR_MM_SEQ_PARAMS(T, I));

}  // namespace vek::csr

namespace vek::csr {

// ---------------------------------------------------------------------------------------------
// nd_u, every value type
// ---------------------------------------------------------------------------------------------
//
// C := beta*C over rows 1..m of columns 1..n, then C(1..m, j) += alpha*B(1..m, j) through the
// core's axpy, once per column j = 1..n, with the kernel's own m and alpha; A is not read.
template <class T, class B>
void unit_diagonal(CSR_MM_SEQ_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  const i64 cols_n = load(n);
  if (cols_n < 1) return;
  const i64 lb = load(ldb), lc = load(ldc);
  beta_pass_columns<T, i64>(1, cols_n, load(m), load(beta), c, lc);
  const I one = 1;
  for (i64 j = 1; j <= cols_n; ++j) diagonal::core_axpy(m, alpha, column(b, lb, j), &one, column(c, lc, j));
}

}  // namespace vek::csr
