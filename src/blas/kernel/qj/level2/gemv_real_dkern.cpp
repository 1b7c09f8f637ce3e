// Register kernels of the double-precision gemv: y += alpha*A*x (n kernels) and y += alpha*A^T*x
// (t kernels) on an m-by-n block stored by columns, x and y of unit stride, m >= 1, every array
// at a multiple of 8 bytes.
//
// The matrix carries most of the traffic, so it is read with 16-byte aligned loads: a one-row
// peel brings the columns to a 16-byte boundary. With an even lda all columns share one alignment
// ("on grid" after the peel); with an odd lda every second column lies 8 bytes off ("off grid").
// The n kernels read off-grid columns in their 16- and 8-row steps with aligned loads that start
// one row into the step, the step's first and last rows loaded alone and the pairs formed by
// shuffling neighbours, so no load leaves the step's rows; the t kernels instead walk off-grid
// columns in a pass of their own with its own peel.
//
// Columns go in groups of 4 (the n kernels then take the last 1 to 3 together; the t kernels a
// group of 2, then of 1). Rows go in steps of 16 (8 in the column tail of the n kernels), then at
// most one step each of 8, 4, 2 and 1 rows. Where neither the loads' alignment nor any result
// changes, a pass serves two groups at once (see n_kernel and t_block): that saves y traffic in
// the n kernels and gives the t kernels more independent sums to overlap.
//
// Orders of the additions:
//   n kernels: every y[i] receives, group of columns by group, (((y + a0*t0) + a1*t1) + a2*t2) +
//     a3*t3 with t_k = alpha*x[j+k] rounded once; the result does not depend on any alignment.
//   t kernels: each column has a two-lane sum; lane 0 takes the peeled row (if any) and the rows
//     at even distance from the peel, lane 1 those at odd distance, each in row order; then
//     y[j] = (alpha*lane0 + alpha*lane1) + y[j]. A column's result depends on whether its start
//     is 16-byte aligned.
#include "blas/kernel/qj/level2/gemv_real.h"
#include "blas/kernel/qj/level2/gemv_real_common.hpp"

namespace {

using vek::i64;
using vek::gemv_real::addr;
using vek::static_for;
namespace sse = vek::sse;
using sse::d2;

// The Rows/2 row pairs (r, r+1), (r+2, r+3), ... of one column, c pointing at row r.
// On grid: c is 16-byte aligned. Off grid: c is 8 bytes past a 16-byte boundary; steps of 8 and
// more load aligned pairs from row r+1 on, rows r and r+Rows-1 alone, and shuffle neighbours
// together; shorter steps load the pairs as they lie.
template <int Rows, bool OffGrid>
VEK_INLINE void column_pairs(const double* c, d2* out) {
  constexpr int P = Rows / 2;
  if constexpr (!OffGrid) {
#pragma GCC unroll 8
    for (int k = 0; k < P; ++k) out[k] = sse::load(c + 2 * k);
  } else if constexpr (Rows >= 8) {
    d2 prev = sse::load_high_half(sse::zero<double>(), c);  // (-, row r)
#pragma GCC unroll 8
    for (int k = 0; k < P - 1; ++k) {
      const d2 cur = sse::load(c + 1 + 2 * k);  // rows r+1+2k, r+2+2k
      out[k] = sse::shuffle<1, 0>(prev, cur);
      prev = cur;
    }
    out[P - 1] = sse::shuffle<1, 0>(prev, sse::load_low(c + Rows - 1));
  } else {
#pragma GCC unroll 8
    for (int k = 0; k < P; ++k) out[k] = sse::loadu(c + 2 * k);
  }
}

// ---- n kernels ----
//
// A matrix beyond the second-level cache is streamed from memory: the main row steps then prefetch
// each column 64 rows (8 cache lines) ahead, which keeps more lines of every column in flight than
// the hardware's stream detection alone. The prefetches change no value read or written; in the
// cache they only cost instructions, so smaller matrices go without.
inline constexpr i64 prefetch_rows = 64;
inline constexpr i64 prefetch_from_elements = i64{1} << 17;  // 1 MiB of matrix, twice the second-level cache

// One row of a column group: the products added to y[r] one column at a time.
template <int Cols>
VEK_INLINE void n_row(const double* const* col, const double* t, double* y, i64 r) {
  double s = y[r];
  static_for<Cols>([&](auto c) { s = s + col[c][r] * t[c]; });
  y[r] = s;
}

// A step of Rows (even) rows from row r: y kept in Rows/2 two-lane registers while the group's
// columns are added in, in column order.
template <int Cols, bool OddLda, bool YAligned, int Rows, bool Prefetch = false>
VEK_INLINE void n_rows(const double* const* col, const d2* t, double* y, i64 r) {
  constexpr int P = Rows / 2;
  d2 acc[P];
#pragma GCC unroll 8
  for (int k = 0; k < P; ++k) acc[k] = sse::load<YAligned>(y + r + 2 * k);
  static_for<Cols>([&](auto c) {
    d2 v[P];
    if constexpr (Prefetch) {
      static_for<Rows / 8>([&](auto l) { __builtin_prefetch(col[c] + r + prefetch_rows + 8 * l.value); });
    }
    column_pairs<Rows, OddLda && (c % 2 == 1)>(col[c] + r, v);
#pragma GCC unroll 8
    for (int k = 0; k < P; ++k) acc[k] = sse::add(acc[k], sse::mul(v[k], t[c]));
  });
#pragma GCC unroll 8
  for (int k = 0; k < P; ++k) {
    sse::store<YAligned>(y + r + 2 * k, acc[k]);
  }
}

// One pass over the rows for Cols columns starting at col0: the peel row, steps of Main rows
// (16 for a group, 8 for two groups at once and for the tail), then the remainder in steps of 8,
// 4, 2 and 1. Off-grid columns are the odd ones of the pass (an odd lda).
template <int Cols, bool OddLda, bool YAligned, int Main, bool Prefetch>
inline void n_group(i64 m, bool peel, const double* col0, i64 lda, const double* xj, double alpha, double* y) {
  const double* col[Cols];
  double ts[Cols];
  d2 tv[Cols];
#pragma GCC unroll 8
  for (int c = 0; c < Cols; ++c) {
    col[c] = col0 + c * lda;
    ts[c] = alpha * xj[c];
    tv[c] = sse::splat(ts[c]);
  }
  i64 r = 0;
  if (peel) n_row<Cols>(col, ts, y, r++);
  for (; m - r >= Main; r += Main) n_rows<Cols, OddLda, YAligned, Main, Prefetch>(col, tv, y, r);
  if constexpr (Main > 8) {
    if (m - r >= 8) {
      n_rows<Cols, OddLda, YAligned, 8>(col, tv, y, r);
      r += 8;
    }
  }
  if (m - r >= 4) {
    n_rows<Cols, OddLda, YAligned, 4>(col, tv, y, r);
    r += 4;
  }
  if (m - r >= 2) {
    n_rows<Cols, OddLda, YAligned, 2>(col, tv, y, r);
    r += 2;
  }
  if (m - r >= 1) n_row<Cols>(col, ts, y, r);
}

template <bool OddLda, bool YAligned, bool Prefetch>
void n_kernel(i64 m, i64 n, double alpha, const double* a, i64 lda, const double* x, double* y) {
  const bool peel = (addr(a) & 15) != 0;
  i64 j = 0;
  // Two groups of 4 share one pass while 8 columns remain: each y element runs its chain through
  // the first group's four products and then the second's, exactly as with a pass per group; only
  // the store and reload of y between the groups are skipped (8-row steps keep the eight factors
  // and the y rows in registers).
  for (; n - j >= 8; j += 8) n_group<8, OddLda, YAligned, 8, Prefetch>(m, peel, a + j * lda, lda, x + j, alpha, y);
  for (; n - j >= 4; j += 4) n_group<4, OddLda, YAligned, 16, Prefetch>(m, peel, a + j * lda, lda, x + j, alpha, y);
  // The column tail reads y by halves whatever its alignment.
  switch (n - j) {
    case 3: n_group<3, OddLda, false, 8, Prefetch>(m, peel, a + j * lda, lda, x + j, alpha, y); break;
    case 2: n_group<2, OddLda, false, 8, Prefetch>(m, peel, a + j * lda, lda, x + j, alpha, y); break;
    case 1: n_group<1, OddLda, false, 8, Prefetch>(m, peel, a + j * lda, lda, x + j, alpha, y); break;
    default: break;
  }
}

template <bool OddLda>
void n_entry(const i64* m, const i64* n, const double* alpha, const double* a, const i64* lda, const double* x,
             double* y) {
  const bool y_aligned = ((addr(y) ^ addr(a)) & 15) == 0, prefetch = *n > 0 && *m >= prefetch_from_elements / *n;
  if (y_aligned && prefetch)
    n_kernel<OddLda, true, true>(*m, *n, *alpha, a, *lda, x, y);
  else if (y_aligned)
    n_kernel<OddLda, true, false>(*m, *n, *alpha, a, *lda, x, y);
  else if (prefetch)
    n_kernel<OddLda, false, true>(*m, *n, *alpha, a, *lda, x, y);
  else
    n_kernel<OddLda, false, false>(*m, *n, *alpha, a, *lda, x, y);
}

// ---- t kernels ----

// A step of Rows rows from row r for K columns that are 16-byte aligned at row r: each pair of
// rows, in row order, is multiplied with the matching pair of x and added into each column's
// two-lane sum; a one-row step adds into lane 0 alone.
template <int K, bool XAligned, int Rows>
VEK_INLINE void t_rows(const double* const* col, const double* x, i64 r, d2* acc) {
  if constexpr (Rows == 1) {
    const d2 xv = sse::load_low(x + r);
    static_for<K>([&](auto c) { acc[c] = sse::add_low(acc[c], sse::mul_low(sse::load_low(col[c] + r), xv)); });
  } else {
#pragma GCC unroll 8
    for (int k = 0; k < Rows / 2; ++k) {
      const d2 xv = sse::load<XAligned>(x + r + 2 * k);
      static_for<K>(
          [&](auto c) { acc[c] = sse::add(acc[c], sse::mul(sse::load(col[c] + r + 2 * k), xv)); });
    }
  }
}

// y_j = (alpha*lane0 + alpha*lane1) + y_j.
VEK_INLINE void t_wrap(d2 acc, d2 alpha, double* yj) {
  const d2 s = sse::mul(acc, alpha);
  *yj = sse::low(sse::add_low(s, sse::unpackhi(s, s))) + *yj;
}

// One pass over the rows for K columns of one alignment (c0 the first, stride elements apart): the
// peel row into lane 0 when they start 8 bytes past a 16-byte boundary, then steps of 16, 8, 4, 2
// and 1 rows; then each column's wrap-up into y[0], y[ystep], ...
template <int K, bool XAligned>
VEK_INLINE void t_pass_rows(i64 m, const double* c0, i64 stride, const double* x, d2 alpha, double* y,
                                i64 ystep) {
  const double* col[K];
  d2 acc[K];
#pragma GCC unroll 8
  for (int c = 0; c < K; ++c) {
    col[c] = c0 + c * stride;
    acc[c] = sse::zero<double>();
  }
  i64 r = 0;
  if (addr(c0) & 15) t_rows<K, XAligned, 1>(col, x, r++, acc);
  for (; m - r >= 16; r += 16) t_rows<K, XAligned, 16>(col, x, r, acc);
  if (m - r >= 8) {
    t_rows<K, XAligned, 8>(col, x, r, acc);
    r += 8;
  }
  if (m - r >= 4) {
    t_rows<K, XAligned, 4>(col, x, r, acc);
    r += 4;
  }
  if (m - r >= 2) {
    t_rows<K, XAligned, 2>(col, x, r, acc);
    r += 2;
  }
  if (m - r >= 1) t_rows<K, XAligned, 1>(col, x, r, acc);
#pragma GCC unroll 8
  for (int c = 0; c < K; ++c) t_wrap(acc[c], alpha, y + c * ystep);
}

// x is read with aligned pairs when it shares the columns' alignment, by halves otherwise.
template <int K>
void t_pass(i64 m, const double* c0, i64 stride, const double* x, d2 alpha, double* y, i64 ystep) {
  if (((addr(x) ^ addr(c0)) & 15) == 0)
    t_pass_rows<K, true>(m, c0, stride, x, alpha, y, ystep);
  else
    t_pass_rows<K, false>(m, c0, stride, x, alpha, y, ystep);
}

// Cols columns from col0. With an even lda they all share one alignment and go through one pass;
// with an odd lda the columns of each alignment (0, 2, 4, .. and 1, 3, 5, ..) go through a pass of
// their own. A column's sum depends only on its own data and alignment, and its wrap-up only on
// its sum, so a pass may serve two groups of 4 columns at once (8 columns, or 16 in two passes):
// that only gives the adds of more columns independent chains to overlap.
template <int Cols, bool OddLda>
VEK_INLINE void t_block(i64 m, const double* col0, i64 lda, const double* x, d2 alpha, double* yj) {
  if constexpr (!OddLda || Cols == 1) {
    t_pass<Cols>(m, col0, lda, x, alpha, yj, 1);
  } else {
    t_pass<Cols / 2>(m, col0, 2 * lda, x, alpha, yj, 2);
    t_pass<Cols / 2>(m, col0 + lda, 2 * lda, x, alpha, yj + 1, 2);
  }
}

template <bool OddLda>
void t_entry(const i64* m_, const i64* n_, const double* alpha_, const double* a, const i64* lda_, const double* x,
             double* y) {
  const i64 m = *m_, n = *n_, lda = *lda_;
  const d2 alpha = sse::splat(*alpha_);
  constexpr int Wide = OddLda ? 16 : 8;  // columns per pass pair (odd) or pass (even) of the main loop
  i64 j = 0;
  for (; n - j >= Wide; j += Wide) t_block<Wide, OddLda>(m, a + j * lda, lda, x, alpha, y + j);
  if constexpr (OddLda) {
    if (n - j >= 8) {
      t_block<8, OddLda>(m, a + j * lda, lda, x, alpha, y + j);
      j += 8;
    }
  }
  // The groups of 4, 2 and 1 columns.
  if (n - j >= 4) {
    t_block<4, OddLda>(m, a + j * lda, lda, x, alpha, y + j);
    j += 4;
  }
  if (n - j >= 2) {
    t_block<2, OddLda>(m, a + j * lda, lda, x, alpha, y + j);
    j += 2;
  }
  if (n - j >= 1) t_block<1, OddLda>(m, a + j * lda, lda, x, alpha, y + j);
}

}  // namespace

// The four kernels: operation by lda parity.
VEK_API void vek_blas_qj_dgemv_n_even(const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                                      const int64_t* lda, const double* x, double* y) {
  n_entry<false>(m, n, alpha, a, lda, x, y);
}
VEK_API void vek_blas_qj_dgemv_n_odd(const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                                     const int64_t* lda, const double* x, double* y) {
  n_entry<true>(m, n, alpha, a, lda, x, y);
}
VEK_API void vek_blas_qj_dgemv_t_even(const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                                      const int64_t* lda, const double* x, double* y) {
  t_entry<false>(m, n, alpha, a, lda, x, y);
}
VEK_API void vek_blas_qj_dgemv_t_odd(const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                                     const int64_t* lda, const double* x, double* y) {
  t_entry<true>(m, n, alpha, a, lda, x, y);
}
