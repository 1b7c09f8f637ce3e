// What every one-based CSR matrix-vector kernel shares beyond csr_common.hpp: the row sums of the
// gather kinds, the positional lane schemes, the beta pass and the argument lists.
//
//   template <class T, class B, entries E>
//   void rows_product(CSR_MV_PAR_PARAMS(T, typename B::index)) { ... }
//   VEK_CSR_PAR(mv, d, ng__f, rows_product, entries::as_stored)
//
// defines vek_spblas_qj_dcsr1ng__f__mvout_par and vek_spblas_lp64_qj_dcsr1ng__f__mvout_par, each
// calling rows_product<double, build_ilp64 / build_lp64, entries::as_stored> with its twelve
// arguments.
//
// Floating-point order: every product and sum below is one rounded IEEE operation; nothing is
// fused (the tree builds with -ffp-contract=off). Complex products are vek::mul, (ar*br - ai*bi,
// ar*bi + ai*br).
#pragma once

#include <cstdint>

#include "spblas/kernel/default/csr_common.hpp"

namespace vek::csr {

// ---------------------------------------------------------------------------------------------
// Row sums
// ---------------------------------------------------------------------------------------------
//
// Each sum runs over the k entries at offsets p0 .. p0 + k - 1 of values and column indices and
// adds the products conj_if<C>(v) * x[c - 1]; every partial sum starts at +0 and is accumulated in
// storage order. k <= 0 gives +0.

// Element c - 1 of x for the one-based column c. The column is widened to 64 bits before the
// subtraction, so that the -1 becomes part of the address (one sign-extending load of the index in
// the 32-bit build, no separate decrement).
template <class T, class I>
VEK_INLINE T x_at(const T* x, I c) {
  return load(x, static_cast<i64>(c) - 1);
}

template <bool C, class T, class I>
inline T entry_product(const T* values, const I* cols, const T* x, I p) {
  return mul(conj_if<C>(load(values, p)), x_at(x, load(cols, p)));
}

// Four partial sums over groups of four, ((p0 + p1) + p2) + p3, then the tail one at a time.
// Rows of fewer than four entries: 0 plus the entries one at a time.
template <bool C, class T, class I>
inline T row_sum_q(const T* values, const I* cols, const T* x, I p0, I k) {
  T s = zero_of<T>();
  I p = p0;
  if (k >= 4) {
    T a0 = zero_of<T>(), a1 = zero_of<T>(), a2 = zero_of<T>(), a3 = zero_of<T>();
    const I groups_end = p0 + (k & ~I{3});
    for (; p < groups_end; p += 4) {
      a0 = add(a0, entry_product<C>(values, cols, x, p));
      a1 = add(a1, entry_product<C>(values, cols, x, p + 1));
      a2 = add(a2, entry_product<C>(values, cols, x, p + 2));
      a3 = add(a3, entry_product<C>(values, cols, x, p + 3));
    }
    s = add(add(add(a0, a1), a2), a3);
  }
  const I end = p0 + k;
  for (; p < end; ++p) s = add(s, entry_product<C>(values, cols, x, p));
  return s;
}

// Two partial sums (even and odd offsets) over blocks of eight, even + odd, then the tail one at a
// time. Rows of fewer than eight entries: 0 plus the entries one at a time.
template <bool C, class T, class I>
inline T row_sum_e(const T* values, const I* cols, const T* x, I p0, I k) {
  T s = zero_of<T>();
  I p = p0;
  if (k >= 8) {
    T even = zero_of<T>(), odd = zero_of<T>();
    const I blocks_end = p0 + (k & ~I{7});
    for (; p < blocks_end; p += 2) {
      even = add(even, entry_product<C>(values, cols, x, p));
      odd = add(odd, entry_product<C>(values, cols, x, p + 1));
    }
    s = add(even, odd);
  }
  const I end = p0 + k;
  for (; p < end; ++p) s = add(s, entry_product<C>(values, cols, x, p));
  return s;
}

// ---------------------------------------------------------------------------------------------
// Rows by length
// ---------------------------------------------------------------------------------------------

// f(k) for a row of k entries, with a body of its own for every k from 1 to N (N <= 16): in case n
// the count is the constant n, so the loops of the row sum unroll completely and a row costs one
// jump on its length instead of a branch per loop (the loop exits of a short row are taken after a
// different number of steps from row to row, and a mispredicted exit stalls the gathers of x
// behind it). Longer rows and k <= 0 take f(k) with its loops. The sums are those of f(k).
template <int N, class I, class F>
VEK_INLINE auto by_length(I k, F&& f) {
  static_assert(N >= 1 && N <= 16);
  switch (k) {
#define VEK_CSR_LENGTH_CASE(n) \
  case n:                      \
    if constexpr (n <= N) return f(I{n});
    VEK_CSR_LENGTH_CASE(1) VEK_CSR_LENGTH_CASE(2) VEK_CSR_LENGTH_CASE(3) VEK_CSR_LENGTH_CASE(4)
    VEK_CSR_LENGTH_CASE(5) VEK_CSR_LENGTH_CASE(6) VEK_CSR_LENGTH_CASE(7) VEK_CSR_LENGTH_CASE(8)
    VEK_CSR_LENGTH_CASE(9) VEK_CSR_LENGTH_CASE(10) VEK_CSR_LENGTH_CASE(11) VEK_CSR_LENGTH_CASE(12)
    VEK_CSR_LENGTH_CASE(13) VEK_CSR_LENGTH_CASE(14) VEK_CSR_LENGTH_CASE(15) VEK_CSR_LENGTH_CASE(16)
#undef VEK_CSR_LENGTH_CASE
    default:
      break;
  }
  return f(k);
}

// ---------------------------------------------------------------------------------------------
// Positional lanes
// ---------------------------------------------------------------------------------------------
//
// How the triangular, unit-diagonal and anti-symmetric kinds sum a row: whole groups of `group`
// consecutive entries, the entry at offset j of the row into lane j mod `lanes`, the lanes joined
// after the last whole group; the rest one at a time after the join. A row shorter than one group
// is summed one entry at a time from +0.
template <class T> struct lane_scheme;
template <> struct lane_scheme<float> { static constexpr int group = 4, lanes = 4; };
template <> struct lane_scheme<double> { static constexpr int group = 8, lanes = 8; };
template <> struct lane_scheme<vek_complex8> { static constexpr int group = 8, lanes = 2; };
template <> struct lane_scheme<vek_complex16> { static constexpr int group = 4, lanes = 4; };

// The join of the lanes: E + O; ((S0 + S1) + S2) + S3; ((S0 + S2) + (S4 + S6)) + ((S1 + S3) +
// (S5 + S7)).
template <class T, int L>
inline T join_lanes(const T (&a)[L]) {
  if constexpr (L == 2) {
    return add(a[0], a[1]);
  } else if constexpr (L == 4) {
    return add(add(add(a[0], a[1]), a[2]), a[3]);
  } else {
    static_assert(L == 8);
    return add(add(add(a[0], a[2]), add(a[4], a[6])), add(add(a[1], a[3]), add(a[5], a[7])));
  }
}

// ---------------------------------------------------------------------------------------------
// The beta pass
// ---------------------------------------------------------------------------------------------
//
// Over y[0 .. n-1]: nothing when n <= 0; zeros stored without reading y when beta is zero;
// otherwise y_k := y_k * beta.
template <class T, class I>
inline void beta_pass(I n, T beta, T* y) {
  if (n <= 0) return;
  if (is_zero(beta)) {
    for (I k = 0; k < n; ++k) store(y, k, zero_of<T>());
  } else {
    for (I k = 0; k < n; ++k) store(y, k, mul(load(y, k), beta));
  }
}

// ---------------------------------------------------------------------------------------------
// Argument lists
// ---------------------------------------------------------------------------------------------

// Per-thread body: range_first, range_last, m, n, alpha, values, column_indices, row_begin,
// row_end, x, y, beta, all by address.
#define CSR_MV_PAR_PARAMS(T, I)                                                                    \
  const I *range_first, const I *range_last, const I *m, const I *n, const T *alpha,              \
      const T *values, const I *column_indices, const I *row_begin, const I *row_end, const T *x, \
      T *y, const T *beta
#define CSR_MV_PAR_ARGS \
  range_first, range_last, m, n, alpha, values, column_indices, row_begin, row_end, x, y, beta

// Sequential kernel: m, n, alpha, values, column_indices, row_begin, row_end, x, y, beta.
#define CSR_MV_SEQ_PARAMS(T, I)                                                                    \
  const I *m, const I *n, const T *alpha, const T *values, const I *column_indices,               \
      const I *row_begin, const I *row_end, const T *x, T *y, const T *beta
#define CSR_MV_SEQ_ARGS m, n, alpha, values, column_indices, row_begin, row_end, x, y, beta

template <class T, class I> using csr_mv_par_fn = void(CSR_MV_PAR_PARAMS(T, I));
template <class T, class I> using csr_mv_seq_fn = void(CSR_MV_SEQ_PARAMS(T, I));

}  // namespace vek::csr
