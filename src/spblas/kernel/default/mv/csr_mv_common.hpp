// What every CSR matrix-vector kernel shares beyond csr_common.hpp, for the one-based family
// (columns counted from 1, the builds of csr_common.hpp) and the zero-based family (columns counted
// from 0, zero_based<build> below): the column base and the orders in which the two families
// differ, the row sums of the gather kinds, the positional lane schemes, the beta pass, the
// argument lists and the zero-based export macros.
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
// The two families
// ---------------------------------------------------------------------------------------------
//
// A kernel template takes the build B; the one-based family passes build_ilp64 / build_lp64, the
// zero-based family zero_based<build_ilp64> / zero_based<build_lp64>. Everything that differs
// between the two families is a field of family_rules<B>, read with `if constexpr`.
template <class B>
struct zero_based : B {};

// How the double general row kinds (ng) sum a row.
enum class double_row_sum {
  by_average,  // four partial sums, or eight when the share's average row length exceeds 8
  eight_way,   // always eight partial sums
};
// How the stored-diagonal members of the mirrored kinds other than ns (cs, nh, th) form a row.
enum class stored_diagonal_rows {
  selective,        // one sweep, one running sum over the kept entries, y_r + alpha*s
  grouped_negated,  // the positional lanes over the kept entries, y_r - alpha*(-s)
};
// How the unit-diagonal triangular row kinds (nt, st) finish a row.
enum class unit_triangle_rows {
  folded,         // y_r := beta*y_r + alpha*(t + x_r)
  scaled_first,   // the share of y scaled by beta first; then (y_r + alpha*t) - alpha*(0 - x_r)
};

template <class B>
struct family_rules {
  static constexpr int column_base = 1;
  static constexpr double_row_sum double_rows = double_row_sum::by_average;
  static constexpr stored_diagonal_rows mirrored_stored = stored_diagonal_rows::selective;
  static constexpr unit_triangle_rows unit_triangle = unit_triangle_rows::folded;
};
template <class B>
struct family_rules<zero_based<B>> {
  static constexpr int column_base = 0;
  static constexpr double_row_sum double_rows = double_row_sum::eight_way;
  static constexpr stored_diagonal_rows mirrored_stored = stored_diagonal_rows::grouped_negated;
  static constexpr unit_triangle_rows unit_triangle = unit_triangle_rows::scaled_first;
};
template <class B> inline constexpr int column_base = family_rules<B>::column_base;

// The column number that row r (one-based) has in the build's column numbering: r in the one-based
// family, r - 1 in the zero-based one. Entries are classified by comparing their column with it.
template <int Base, class I>
VEK_INLINE I column_of_row(I r) {
  return static_cast<I>(r - (1 - Base));
}

// ---------------------------------------------------------------------------------------------
// Row sums
// ---------------------------------------------------------------------------------------------
//
// Each sum runs over the k entries at offsets p0 .. p0 + k - 1 of values and column indices and
// adds the products conj_if<C>(v) * x[c - Base]; every partial sum starts at +0 and is accumulated
// in storage order. k <= 0 gives +0.

// Element c - Base of x for the column c (Base 1: one-based columns, 0: zero-based). The column is
// widened to 64 bits before the subtraction, so that the -1 becomes part of the address (one
// sign-extending load of the index in the 32-bit build, no separate decrement).
template <int Base = 1, class T, class I>
VEK_INLINE T x_at(const T* x, I c) {
  return load(x, static_cast<i64>(c) - Base);
}

template <bool C, int Base = 1, class T, class I>
inline T entry_product(const T* values, const I* cols, const T* x, I p) {
  return mul(conj_if<C>(load(values, p)), x_at<Base>(x, load(cols, p)));
}

// Four partial sums over groups of four, ((p0 + p1) + p2) + p3, then the tail one at a time.
// Rows of fewer than four entries: 0 plus the entries one at a time.
template <bool C, int Base = 1, class T, class I>
inline T row_sum_q(const T* values, const I* cols, const T* x, I p0, I k) {
  T s = zero_of<T>();
  I p = p0;
  if (k >= 4) {
    T a0 = zero_of<T>(), a1 = zero_of<T>(), a2 = zero_of<T>(), a3 = zero_of<T>();
    const I groups_end = p0 + (k & ~I{3});
    for (; p < groups_end; p += 4) {
      a0 = add(a0, entry_product<C, Base>(values, cols, x, p));
      a1 = add(a1, entry_product<C, Base>(values, cols, x, p + 1));
      a2 = add(a2, entry_product<C, Base>(values, cols, x, p + 2));
      a3 = add(a3, entry_product<C, Base>(values, cols, x, p + 3));
    }
    s = add(add(add(a0, a1), a2), a3);
  }
  const I end = p0 + k;
  for (; p < end; ++p) s = add(s, entry_product<C, Base>(values, cols, x, p));
  return s;
}

// Two partial sums (even and odd offsets) over blocks of eight, even + odd, then the tail one at a
// time. Rows of fewer than eight entries: 0 plus the entries one at a time.
template <bool C, int Base = 1, class T, class I>
inline T row_sum_e(const T* values, const I* cols, const T* x, I p0, I k) {
  T s = zero_of<T>();
  I p = p0;
  if (k >= 8) {
    T even = zero_of<T>(), odd = zero_of<T>();
    const I blocks_end = p0 + (k & ~I{7});
    for (; p < blocks_end; p += 2) {
      even = add(even, entry_product<C, Base>(values, cols, x, p));
      odd = add(odd, entry_product<C, Base>(values, cols, x, p + 1));
    }
    s = add(even, odd);
  }
  const I end = p0 + k;
  for (; p < end; ++p) s = add(s, entry_product<C, Base>(values, cols, x, p));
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

// The same pass taken along the rows, for the kinds whose row r reads and writes y only at
// elements 0 .. r - 1 (the lower-triangle scatter kinds, every stored column at or before its
// row): the elements before the first row at once (before), element r - 1 just before row r
// (row), the rest after the last row (after). Each element below n gets the one operation of the
// pass before any row touches it, exactly as with the pass first, but y is swept once instead of
// twice (the element is in cache when its row needs it). Elements at or beyond n are left alone.
template <class T, class I>
class beta_by_rows {
 public:
  beta_by_rows(I n, T beta, T* y) : n_(n > 0 ? static_cast<i64>(n) : 0), beta_(beta), zero_(is_zero(beta)), y_(y) {}
  void before(i64 k) const {
    for (i64 e = 0; e < k && e < n_; ++e) one(e);
  }
  VEK_INLINE void row(i64 e) const {
    // 0 <= e < n in one comparison; the usual case, kept on the row's straight path.
    if (__builtin_expect(static_cast<std::uint64_t>(e) < static_cast<std::uint64_t>(n_), 1)) one(e);
  }
  void after(i64 k) const {
    for (i64 e = k < 0 ? 0 : k; e < n_; ++e) one(e);
  }

 private:
  VEK_INLINE void one(i64 e) const {
    if (__builtin_expect(zero_, 0)) store(y_, e, zero_of<T>());
    else store(y_, e, mul(load(y_, e), beta_));
  }
  i64 n_;  // the pass's length, 0 when n <= 0 (no pass)
  T beta_;
  bool zero_;
  T* y_;
};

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

// ---------------------------------------------------------------------------------------------
// Zero-based export macros
// ---------------------------------------------------------------------------------------------
//
// VEK_CSR0_PAR(op, t, code, kernel, flags...) and VEK_CSR0_SEQ(...): as VEK_CSR_PAR / VEK_CSR_SEQ
// of csr_common.hpp for the zero-based family: the exported names carry `csr0` and the kernel is
// instantiated with zero_based<build>. The code is the five-letter kind with its layout letter
// (ng__c, nslnc, ttluc, ...):
//
//   VEK_CSR0_PAR(mv, d, ng__c, rows_product, entries::as_stored)
//
// defines vek_spblas_qj_dcsr0ng__c__mvout_par and vek_spblas_lp64_qj_dcsr0ng__c__mvout_par.
#define VEK_CSR0_EXPORT_ONE(prefix, B, op, mode, t, code, kernel, ...)                            \
  VEK_API void prefix##t##csr0##code##__##op##out_##mode(                                        \
      VEK_CSR_PARAMS_##op##_##mode(VEK_CSR_VALUE_##t, B::index)) {                               \
    kernel<VEK_CSR_VALUE_##t, B __VA_OPT__(, ) __VA_ARGS__>(VEK_CSR_ARGS_##op##_##mode);          \
  }
#define VEK_CSR0_EXPORT(op, mode, t, code, kernel, ...)                                                  \
  VEK_CSR0_EXPORT_ONE(vek_spblas_qj_, ::vek::csr::zero_based<::vek::csr::build_ilp64>, op, mode, t, code, \
                      kernel, __VA_ARGS__)                                                               \
  VEK_CSR0_EXPORT_ONE(vek_spblas_lp64_qj_, ::vek::csr::zero_based<::vek::csr::build_lp64>, op, mode, t,   \
                      code, kernel, __VA_ARGS__)

#define VEK_CSR0_PAR(op, t, code, kernel, ...) VEK_CSR0_EXPORT(op, par, t, code, kernel, __VA_ARGS__)
#define VEK_CSR0_SEQ(op, t, code, kernel, ...) VEK_CSR0_EXPORT(op, seq, t, code, kernel, __VA_ARGS__)
