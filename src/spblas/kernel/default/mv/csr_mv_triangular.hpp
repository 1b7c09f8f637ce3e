// Triangular CSR matrix-vector products of both column bases (one-based and zero-based family),
// both integer builds. Rows r are one-based below; a column c is compared with the row's own
// column number (r one-based, r - 1 zero-based) and is element c - base of x or y.
//
//   per-thread row kinds  nt (op = A), st (op = conj(A))     y_r := beta*y_r + alpha*t_r, r in the share
//   sequential kinds      tt (op = A^T), ct (op = A^H)       y := beta*y, then every row scattered into y
//
// with the triangle letter l/u and the diagonal letter n (stored diagonal) or u (unit diagonal).
//
// The stored matrix need not be triangular: each entry of row r is classified by comparing its
// column c with r (as signed integers of the build's width):
//
//   l n: c <= r used      u n: c >= r used      l u: c < r used      u u: c > r used
//
// Every other entry, a stored diagonal entry of a unit kind included, is excluded. Excluded entries
// are skipped: their products are never formed, so neither their values nor the elements of x
// (or, for the sequential kinds, of y) at their columns take part in the result. The summation
// structure stays positional, so a row without excluded entries gets exactly the bits of a plain
// sum over the whole row in the order below; an excluded entry leaves a hole in its position.
//
// Row sum of the row kinds, by value type (offsets from 0 at the row's first entry, every lane
// starting at +0, entries in storage order; after the lanes are joined the remaining entries are
// added to the joined sum one at a time):
//
//   s  groups of 4, lane = offset mod 4, joined ((S0 + S1) + S2) + S3
//   d  groups of 8, lane = offset mod 8, joined ((S0 + S2) + (S4 + S6)) + ((S1 + S3) + (S5 + S7))
//   c  groups of 8, lane = offset mod 2, joined E + O
//   z  groups of 4, lane = offset mod 4, joined ((S0 + S1) + S2) + S3
//
// (a row shorter than its group has no groups and is summed one entry at a time from +0). The unit
// kinds of the one-based family add x_r to the finished sum; alpha is applied once to the row value,
// and beta as the row kinds' rule: beta*y_r + alpha*t with both products formed first, or alpha*t
// without reading y_r when beta is zero. The unit kinds of the zero-based family first scale the
// share of y (beta*y_r, or +0 without reading y_r when beta is zero), then finish each row as
// (y_r + alpha*t) - alpha*(0 - x_r) (family_rules::unit_triangle). Conjugation (st, ct) touches the stored values only, never x, y, alpha, beta
// or the unit diagonal.
//
// Sequential kinds: the beta pass over y_1..y_n first (the lower kinds take it along the rows, each
// y_r scaled just before row r: no earlier row touches it, the same operation in the same place of
// its sequence); then for r = 1..m in order:
// t := alpha*x_r (only for rows with entries), y_c := y_c + v'*t for every used entry (c, v) in
// storage order (v' = v for tt, conj(v) for ct), and for the unit kinds y_r := y_r + t (also for an empty row, then with t = alpha*x_r).
// The d and c kinds walk whole groups of entries (4, or 8 in the d kinds of the 32-bit build) as
// pairs, reading both targets before writing either; a pair whose two columns are equal, or one of
// whose entries is excluded, is done one entry at a time, so a repeated column gets both of its
// terms. Distinct columns give the same bits as one update at a time; the pairs only save work.
// Because excluded entries are never added, nothing is taken out again: the two builds form the
// same terms in the same order and give the same bits for every kind.
//
// Shape: the row kinds write y_r for each row r of their share, the sequential unit kinds y_r for
// every row 1..m. These kinds are for square matrices (m = n), as the core calls them; y and x
// then have n elements and every stored column must lie in 1..n.
#pragma once

#include "spblas/kernel/default/mv/csr_mv_common.hpp"

namespace vek::csr::tri {

// Which entries a kind uses: in_triangle<U, D> (csr_common.hpp), compared as signed integers of
// the build's width.

// ---------------------------------------------------------------------------------------------
// Row kinds
// ---------------------------------------------------------------------------------------------

// A row kind sums a row in the positional lanes of its value type (lane_scheme,
// csr_mv_common.hpp).

// Sum of conj_if<C>(v) * x_c over the used entries of row r (k entries from offset p0), with the
// positions of the excluded entries left empty. Every lane starts at +0 and no sum formed this way
// is ever -0, so an empty position changes nothing: without excluded entries this is exactly the
// plain positional sum of the whole row.
// r is the row's own column number.
template <uplo U, diag D, bool C, int Base, class T, class I>
inline T used_row_sum(const T* values, const I* cols, const T* x, I p0, I k, I r) {
  constexpr int G = lane_scheme<T>::group, L = lane_scheme<T>::lanes;
  T s = zero_of<T>();
  if (k <= 0) return s;
  const I whole = static_cast<I>(k - k % G);
  I p = p0;
  if (whole > 0) {
    T lane[L];
    for (int j = 0; j < L; ++j) lane[j] = zero_of<T>();
    const I groups_end = p0 + whole;
    for (; p < groups_end; p += G) {
#pragma GCC unroll 8
      for (int j = 0; j < G; ++j) {
        const I c = load(cols, p + j);
        if (in_triangle<U, D>(c, r))
          lane[j % L] = add(lane[j % L], mul(conj_if<C>(load(values, p + j)), x_at<Base>(x, c)));
      }
    }
    s = join_lanes<T, L>(lane);
  }
  const I end = p0 + k;
  for (; p < end; ++p) {
    const I c = load(cols, p);
    if (in_triangle<U, D>(c, r)) s = add(s, mul(conj_if<C>(load(values, p)), x_at<Base>(x, c)));
  }
  return s;
}

// nt (entries as stored) and st (conjugated): rows range_first..range_last, y_r written for each
// of them and nothing else; m and n are not read.
template <class T, class B, entries E, uplo U, diag D>
void row_kernel(CSR_MV_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  constexpr int Base = column_base<B>;
  const I first = load(range_first), last = load(range_last);
  if (last < first) return;
  const T b = load(beta);
  const bool beta_zero = is_zero(b);
  const T a = load(alpha);
  const rows<I> rs(row_begin, row_end);
  auto row_sum = [&](I r) VEK_INLINE_LAMBDA {
    return used_row_sum<U, D, conjugated(E), Base>(values, column_indices, x, rs.first(r), rs.count(r),
                                                   column_of_row<Base>(r));
  };
  if constexpr (is_unit(D) && family_rules<B>::unit_triangle == unit_triangle_rows::scaled_first) {
    for (I r = first;; ++r) {
      store(y, r - 1, beta_zero ? zero_of<T>() : mul(b, load(y, r - 1)));
      if (r == last) break;
    }
    for (I r = first;; ++r) {
      const T e = add(load(y, r - 1), mul(a, row_sum(r)));
      const T u = sub(zero_of<T>(), load(x, r - 1));  // the unit diagonal, taken out with the excluded part
      store(y, r - 1, sub(e, mul(a, u)));
      if (r == last) break;
    }
  } else {
    for (I r = first;; ++r) {  // stops at last without stepping past it (last may be the largest I)
      T t = row_sum(r);
      if constexpr (is_unit(D)) t = add(t, load(x, r - 1));
      const T at = mul(a, t);
      store(y, r - 1, beta_zero ? at : add(mul(b, load(y, r - 1)), at));
      if (r == last) break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Sequential kinds
// ---------------------------------------------------------------------------------------------

// How the sequential kinds walk a row's entries: in whole groups of `group` as pairs (group 0:
// one entry at a time throughout). Only the d and c kinds pair; the group of the d kinds is the
// build's pair_scatter_block.
template <class T, class B> struct scatter_scheme { static constexpr int group = 0; };
template <class B> struct scatter_scheme<double, B> { static constexpr int group = B::pair_scatter_block; };
template <class B> struct scatter_scheme<vek_complex8, B> { static constexpr int group = 4; };

// y_c := y_c + p for one entry of column c.
template <int Base, class T, class I>
inline void scatter_one(T* y, I c, T p) {
  const i64 at = static_cast<i64>(c) - Base;  // widened first: the -1 folds into the address
  store(y, at, add(load(y, at), p));
}

// Row r of a sequential kind: its used entries scattered with t = alpha*x_r, then, in the unit
// kinds, t into y_r.
template <class T, class B, uplo U, diag D, bool C, class I = typename B::index>
inline void scatter_row(I r, T a, const T* values, const I* column_indices, const rows<I>& rs,
                        const T* x, T* y) {
  constexpr int G = scatter_scheme<T, B>::group;
  constexpr int Base = column_base<B>;
  const I rc = column_of_row<Base>(r);
  const I k = rs.count(r);
  if (k <= 0) {
    if constexpr (is_unit(D)) scatter_one<Base>(y, rc, mul(a, load(x, r - 1)));
    return;
  }
  const T t = mul(a, load(x, r - 1));
  const I p0 = rs.first(r), end = p0 + k;
  I p = p0;
  if constexpr (G > 0) {
    const I groups_end = p0 + static_cast<I>(k - k % G);
    for (; p < groups_end; p += 2) {
      const I c0 = load(column_indices, p), c1 = load(column_indices, p + 1);
      const bool u0 = in_triangle<U, D>(c0, rc), u1 = in_triangle<U, D>(c1, rc);
      if (u0 && u1 && c0 != c1) {
        // Both targets read, then both written, the first before the second.
        const i64 at0 = static_cast<i64>(c0) - Base, at1 = static_cast<i64>(c1) - Base;
        const T y0 = load(y, at0), y1 = load(y, at1);
        const T s0 = add(y0, mul(conj_if<C>(load(values, p)), t));
        const T s1 = add(y1, mul(conj_if<C>(load(values, p + 1)), t));
        store(y, at0, s0);
        store(y, at1, s1);
      } else {
        // A repeated column, or an excluded entry: one entry at a time.
        if (u0) scatter_one<Base>(y, c0, mul(conj_if<C>(load(values, p)), t));
        if (u1) scatter_one<Base>(y, c1, mul(conj_if<C>(load(values, p + 1)), t));
      }
    }
  }
  for (; p < end; ++p) {
    const I c = load(column_indices, p);
    if (in_triangle<U, D>(c, rc)) scatter_one<Base>(y, c, mul(conj_if<C>(load(values, p)), t));
  }
  if constexpr (is_unit(D)) scatter_one<Base>(y, rc, t);
}

// tt (entries as stored) and ct (conjugated): y := beta*y over y_1..y_n, then rows 1..m scattered
// in order.
template <class T, class B, entries E, uplo U, diag D>
void scatter_kernel(CSR_MV_SEQ_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  // Lower triangle: row r touches y only at its own element and before it, so the beta pass runs
  // along the rows (beta_by_rows: every element scaled before any row touches it); upper: first.
  const beta_by_rows<T, I> scale(load(n), load(beta), y);
  const I rows_m = load(m);
  if (!is_lower(U) || rows_m <= 0) scale.before(load(n));
  if (rows_m <= 0) return;
  const T a = load(alpha);
  const rows<I> rs(row_begin, row_end);
  for (I r = 1;; ++r) {  // stops at m without stepping past it (m may be the largest I)
    if constexpr (is_lower(U)) scale.row(static_cast<i64>(r) - 1);
    scatter_row<T, B, U, D, conjugated(E)>(r, a, values, column_indices, rs, x, y);
    if (r == rows_m) break;
  }
  if constexpr (is_lower(U)) scale.after(static_cast<i64>(rows_m));
}

}  // namespace vek::csr::tri
