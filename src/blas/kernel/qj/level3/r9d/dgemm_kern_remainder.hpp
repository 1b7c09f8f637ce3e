// The compiled remainder kernel: the last 1 to 3 rows of a block, C := C + A*B (or C := A*B when
// beta is zero), A from one packed 4-row panel whose missing rows are zero, B packed or in the
// caller's layout.
//
// Its order of additions is its own, and exact. With t(l) = A(i, l)*B(l, j), each product rounded,
// and every partial sum starting at +0.0:
//
// Head length p: 0 for packed and for transposed B. For B stored by columns it is read off one
// address: B(0, j+3), the fourth column, for a group of four columns; B(0, j) for a single column.
// p = 0 when that address is a multiple of 16 bytes, 1 when it is a multiple of 8 but not of 16;
// when it is not a multiple of 8 the sums are sequential: (((0 + t(0)) + t(1)) + ...) + t(k-1).
//
// Group scheme (columns j .. j+3, while four remain; needs k >= p + 2, else sequential): a two-lane
// accumulator per element, lane 0 starting at h = the sequential sum of t(0) .. t(p-1), lane 1 at
// 0. With E = k - ((k - p) mod 2), the pairs (t(l), t(l+1)) for l = p, p+2, ... below E go lane-wise
// into the accumulator; s = lane 0 + lane 1, then s + t(k-1) when E < k.
//
// Single-column scheme (the last n mod 4 columns, one at a time; needs k >= p + 8, else
// sequential): with E = k - ((k - p) mod 8), the steps p .. E-1 go in blocks of eight, pair q of a
// block at l0 being (t(l0+2q), t(l0+2q+1)), q = 0 .. 3. Pair q joins accumulator q mod A(i) of
// row i, where the number of accumulators A(i) depends on the row count: 4 for a lone row; 2 for
// row 0 and 1 for row 1 of two rows; 1 for each of three rows. The head h starts lane 0 of
// accumulator 0. The accumulators are combined lane-wise, ((acc0 + acc1) + (acc2 + acc3)) or
// (acc0 + acc1), then s = lane 0 + lane 1, and the steps E .. k-1 are added one at a time.
//
// The result goes to C once: s when beta is zero (C not read), s + C otherwise.
//
// A two-lane accumulator is one 16-byte vector: its lanes round exactly as the scalar formula, so
// the code below is that formula with two steps per instruction.
#pragma once

#include "blas/kernel/qj/level3/r9d/real_kern.hpp"

namespace vek::dgemm_kern {

using real_kern::as_stored;
using real_kern::b_form;
using real_kern::decode_real_trans;

// A slice of B as the remainder kernel walks it: element (l, q) at base[l*ls + q*cs].
template <b_form F>
struct b_slice {
  const double* base;
  i64 ls, cs;
  VEK_INLINE double at(i64 l, i64 q) const { return vek::load(base + l * ls + q * cs); }
  // (B(l, q), B(l+1, q)).
  VEK_INLINE sse::d2 pair(i64 l, i64 q) const {
    const double* p = base + l * ls + q * cs;
    if constexpr (F == b_form::columns) return sse::loadu(p);
    return sse::set_lanes(vek::load(p), vek::load(p + ls));
  }
  // The pairs of columns 0 .. 3 at steps l and l+1. Packed and transposed B hold the four columns
  // of a step side by side (cs = 1): two 16-byte loads per step and lane moves.
  VEK_INLINE void pairs4(i64 l, sse::d2 (&bp)[4]) const {
    if constexpr (F == b_form::columns) {
      #pragma GCC unroll 4
      for (int q = 0; q < 4; ++q) bp[q] = sse::loadu(base + l + q * cs);
    } else {
      const double* x = base + l * ls;
      const sse::d2 x01 = sse::loadu(x), x23 = sse::loadu(x + 2);
      const sse::d2 y01 = sse::loadu(x + ls), y23 = sse::loadu(x + ls + 2);
      bp[0] = sse::unpacklo(x01, y01);
      bp[1] = sse::unpackhi(x01, y01);
      bp[2] = sse::unpacklo(x23, y23);
      bp[3] = sse::unpackhi(x23, y23);
    }
  }
};

// Row i of the remainder panel: A(i, l) at a[4*l + i].
VEK_INLINE double a_at(const double* a, int i, i64 l) { return a[4 * l + i]; }

// (A(i, l), A(i, l+1)) for the rows of the panel: two aligned 16-byte loads per step and lane
// moves.
template <int Rows>
VEK_INLINE void a_pairs(const double* a, i64 l, sse::d2 (&ap)[Rows]) {
  const sse::d2 x01 = sse::load(a + 4 * l), y01 = sse::load(a + 4 * l + 4);
  ap[0] = sse::unpacklo(x01, y01);
  if constexpr (Rows > 1) ap[1] = sse::unpackhi(x01, y01);
  if constexpr (Rows > 2) ap[2] = sse::unpacklo(sse::load(a + 4 * l + 2), sse::load(a + 4 * l + 6));
}

VEK_INLINE double lane_sum(sse::d2 v) { return sse::low(v) + sse::low(sse::unpackhi(v, v)); }

// The head length decided by an address, or -1 for sequential sums.
template <b_form F>
VEK_INLINE i64 head_of(const double* decisive) {
  if constexpr (F != b_form::columns) return 0;
  const std::uintptr_t addr = reinterpret_cast<std::uintptr_t>(decisive);
  if (addr % 16 == 0) return 0;
  if (addr % 8 == 0) return 1;
  return -1;
}

// Sequential sum over l < k of A(i, l)*B(l, q), from +0.0.
template <b_form F>
VEK_INLINE double sequential(const double* a, int i, const b_slice<F>& b, i64 q, i64 k) {
  double s = 0.0;
  for (i64 l = 0; l < k; ++l) s = s + a_at(a, i, l) * b.at(l, q);
  return s;
}

// ---- group scheme: Rows rows by 4 columns ----

template <int Rows, b_form F>
inline void group_sums(const double* a, const b_slice<F>& b, i64 k, i64 p, double (&s)[Rows][4]) {
  if (p < 0 || k < p + 2) {
    #pragma GCC unroll 4
    for (int i = 0; i < Rows; ++i)
      #pragma GCC unroll 4
      for (int q = 0; q < 4; ++q) s[i][q] = sequential(a, i, b, q, k);
    return;
  }
  sse::d2 acc[Rows][4];
  #pragma GCC unroll 4
  for (int i = 0; i < Rows; ++i)
    #pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
      const double h = p == 1 ? 0.0 + a_at(a, i, 0) * b.at(0, q) : 0.0;
      acc[i][q] = sse::set_low(h);
    }
  const i64 e = k - ((k - p) & 1);
  // Invariant: lane 0 holds h and the products t(p), t(p+2), ... below l, lane 1 t(p+1), t(p+3), ...
  for (i64 l = p; l < e; l += 2) {
    sse::d2 ap[Rows], bp[4];
    a_pairs(a, l, ap);
    b.pairs4(l, bp);
    #pragma GCC unroll 4
    for (int q = 0; q < 4; ++q)
      #pragma GCC unroll 4
      for (int i = 0; i < Rows; ++i) acc[i][q] = sse::add(acc[i][q], sse::mul(ap[i], bp[q]));
  }
  #pragma GCC unroll 4
  for (int i = 0; i < Rows; ++i)
    #pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
      double t = lane_sum(acc[i][q]);
      if (e < k) t = t + a_at(a, i, k - 1) * b.at(k - 1, q);
      s[i][q] = t;
    }
}

// ---- single-column scheme: Rows rows of one column ----

// Accumulators of row i among Rows rows.
constexpr int accumulators(int rows, int i) { return rows == 1 ? 4 : (rows == 2 && i == 0 ? 2 : 1); }

template <int Rows, b_form F>
inline void column_sums(const double* a, const b_slice<F>& b, i64 k, i64 p, double (&s)[Rows]) {
  if (p < 0 || k < p + 8) {
    #pragma GCC unroll 4
    for (int i = 0; i < Rows; ++i) s[i] = sequential(a, i, b, 0, k);
    return;
  }
  sse::d2 acc[Rows][4];
  #pragma GCC unroll 4
  for (int i = 0; i < Rows; ++i) {
    const double h = p == 1 ? 0.0 + a_at(a, i, 0) * b.at(0, 0) : 0.0;
    acc[i][0] = sse::set_low(h);
    acc[i][1] = acc[i][2] = acc[i][3] = sse::zero<double>();
  }
  const i64 e = k - ((k - p) & 7);
  for (i64 l0 = p; l0 < e; l0 += 8) {
    #pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
      const sse::d2 bp = b.pair(l0 + 2 * q, 0);
      sse::d2 ap[Rows];
      a_pairs(a, l0 + 2 * q, ap);
      #pragma GCC unroll 4
      for (int i = 0; i < Rows; ++i) {
        const int r = q % accumulators(Rows, i);
        acc[i][r] = sse::add(acc[i][r], sse::mul(ap[i], bp));
      }
    }
  }
  #pragma GCC unroll 4
  for (int i = 0; i < Rows; ++i) {
    sse::d2 v = acc[i][0];
    if (accumulators(Rows, i) == 4)
      v = sse::add(sse::add(acc[i][0], acc[i][1]), sse::add(acc[i][2], acc[i][3]));
    else if (accumulators(Rows, i) == 2)
      v = sse::add(acc[i][0], acc[i][1]);
    double t = lane_sum(v);
    for (i64 l = e; l < k; ++l) t = t + a_at(a, i, l) * b.at(l, 0);
    s[i] = t;
  }
}

// ---- the kernel ----

VEK_INLINE void write_c(double* p, double s, bool beta_zero) { vek::store(p, beta_zero ? s : s + vek::load(p)); }

template <class Set, int Rows, b_form F>
inline void remainder_rows(i64 n, i64 k, const double* a, const double* b, i64 ldb, bool beta_zero, double* c,
                           i64 ldc) {
  const i64 nq = 4 * (n / 4);
  // Full slices: packed panel g at b + g*ldb (4 values per inner index); the caller's B 4 columns on.
  for (i64 j = 0; j < nq; j += 4) {
    b_slice<F> s{};
    i64 p = 0;
    if constexpr (F == b_form::packed) s = {b + (j / 4) * ldb, 4, 1};
    if constexpr (F == b_form::columns) {
      s = {b + j * ldb, 1, ldb};
      p = head_of<F>(b + (j + 3) * ldb);
    }
    if constexpr (F == b_form::transposed) s = {b + j, ldb, 1};
    double sum[Rows][4];
    group_sums<Rows>(a, s, k, p, sum);
    #pragma GCC unroll 4
    for (int q = 0; q < 4; ++q)
      #pragma GCC unroll 4
      for (int i = 0; i < Rows; ++i) write_c(c + i + (j + q) * ldc, sum[i][q], beta_zero);
  }
  // Single columns: the partial packed panel is Set::tail_width(n - nq) values wide.
  for (i64 j = nq; j < n; ++j) {
    b_slice<F> s{};
    i64 p = 0;
    if constexpr (F == b_form::packed) s = {b + (nq / 4) * ldb + (j - nq), Set::tail_width(n - nq), 1};
    if constexpr (F == b_form::columns) {
      s = {b + j * ldb, 1, ldb};
      p = head_of<F>(b + j * ldb);
    }
    if constexpr (F == b_form::transposed) s = {b + j, ldb, 1};
    double sum[Rows];
    column_sums<Rows>(a, s, k, p, sum);
    #pragma GCC unroll 4
    for (int i = 0; i < Rows; ++i) write_c(c + i + j * ldc, sum[i], beta_zero);
  }
}

// The order of this precision's remainder kernels, for the shell of real_kern.hpp.
struct double_remainder {
  static constexpr int max_rows = 3;  // the drivers pass 1 to 3 rows
  template <class Set, int Rows, b_form F, class T>
  static void rows(i64 n, i64 k, const T* a, const T* b, i64 ldb, bool beta_zero, T* c, i64 ldc) {
    remainder_rows<Set, Rows, F>(n, k, a, b, ldb, beta_zero, c, ldc);
  }
};

}  // namespace vek::dgemm_kern
