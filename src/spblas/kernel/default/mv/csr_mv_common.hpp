// What every one-based CSR matrix-vector kernel shares: value arithmetic, the two integer builds,
// the CSR position rule, the beta pass, the argument lists and the export macros.
//
// A kernel is written once as a function template over the value type T and the build B and is
// exported under both builds' names by VEK_CSR_MV_PAR / VEK_CSR_MV_SEQ:
//
//   template <class T, class B, bool Conj>
//   void general_row(CSR_MV_PAR_PARAMS(T, typename B::index)) { ... }
//   VEK_CSR_MV_PAR(d, ng__f, general_row, false)
//
// defines vek_spblas_qj_dcsr1ng__f__mvout_par and vek_spblas_lp64_qj_dcsr1ng__f__mvout_par, each
// calling general_row<double, build_ilp64 / build_lp64, false> with its twelve arguments.
//
// Floating-point order: every product and sum below is one rounded IEEE operation; nothing is
// fused (the tree builds with -ffp-contract=off). Complex products are (ar*br - ai*bi, ar*bi +
// ai*br). Arrays are reached through the unaligned helpers, so callers may pass any address.
#pragma once

#include <cstdint>

#include "common/unaligned.hpp"
#include "common/vek_kernel_types.h"
#include "common/vek_types.hpp"

namespace vek::csr {

// ---------------------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------------------

template <class T> struct value_traits;
template <> struct value_traits<float> {
  using real = float;
  static constexpr bool is_complex = false;
  static constexpr char letter = 's';
};
template <> struct value_traits<double> {
  using real = double;
  static constexpr bool is_complex = false;
  static constexpr char letter = 'd';
};
template <> struct value_traits<vek_complex8> {
  using real = float;
  static constexpr bool is_complex = true;
  static constexpr char letter = 'c';
};
template <> struct value_traits<vek_complex16> {
  using real = double;
  static constexpr bool is_complex = true;
  static constexpr char letter = 'z';
};
template <class T> inline constexpr bool is_complex_v = value_traits<T>::is_complex;

// +0 (both parts +0 for complex).
template <class T> inline T zero() { return T{}; }

inline float add(float a, float b) { return a + b; }
inline double add(double a, double b) { return a + b; }
inline vek_complex8 add(vek_complex8 a, vek_complex8 b) { return {a.re + b.re, a.im + b.im}; }
inline vek_complex16 add(vek_complex16 a, vek_complex16 b) { return {a.re + b.re, a.im + b.im}; }

inline float sub(float a, float b) { return a - b; }
inline double sub(double a, double b) { return a - b; }
inline vek_complex8 sub(vek_complex8 a, vek_complex8 b) { return {a.re - b.re, a.im - b.im}; }
inline vek_complex16 sub(vek_complex16 a, vek_complex16 b) { return {a.re - b.re, a.im - b.im}; }

inline float mul(float a, float b) { return a * b; }
inline double mul(double a, double b) { return a * b; }
inline vek_complex8 mul(vek_complex8 a, vek_complex8 b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline vek_complex16 mul(vek_complex16 a, vek_complex16 b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// Conjugation flips the sign bit of the imaginary part (+0 becomes -0); real values pass as they
// are. conj_if<C>(v) conjugates only when C is true, so one kernel serves both operation letters.
inline float conj(float a) { return a; }
inline double conj(double a) { return a; }
inline vek_complex8 conj(vek_complex8 a) { return {a.re, -a.im}; }
inline vek_complex16 conj(vek_complex16 a) { return {a.re, -a.im}; }
template <bool C, class T> inline T conj_if(T a) {
  if constexpr (C) return conj(a);
  else return a;
}

// The beta test: an ordered comparison with zero, so -0 is zero and NaN is not; a complex beta is
// zero when both parts are.
inline bool beta_is_zero(float b) { return b == 0.0f; }
inline bool beta_is_zero(double b) { return b == 0.0; }
inline bool beta_is_zero(vek_complex8 b) { return b.re == 0.0f && b.im == 0.0f; }
inline bool beta_is_zero(vek_complex16 b) { return b.re == 0.0 && b.im == 0.0; }

// ---------------------------------------------------------------------------------------------
// Builds
// ---------------------------------------------------------------------------------------------
//
// The two builds run the same loops; the few places where their floating-point order differs are
// the named flags below, read with `if constexpr` by the kinds they concern.

struct build_ilp64 {
  using index = std::int64_t;
  static constexpr const char* prefix = "vek_spblas_qj_";
  // Unit-diagonal symmetric finish: true stores (y - total) + x*alpha, false (y + x*alpha) - total.
  static constexpr bool sym_unit_subtract_first = true;
  // Transposed triangular kinds: true takes an excluded entry out as t*v (the scattered product,
  // t = x*alpha), false as (v*alpha)*x.
  static constexpr bool tt_subtract_scatter_product = true;
  // Entries per block of the paired double scatter of tg/tt (does not change any result).
  static constexpr int pair_scatter_block = 4;
};

struct build_lp64 {
  using index = std::int32_t;
  static constexpr const char* prefix = "vek_spblas_lp64_qj_";
  static constexpr bool sym_unit_subtract_first = false;
  static constexpr bool tt_subtract_scatter_product = false;
  static constexpr int pair_scatter_block = 8;
};

// ---------------------------------------------------------------------------------------------
// The CSR position rule
// ---------------------------------------------------------------------------------------------
//
// Positions are relative to row_begin[0] (the index base): row r (one-based) holds the zero-based
// offsets row_begin[r-1] - base .. row_end[r-1] - base - 1 of values and column_indices. Arithmetic
// is at the build's width. A row whose end is not above its begin is empty (count <= 0). Columns
// and vector elements are one-based: column c is element c - 1.
template <class I>
struct rows {
  const I* row_begin;
  const I* row_end;
  I base;

  rows(const I* rb, const I* re) : row_begin(rb), row_end(re), base(load(rb)) {}
  // Offset of the first entry of row r.
  I first(I r) const { return static_cast<I>(load(row_begin, r - 1) - base); }
  // Number of entries of row r (<= 0 for an empty row).
  I count(I r) const { return static_cast<I>(load(row_end, r - 1) - load(row_begin, r - 1)); }
};

// ---------------------------------------------------------------------------------------------
// Row sums
// ---------------------------------------------------------------------------------------------
//
// Each sum runs over the k entries at offsets p0 .. p0 + k - 1 of values and column indices and
// adds the products conj_if<C>(v) * x[c - 1]; every partial sum starts at +0 and is accumulated in
// storage order. k <= 0 gives +0.

template <bool C, class T, class I>
inline T entry_product(const T* values, const I* cols, const T* x, I p) {
  return mul(conj_if<C>(load(values, p)), load(x, load(cols, p) - 1));
}

// Four partial sums over groups of four, ((p0 + p1) + p2) + p3, then the tail one at a time.
// Rows of fewer than four entries: 0 plus the entries one at a time.
template <bool C, class T, class I>
inline T row_sum_q(const T* values, const I* cols, const T* x, I p0, I k) {
  T s = zero<T>();
  I p = p0;
  if (k >= 4) {
    T a0 = zero<T>(), a1 = zero<T>(), a2 = zero<T>(), a3 = zero<T>();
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

// Eight partial sums over blocks of eight (four two-lane accumulators), combined as
// ((p0 + p2) + (p4 + p6)) + ((p1 + p3) + (p5 + p7)), then the tail one at a time. Rows of fewer
// than eight entries: 0 plus the entries one at a time. Real values only.
template <class T, class I>
inline T row_sum_o(const T* values, const I* cols, const T* x, I p0, I k) {
  static_assert(!is_complex_v<T>);
  T s = zero<T>();
  I p = p0;
  if (k >= 8) {
    T a[8] = {};
    const I blocks_end = p0 + (k & ~I{7});
    for (; p < blocks_end; p += 8)
      for (int j = 0; j < 8; ++j) a[j] = add(a[j], entry_product<false>(values, cols, x, p + j));
    s = add(add(add(a[0], a[2]), add(a[4], a[6])), add(add(a[1], a[3]), add(a[5], a[7])));
  }
  const I end = p0 + k;
  for (; p < end; ++p) s = add(s, entry_product<false>(values, cols, x, p));
  return s;
}

// Two partial sums (even and odd offsets) over blocks of eight, even + odd, then the tail one at a
// time. Rows of fewer than eight entries: 0 plus the entries one at a time.
template <bool C, class T, class I>
inline T row_sum_e(const T* values, const I* cols, const T* x, I p0, I k) {
  T s = zero<T>();
  I p = p0;
  if (k >= 8) {
    T even = zero<T>(), odd = zero<T>();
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
// The beta pass
// ---------------------------------------------------------------------------------------------
//
// Over y[0 .. n-1]: nothing when n <= 0; zeros stored without reading y when beta is zero;
// otherwise y_k := y_k * beta.
template <class T, class I>
inline void beta_pass(I n, T beta, T* y) {
  if (n <= 0) return;
  if (beta_is_zero(beta)) {
    for (I k = 0; k < n; ++k) store(y, k, zero<T>());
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

// ---------------------------------------------------------------------------------------------
// Export macros
// ---------------------------------------------------------------------------------------------
//
// t: the value letter (s, d, c, z); code: the five-letter variant code (ng__f, ntlnf, nd_uf, ...);
// kernel: a function template <class T, class B, extra...>; the optional trailing arguments are
// its extra template arguments.
#define VEK_CSR_VALUE_s float
#define VEK_CSR_VALUE_d double
#define VEK_CSR_VALUE_c vek_complex8
#define VEK_CSR_VALUE_z vek_complex16

#define VEK_CSR_MV_PAR_ONE(prefix, B, t, code, kernel, ...)                                        \
  VEK_API void prefix##t##csr1##code##__mvout_par(CSR_MV_PAR_PARAMS(VEK_CSR_VALUE_##t, B::index)) { \
    kernel<VEK_CSR_VALUE_##t, B __VA_OPT__(, ) __VA_ARGS__>(CSR_MV_PAR_ARGS);                       \
  }
#define VEK_CSR_MV_SEQ_ONE(prefix, B, t, code, kernel, ...)                                        \
  VEK_API void prefix##t##csr1##code##__mvout_seq(CSR_MV_SEQ_PARAMS(VEK_CSR_VALUE_##t, B::index)) { \
    kernel<VEK_CSR_VALUE_##t, B __VA_OPT__(, ) __VA_ARGS__>(CSR_MV_SEQ_ARGS);                       \
  }

// Both builds of one per-thread / sequential kernel.
#define VEK_CSR_MV_PAR(t, code, kernel, ...)                                                      \
  VEK_CSR_MV_PAR_ONE(vek_spblas_qj_, ::vek::csr::build_ilp64, t, code, kernel, __VA_ARGS__)      \
  VEK_CSR_MV_PAR_ONE(vek_spblas_lp64_qj_, ::vek::csr::build_lp64, t, code, kernel, __VA_ARGS__)
#define VEK_CSR_MV_SEQ(t, code, kernel, ...)                                                      \
  VEK_CSR_MV_SEQ_ONE(vek_spblas_qj_, ::vek::csr::build_ilp64, t, code, kernel, __VA_ARGS__)      \
  VEK_CSR_MV_SEQ_ONE(vek_spblas_lp64_qj_, ::vek::csr::build_lp64, t, code, kernel, __VA_ARGS__)
