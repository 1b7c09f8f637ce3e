// Triangular matrix-vector multiply and solve in packed and band storage: the shared frame of the
// kernels vek_blas_qj_{s,d}{tp,tb}{mv,sv}.
//
// Every routine takes (uplo, trans, diag, n, [k,] ap | a, [lda,] x, incx), all by address; only the
// first byte of a letter is read (uplo U upper, else lower; trans N as stored, else transposed;
// diag U unit, else non-unit), sizes and increments are 64-bit signed. n = 0 returns before
// anything else is read. incx = 1 selects the unit-stride code, every other increment the
// general-stride code; x(1) lies at the highest address used for a negative increment.
//
// Packed storage: the columns of the triangle one after another (upper rows 1..j, lower rows
// j..n). Band storage, k off-diagonals: upper A(i, j) in band row k+1+i-j of array column j, lower
// in band row 1+i-j. Column access and the strided vector come from the symmetric family
// (symv_common.hpp), whose indexing is the same.
//
// The tables below are the fixed orders of the packed routines' diagonal blocks and of the band
// routines' strided sums; the kernels walk them and the tests' models read them.
//
// Beside them, what every routine of the family shares: the entry (tpb::run) and the export tables
// (VEK_TPB_BAND, VEK_TPB_PACKED), the band geometry (band1, vec1), the column updates of the
// column forms (column_rows), the register row sums of the groups, the packed solves' block and
// the level-1 calls of the complex band entries.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level2/symv_common.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

extern "C" {
void vek_blas_qj_stpmv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const float* ap,
                       float* x, const int64_t* incx);
void vek_blas_qj_dtpmv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const double* ap,
                       double* x, const int64_t* incx);
void vek_blas_qj_stpsv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const float* ap,
                       float* x, const int64_t* incx);
void vek_blas_qj_dtpsv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const double* ap,
                       double* x, const int64_t* incx);
void vek_blas_qj_stbmv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const int64_t* k,
                       const float* a, const int64_t* lda, float* x, const int64_t* incx);
void vek_blas_qj_dtbmv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const int64_t* k,
                       const double* a, const int64_t* lda, double* x, const int64_t* incx);
void vek_blas_qj_stbsv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const int64_t* k,
                       const float* a, const int64_t* lda, float* x, const int64_t* incx);
void vek_blas_qj_dtbsv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const int64_t* k,
                       const double* a, const int64_t* lda, double* x, const int64_t* incx);
void vek_blas_qj_ctpmv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const vek_complex8* ap,
                       vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ztpmv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const vek_complex16* ap,
                       vek_complex16* x, const int64_t* incx);
void vek_blas_qj_ctpsv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const vek_complex8* ap,
                       vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ztpsv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const vek_complex16* ap,
                       vek_complex16* x, const int64_t* incx);
// The complex band routines that the entries choose between.
void vek_blas_qj_ctbmv_f(const char* uplo, const char* trans, const char* diag, const int64_t* n, const int64_t* k,
                         const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ztbmv_f(const char* uplo, const char* trans, const char* diag, const int64_t* n, const int64_t* k,
                         const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);
void vek_blas_qj_ctbsv_f(const char* uplo, const char* trans, const char* diag, const int64_t* n, const int64_t* k,
                         const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ztbsv_f(const char* uplo, const char* trans, const char* diag, const int64_t* n, const int64_t* k,
                         const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);
void vek_blas_qj_ctbsv_vial1(const char* uplo, const char* trans, const char* diag, const int64_t* n, const int64_t* k,
                             const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ztbsv_vial1(const char* uplo, const char* trans, const char* diag, const int64_t* n, const int64_t* k,
                             const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);
}

namespace vek::tpb {

// ---- the letters, read once at the entry ----

struct options {
  opt::uplo u;
  opt::trans t;
  opt::diag d;
};
template <opt::trans_rule Rule>
VEK_INLINE options decode(const char* uplo, const char* trans, const char* diag) {
  return {opt::decode_uplo(*uplo), opt::decode_trans<Rule>(*trans), opt::decode_diag(*diag)};
}

// Which code a call runs.
enum class stride : std::uint8_t { unit, general };
VEK_INLINE stride stride_of(i64 incx) { return incx == 1 ? stride::unit : stride::general; }

// Calls path(u, t, d, s) with the triangle, op, diagonal and stride of a call as
// std::integral_constant values, so that every combination is one instantiation of the family's
// template; a real family (Rule n_else_t) knows no conjugate transpose.
template <opt::trans_rule Rule, class Path>
VEK_INLINE void dispatch(const options& o, i64 incx, Path&& path) {
  auto by_stride = [&](auto u, auto t, auto d) VEK_INLINE_LAMBDA {
    if (incx == 1)
      path(u, t, d, std::integral_constant<stride, stride::unit>{});
    else
      path(u, t, d, std::integral_constant<stride, stride::general>{});
  };
  auto by_diag = [&](auto u, auto t) VEK_INLINE_LAMBDA {
    if (o.d == opt::diag::unit)
      by_stride(u, t, std::integral_constant<opt::diag, opt::diag::unit>{});
    else
      by_stride(u, t, std::integral_constant<opt::diag, opt::diag::non_unit>{});
  };
  auto by_trans = [&](auto u) VEK_INLINE_LAMBDA {
    if (o.t == opt::trans::n)
      by_diag(u, std::integral_constant<opt::trans, opt::trans::n>{});
    else if (Rule == opt::trans_rule::n_else_t || o.t == opt::trans::t)
      by_diag(u, std::integral_constant<opt::trans, opt::trans::t>{});
    else if constexpr (Rule != opt::trans_rule::n_else_t)
      by_diag(u, std::integral_constant<opt::trans, opt::trans::c>{});
  };
  if (o.u == opt::uplo::upper)
    by_trans(std::integral_constant<opt::uplo, opt::uplo::upper>{});
  else
    by_trans(std::integral_constant<opt::uplo, opt::uplo::lower>{});
}

// The entry of every routine of the family: n = 0 returns before anything else is read, then the
// letters are decoded once and path(u, t, d, s) runs on the constants of the call.
template <opt::trans_rule Rule, class Path>
VEK_INLINE void run(const char* uplo, const char* trans, const char* diag, const i64* n, const i64* incx, Path&& path) {
  if (*n == 0) return;
  dispatch<Rule>(decode<Rule>(uplo, trans, diag), *incx, path);
}

// ---- the diagonal blocks of the packed routines ----

// One term of a block formula: the element A(g_m, g_k) of the group's diagonal block (0-based
// within the group) times a vector value of the group, in the column form the one of column k, in
// the row form the one of row m. A diagonal term (m == k) is the vector value itself for a unit
// diagonal.
struct term {
  std::int8_t m, k;
};
// One value of a block: which of the four it is, and its terms in order. A multiply adds them
// left to right, (((t0 + t1) + t2) + t3); a solve subtracts them one by one from the value's
// start and divides last.
// The complex multiply adds a fifth term, the row sum s of the value (term {-1, -1}), and one
// value whose first four terms pair up as ((t0 + t1) + (t2 + t3)) before the rest (shape pairs).
enum class shape : std::uint8_t { chain, pairs };
struct block_row {
  std::int8_t target;
  std::int8_t count;
  term t[5];
  shape how = shape::chain;
};
constexpr term row_sum{-1, -1};
using block = std::array<block_row, 4>;

// The vector value a term takes: column k in the column form, row m in the row form.
enum class form : std::uint8_t { column, row };
VEK_INLINE constexpr form form_of(opt::trans t) { return t == opt::trans::n ? form::column : form::row; }
VEK_INLINE constexpr int value_of(term t, form f) { return f == form::column ? t.k : t.m; }

// Multiply, column form, upper: the rows in the order written.
constexpr block tpmv_col_upper_unit_stride{{
    {0, 4, {{0, 1}, {0, 2}, {0, 3}, {0, 0}}},
    {1, 3, {{1, 1}, {1, 2}, {1, 3}}},
    {2, 2, {{2, 2}, {2, 3}}},
    {3, 1, {{3, 3}}},
}};
constexpr block tpmv_col_upper_general{{
    {0, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
    {1, 3, {{1, 1}, {1, 2}, {1, 3}}},
    {2, 2, {{2, 2}, {2, 3}}},
    {3, 1, {{3, 3}}},
}};
// Multiply, column form, lower, both codes: rows g4 down to g1.
constexpr block tpmv_col_lower{{
    {3, 4, {{3, 0}, {3, 1}, {3, 2}, {3, 3}}},
    {2, 3, {{2, 0}, {2, 1}, {2, 2}}},
    {1, 2, {{1, 0}, {1, 1}}},
    {0, 1, {{0, 0}}},
}};
// Multiply, row form, upper: the start values of the four running values; the unit diagonal has
// its own order.
constexpr block tpmv_row_upper_unit_stride_non_unit{{
    {0, 1, {{0, 0}}},
    {1, 2, {{1, 1}, {0, 1}}},
    {2, 3, {{1, 2}, {2, 2}, {0, 2}}},
    {3, 4, {{1, 3}, {2, 3}, {3, 3}, {0, 3}}},
}};
constexpr block tpmv_row_upper_unit_stride_unit{{
    {0, 1, {{0, 0}}},
    {1, 2, {{1, 1}, {0, 1}}},
    {2, 3, {{2, 2}, {1, 2}, {0, 2}}},
    {3, 4, {{3, 3}, {1, 3}, {2, 3}, {0, 3}}},
}};
constexpr block tpmv_row_upper_general_non_unit{{
    {0, 1, {{0, 0}}},
    {1, 2, {{0, 1}, {1, 1}}},
    {2, 3, {{0, 2}, {1, 2}, {2, 2}}},
    {3, 4, {{0, 3}, {1, 3}, {2, 3}, {3, 3}}},
}};
constexpr block tpmv_row_upper_general_unit{{
    {0, 1, {{0, 0}}},
    {1, 2, {{1, 1}, {0, 1}}},
    {2, 3, {{2, 2}, {0, 2}, {1, 2}}},
    {3, 4, {{3, 3}, {0, 3}, {1, 3}, {2, 3}}},
}};
// Multiply, row form, lower, both codes and both diagonals.
constexpr block tpmv_row_lower{{
    {0, 4, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
    {1, 3, {{1, 1}, {2, 1}, {3, 1}}},
    {2, 2, {{2, 2}, {3, 2}}},
    {3, 1, {{3, 3}}},
}};

template <form F>
constexpr const block& tpmv_block(opt::uplo u, stride s, opt::diag d) {
  if constexpr (F == form::column) {
    if (u == opt::uplo::lower) return tpmv_col_lower;
    return s == stride::unit ? tpmv_col_upper_unit_stride : tpmv_col_upper_general;
  } else {
    if (u == opt::uplo::lower) return tpmv_row_lower;
    if (s == stride::unit)
      return d == opt::diag::unit ? tpmv_row_upper_unit_stride_unit : tpmv_row_upper_unit_stride_non_unit;
    return d == opt::diag::unit ? tpmv_row_upper_general_unit : tpmv_row_upper_general_non_unit;
  }
}

// Solve: the rows in solve order; each subtracts its terms (no diagonal term) from its start
// value, x(g) in the column form or the running value in the row form, and divides by its
// diagonal element last (non-unit).
constexpr block tpsv_col_upper_unit_stride{{
    {3, 0, {}},
    {2, 1, {{2, 3}}},
    {1, 2, {{1, 3}, {1, 2}}},
    {0, 3, {{0, 3}, {0, 2}, {0, 1}}},
}};
constexpr block tpsv_col_upper_general{{
    {3, 0, {}},
    {2, 1, {{2, 3}}},
    {1, 2, {{1, 2}, {1, 3}}},
    {0, 3, {{0, 2}, {0, 1}, {0, 3}}},
}};
constexpr block tpsv_row_upper{{
    {0, 0, {}},
    {1, 1, {{0, 1}}},
    {2, 2, {{0, 2}, {1, 2}}},
    {3, 3, {{0, 3}, {1, 3}, {2, 3}}},
}};
constexpr block tpsv_col_lower{{
    {0, 0, {}},
    {1, 1, {{1, 0}}},
    {2, 2, {{2, 1}, {2, 0}}},
    {3, 3, {{3, 2}, {3, 1}, {3, 0}}},
}};
constexpr block tpsv_row_lower{{
    {3, 0, {}},
    {2, 1, {{3, 2}}},
    {1, 2, {{3, 1}, {2, 1}}},
    {0, 3, {{3, 0}, {2, 0}, {1, 0}}},
}};

template <form F>
constexpr const block& tpsv_block(opt::uplo u, stride s) {
  if constexpr (F == form::column) {
    if (u == opt::uplo::lower) return tpsv_col_lower;
    return s == stride::unit ? tpsv_col_upper_unit_stride : tpsv_col_upper_general;
  } else {
    return u == opt::uplo::lower ? tpsv_row_lower : tpsv_row_upper;
  }
}

// Where the groups of four and the singles lie, and in which direction the work runs. Multiply:
// forward when the triangle and the form agree (upper column form, lower row form), groups from
// the start of the walk, singles after. Solve: forward when they disagree; the column form does
// its groups first, the row form its singles first. The singles are the n mod 4 indices at the
// low end for the solve's upper triangle and for the multiply's backward walks, at the high end
// otherwise.
struct schedule {
  bool forward;
  bool groups_first;
};
VEK_INLINE constexpr schedule tpmv_schedule(opt::uplo u, form f) {
  return {(u == opt::uplo::upper) == (f == form::column), true};
}
VEK_INLINE constexpr schedule tpsv_schedule(opt::uplo u, form f) {
  return {(u == opt::uplo::upper) != (f == form::column), f == form::column};
}

// ---- the complex packed multiply's own blocks ----

// Double complex, column form, lower, unit stride: the diagonal product of the last row comes
// before the first column's product (non-unit) or after it (unit). The general stride, and every
// other double-complex block, take the real routines' order (the double-complex row form, upper,
// lists its start values in another order of the same first two operands, which gives the same
// bits).
constexpr block ztpmv_col_lower_unit_stride_non_unit{{
    {3, 4, {{3, 1}, {3, 2}, {3, 3}, {3, 0}}},
    {2, 3, {{2, 0}, {2, 1}, {2, 2}}},
    {1, 2, {{1, 0}, {1, 1}}},
    {0, 1, {{0, 0}}},
}};
constexpr block ztpmv_col_lower_unit_stride_unit{{
    {3, 4, {{3, 1}, {3, 2}, {3, 0}, {3, 3}}},
    {2, 3, {{2, 0}, {2, 1}, {2, 2}}},
    {1, 2, {{1, 0}, {1, 1}}},
    {0, 1, {{0, 0}}},
}};
// Single complex, row form, upper, unit stride: the results from the row sums s1..s4 (taken from
// zero over the rows above the group); the fourth value differs between the transpose and the
// conjugate transpose.
constexpr block ctpmv_row_upper_unit_stride_t_non_unit{{
    {0, 2, {row_sum, {0, 0}}},
    {1, 3, {{1, 1}, row_sum, {0, 1}}},
    {2, 4, {{1, 2}, {2, 2}, row_sum, {0, 2}}},
    {3, 5, {{0, 3}, {2, 3}, {1, 3}, {3, 3}, row_sum}, shape::pairs},
}};
constexpr block ctpmv_row_upper_unit_stride_c_non_unit{{
    {0, 2, {row_sum, {0, 0}}},
    {1, 3, {{1, 1}, row_sum, {0, 1}}},
    {2, 4, {{1, 2}, {2, 2}, row_sum, {0, 2}}},
    {3, 5, {{1, 3}, {2, 3}, {3, 3}, {0, 3}, row_sum}},
}};
constexpr block ctpmv_row_upper_unit_stride_unit{{
    {0, 2, {row_sum, {0, 0}}},
    {1, 3, {row_sum, {1, 1}, {0, 1}}},
    {2, 4, {{1, 2}, {2, 2}, row_sum, {0, 2}}},
    {3, 5, {{3, 3}, {1, 3}, {2, 3}, {0, 3}, row_sum}},
}};

// ---- band access, 1-based ----

// Column j of a band triangle seen from row 1: col(j)[i] is A(i, j) for i inside the band;
// lo(j)..hi(j) are the rows of the band part of column j (without the diagonal).
template <class T>
struct band1 {
  const T* a;
  i64 lda, k, n;
  bool upper;
  VEK_INLINE const T* col(i64 j) const { return upper ? a + (j - 1) * lda + (k - j) : a + (j - 1) * lda - j; }
  VEK_INLINE T at(i64 i, i64 j) const { return vek::load(col(j), i); }
  VEK_INLINE i64 lo(i64 j) const { return upper ? (j - k > 1 ? j - k : 1) : j + 1; }
  VEK_INLINE i64 hi(i64 j) const { return upper ? j - 1 : (j + k < n ? j + k : n); }
};

// A vector 1-based: x(i) at element (i-1)*inc from x(1).
template <class T, bool Unit>
struct vec1 {
  symv::vec<T, Unit> v;
  VEK_INLINE T operator()(i64 i) const { return v(i - 1); }
  VEK_INLINE void put(i64 i, T t) const { v.put(i - 1, t); }
  VEK_INLINE T* at(i64 i) const { return v.at(i - 1); }
  // The lowest address of x(p..q), p <= q.
  VEK_INLINE T* lowest(i64 p, i64 q) const { return v.inc() > 0 ? at(p) : at(q); }
};
template <bool Unit, class T>
VEK_INLINE vec1<T, Unit> walk1(T* x, i64 n, i64 inc) {
  return {symv::walk<Unit>(x, n, inc)};
}

// The level-1 kernels of the complex band paths, by type (the dispatchers, which choose the
// processor variant).
template <class C>
struct level1;
template <>
struct level1<vek_complex8> {
  static constexpr auto axpy = vek_blas_qj_xcaxpy_a;
  static constexpr auto dotu = vek_blas_qj_cdotu;
  static constexpr auto dotc = vek_blas_qj_xcdotc;
};
template <>
struct level1<vek_complex16> {
  static constexpr auto axpy = vek_blas_qj_xzaxpy_a;
  static constexpr auto dotu = vek_blas_qj_zdotu;
  static constexpr auto dotc = vek_blas_qj_zdotc;
};

// ---- the complex band entries: which calls the full routine takes ----

// A rule sends a call to the full routine when every condition it sets holds (n below, n above,
// k above, upper triangle, no transpose); the rules of an entry are tried in order, and a call no
// rule takes runs the level-1 path.
struct full_rule {
  i64 n_below = 0;   // n < n_below (0: not tested)
  i64 n_above = -1;  // n > n_above (-1: not tested)
  i64 k_above = -1;  // k > k_above (-1: not tested)
  bool upper_only = false;
  bool no_trans_only = false;
};
VEK_INLINE constexpr bool takes(const full_rule& r, i64 n, i64 k, bool upper, bool no_trans) {
  return (r.n_below == 0 || n < r.n_below) && (r.n_above < 0 || n > r.n_above) && (r.k_above < 0 || k > r.k_above) &&
      (!r.upper_only || upper) && (!r.no_trans_only || no_trans);
}
template <std::size_t N>
VEK_INLINE constexpr bool to_full(const std::array<full_rule, N>& rules, i64 n, i64 k, bool upper, bool no_trans) {
  for (const full_rule& r : rules)
    if (takes(r, n, k, upper, no_trans)) return true;
  return false;
}
constexpr full_rule small_problem{64, -1, -1, false, false};
constexpr full_rule wide_band{0, 1000, 500, false, false};
constexpr std::array<full_rule, 3> ctbmv_routes{{small_problem, {256, -1, -1, true, true}, wide_band}};
constexpr std::array<full_rule, 3> ctbsv_routes{{small_problem, {256, -1, -1, false, true}, wide_band}};
constexpr std::array<full_rule, 1> ztbmv_routes{{small_problem}};
constexpr std::array<full_rule, 2> ztbsv_routes{{small_problem, wide_band}};

// ---- the real packed row-form sums of a group ----

// The rows [lo, hi) of the N columns c[0..N-1] (four of a packed group, one of a band column)
// against x (contiguous), added to (Subtract: subtracted from) the running values v, ascending. When x is element-aligned and
// the run is long enough, a lead-in of rows one at a time brings x(lo + p) to a 16-byte boundary;
// then each value keeps one partial sum per lane (the value itself in the first lane, zero in the
// others) over whole registers of rows, combined as lane 1 + lane 2 (double) or
// (lane 1 + lane 3) + (lane 2 + lane 4) (single), and the rows left are taken one at a time.
template <class R>
struct lane_plan {
  i64 lead, body;  // rows one at a time before the registers, rows in registers
};
template <class R>
VEK_INLINE lane_plan<R> lanes_for(const R* x_lo, i64 rows) {
  constexpr i64 L = sse::lanes<R>;
  const auto u = reinterpret_cast<std::uintptr_t>(x_lo);
  if (u % sizeof(R) != 0) return {rows, 0};
  const i64 lead = static_cast<i64>(((16 - u % 16) % 16) / sizeof(R));
  if (rows < lead + 2 * L) return {rows, 0};
  return {lead, (rows - lead) / L * L};
}
template <class R>
VEK_INLINE R lane_total(sse::reg<R> v) {
  alignas(16) R l[sse::lanes<R>];
  sse::store(l, v);
  if constexpr (sse::lanes<R> == 2)
    return l[0] + l[1];
  else
    return (l[0] + l[2]) + (l[1] + l[3]);
}
template <class R, bool Subtract, int N = 4>
VEK_INLINE void group_rows(R (&v)[N], const R* const (&c)[N], const R* x, i64 lo, i64 hi) {
  auto step = [](R t, R p) VEK_INLINE_LAMBDA { return Subtract ? t - p : t + p; };
  const lane_plan<R> plan = lanes_for(x + lo, hi - lo);
  i64 i = lo;
  for (; i < lo + plan.lead; ++i) {
    const R xi = vek::load(x, i);
    for (int q = 0; q < N; ++q) v[q] = step(v[q], vek::load(c[q], i) * xi);
  }
  if (plan.body > 0) {
    constexpr i64 L = sse::lanes<R>;
    sse::reg<R> acc[N];
    for (int q = 0; q < N; ++q) acc[q] = sse::set_low(v[q]);
    const i64 end = i + plan.body;
    for (; i < end; i += L) {
      const sse::reg<R> xv = sse::load(x + i);
      for (int q = 0; q < N; ++q) {
        const sse::reg<R> p = sse::mul(sse::loadu(c[q] + i), xv);
        acc[q] = Subtract ? sse::sub(acc[q], p) : sse::add(acc[q], p);
      }
    }
    for (int q = 0; q < N; ++q) v[q] = lane_total<R>(acc[q]);
  }
  for (; i < hi; ++i) {
    const R xi = vek::load(x, i);
    for (int q = 0; q < N; ++q) v[q] = step(v[q], vek::load(c[q], i) * xi);
  }
}

// ---- complex products in registers ----

// Two single-complex or one double-complex value per register. a*y for every pair is
// addsub(a*(yr, yr), swap(a)*(yi, yi)) = (ar*yr - ai*yi, ai*yr + ar*yi): the products and the
// rounded difference and sum of the scalar product, so a loop on registers keeps every bit.
template <class C>
using creg = sse::reg<part_t<C>>;
template <class C>
constexpr i64 per_reg = 16 / static_cast<i64>(sizeof(C));
template <class C>
VEK_INLINE creg<C> cload(const C* p) {
  return sse::loadu(reinterpret_cast<const part_t<C>*>(static_cast<const void*>(p)));
}
template <class C>
VEK_INLINE void cstore(C* p, creg<C> v) {
  sse::storeu(reinterpret_cast<part_t<C>*>(static_cast<void*>(p)), v);
}
template <class V>
VEK_INLINE V cmul_split(V a, V yr, V yi) {
  return sse::addsub(sse::mul(a, yr), sse::mul(sse::swap_parts(a), yi));
}
template <class V>
VEK_INLINE V cmul_reg(V a, V y) {
  return cmul_split(a, sse::dup_re(y), sse::dup_im(y));
}

// x[q] := x[q] + a[q]*t (Subtract: - a[q]*t) for q in [0, count), x contiguous: registers over the
// elements, the same bits as one at a time.
template <bool Subtract, class C>
VEK_INLINE void crow_update(C* x, const C* a, C t, i64 count) {
  const creg<C> tr = sse::splat(t.re), ti = sse::splat(t.im);
  i64 q = 0;
  for (; q + per_reg<C> <= count; q += per_reg<C>) {
    const creg<C> p = cmul_split(cload(a + q), tr, ti);
    cstore(x + q, Subtract ? sse::sub(cload(x + q), p) : sse::add(cload(x + q), p));
  }
  for (; q < count; ++q) {
    const C p = vek::mul(vek::load(a, q), t);
    vek::store(x, q, Subtract ? vek::sub(vek::load(x, q), p) : vek::add(vek::load(x, q), p));
  }
}

// The single-complex row-form sums on the unit stride: the rows [lo, hi) of the N columns c[0..N-1]
// (four of a packed group, one of a band column) against x, added to (Subtract: subtracted from) v[0..3] in ascending order,
// conjugating A when Conj. When x is element-aligned and the run holds at least four rows past
// the lead-in, a lead-in of at most one row brings x(lo + p) to a 16-byte boundary; each value then
// keeps two partial values, itself over the first row of every register and zero over the
// second, added first + second after the registers; the rows left go one at a time.
template <bool Subtract, bool Conj, int N = 4>
VEK_INLINE void cgroup_rows(vek_complex8 (&v)[N], const vek_complex8* const (&c)[N], const vek_complex8* x, i64 lo,
                            i64 hi) {
  using C = vek_complex8;
  auto one = [&](i64 i) VEK_INLINE_LAMBDA {
    const C xi = vek::load(x, i);
    for (int q = 0; q < N; ++q) {
      const C a = vek::load(c[q], i);
      const C p = Conj ? vek::mul_conj(a, xi) : vek::mul(a, xi);
      v[q] = Subtract ? vek::sub(v[q], p) : vek::add(v[q], p);
    }
  };
  const auto u = reinterpret_cast<std::uintptr_t>(x + lo);
  const i64 rows = hi - lo, lead = u % 16 == 0 ? 0 : 1;
  i64 i = lo;
  if (u % sizeof(C) == 0 && rows >= lead + 4) {
    for (; i < lo + lead; ++i) one(i);
    sse::f4 acc[N];
    for (int q = 0; q < N; ++q) acc[q] = sse::load_pair(&v[q]);
    const i64 end = i + (hi - i) / 2 * 2;
    for (; i < end; i += 2) {
      const sse::f4 xv = sse::load(reinterpret_cast<const float*>(static_cast<const void*>(x + i)));
      const sse::f4 xr = sse::dup_re(xv), xm = sse::dup_im(xv);
      for (int q = 0; q < N; ++q) {
        sse::f4 a = cload(c[q] + i);
        if constexpr (Conj) a = sse::conj(a);
        const sse::f4 p = cmul_split(a, xr, xm);
        acc[q] = Subtract ? sse::sub(acc[q], p) : sse::add(acc[q], p);
      }
    }
    for (int q = 0; q < N; ++q) {
      alignas(16) C two[2];
      sse::store(reinterpret_cast<float*>(static_cast<void*>(two)), acc[q]);
      v[q] = vek::add(two[0], two[1]);
    }
  }
  for (; i < hi; ++i) one(i);
}

// ---- the strided sums of the real band routines ----

// A general-stride row-form sum takes its band rows in blocks of eight into eight running sums,
// sum 1 holding the start value and row q of a block going to sum q; after the blocks (only when
// there was one) the sums are combined; the rows left over (fewer than eight) then go to the total
// one at a time, towards or away from the diagonal.
enum class combine : std::uint8_t {
  chain,  // ((((((s1 + s2) + s3) + s4) + s5) + s6) + s7) + s8
  lanes,  // four two-lane sums P = (s1, s2), Q, R, S: (P + Q) + (R + S) by lane, then lane 1 + lane 2
};
enum class leftover : std::uint8_t { same_way, reversed };
struct strided_plan {
  combine how;
  leftover rest;
};
// The multiply walks its rows outward from the diagonal, the solve inward from the farthest row.
// Single precision combines eight scalars and takes its leftover rows back the other way; double
// precision combines its four two-lane sums and continues in the direction of the walk.
template <class R>
constexpr strided_plan strided_plan_of = sizeof(R) == 4 ? strided_plan{combine::chain, leftover::reversed}
                                                        : strided_plan{combine::lanes, leftover::same_way};

template <class R>
VEK_INLINE constexpr R combine_sums(const R (&s)[8], combine how) {
  if (how == combine::chain) {
    R t = s[0];
    for (int q = 1; q < 8; ++q) t = t + s[q];
    return t;
  }
  const R l1 = (s[0] + s[2]) + (s[4] + s[6]);
  const R l2 = (s[1] + s[3]) + (s[5] + s[7]);
  return l1 + l2;
}

// The solve's lower pairs in single precision take their shared rows two at a time into a second
// pair of accumulators (the rows' second of each two), added in after the last two.
template <class R>
constexpr bool tbsv_pair_second_sums = sizeof(R) == 4;

}  // namespace vek::tpb

namespace vek::tpb {

// The packed routines' walk over their groups of four and singles: groups at g, g+4, ... (forward)
// or from the top down (backward), the singles the same way, in the order the schedule names.
template <class Group, class Single>
VEK_INLINE void walk_groups(i64 n, bool singles_low, schedule s, Group group, Single single) {
  const i64 r = n % 4, q4 = n - r;
  const i64 g0 = singles_low ? r : 0, s0 = singles_low ? 0 : q4;
  auto groups = [&] {
    if (s.forward)
      for (i64 g = g0; g < g0 + q4; g += 4) group(g);
    else
      for (i64 g = g0 + q4 - 4; g >= g0; g -= 4) group(g);
  };
  auto singles = [&] {
    if (s.forward)
      for (i64 j = s0; j < s0 + r; ++j) single(j);
    else
      for (i64 j = s0 + r - 1; j >= s0; --j) single(j);
  };
  if (s.groups_first) {
    groups();
    singles();
  } else {
    singles();
    groups();
  }
}

// A general-stride row-form sum of the band routines: start value s, c products prod(q) in walk
// order (q = 0 the first row walked), added (multiply) or subtracted (solve) by the table of the
// precision.
template <class R, bool Subtract, class Prod>
VEK_INLINE R strided_sum(R s, i64 c, Prod prod) {
  constexpr strided_plan how = strided_plan_of<R>;
  auto step = [](R t, R p) VEK_INLINE_LAMBDA { return Subtract ? t - p : t + p; };
  const i64 blocks = c / 8;
  if (blocks > 0) {
    R sums[8] = {s, R(0), R(0), R(0), R(0), R(0), R(0), R(0)};
    for (i64 b = 0; b < blocks; ++b)
      for (int q = 0; q < 8; ++q) sums[q] = step(sums[q], prod(8 * b + q));
    s = combine_sums(sums, how.how);
  }
  if (how.rest == leftover::same_way) {
    for (i64 q = 8 * blocks; q < c; ++q) s = step(s, prod(q));
  } else {
    for (i64 q = c - 1; q >= 8 * blocks; --q) s = step(s, prod(q));
  }
  return s;
}

}  // namespace vek::tpb

namespace vek::tpb {

// ---- the column updates of the column forms ----

// x(i) := x(i) + c[i]*y (Subtract: x(i) - c[i]*y) for i in [lo, hi), x from element 0 (c at the
// same index). Real types on the unit stride run on registers where x is element-aligned, complex
// ones on the unit stride on registers (two single-complex or one double-complex value each): the
// product and the one sum or difference of every element, the same bits as one at a time.
template <bool Subtract, class T, bool Unit>
VEK_INLINE void column_rows(const symv::vec<T, Unit>& x, const T* c, T y, i64 lo, i64 hi) {
  i64 i = lo;
  if constexpr (std::is_floating_point_v<T>) {
    if constexpr (Unit) {
      constexpr int L = sse::lanes<T>;
      if (reinterpret_cast<std::uintptr_t>(x.p) % sizeof(T) == 0) {
        const sse::reg<T> v = sse::splat(y);
        for (; i + L <= hi; i += L) {
          const sse::reg<T> p = sse::mul(sse::loadu(c + i), v);
          sse::storeu(x.p + i, Subtract ? sse::sub(sse::loadu(x.p + i), p) : sse::add(sse::loadu(x.p + i), p));
        }
      }
    }
    for (; i < hi; ++i) x.put(i, Subtract ? x(i) - vek::load(c, i) * y : x(i) + vek::load(c, i) * y);
  } else if constexpr (Unit) {
    if (hi > lo) crow_update<Subtract>(x.p + lo, c + lo, y, hi - lo);
  } else {
    for (; i < hi; ++i) {
      const T p = vek::mul(vek::load(c, i), y);
      x.put(i, Subtract ? vek::sub(x(i), p) : vek::add(x(i), p));
    }
  }
}

// ---- the complex routines' op(A) ----

template <class C>
constexpr bool single_complex = sizeof(C) == 8;

// Whether a complex routine conjugates the elements of A it reads: the conjugate transpose only.
enum class conjugate : std::uint8_t { no, yes };
VEK_INLINE constexpr conjugate conjugate_of(opt::trans t) {
  return t == opt::trans::c ? conjugate::yes : conjugate::no;
}

// The four columns g..g+3 of a packed group, from row 0.
template <class T>
struct group_cols {
  const T* c[4];
  VEK_INLINE group_cols(const symv::packed_cols<const T>& A, i64 g)
      : c{A.col(g), A.col(g + 1), A.col(g + 2), A.col(g + 3)} {}
};

// The double-complex row sums on the unit stride, one value per register: v[c] := v[c] +
// op(A(i, c))*x(i) (Subtract: -) for the N columns col[0..N-1] (four of a packed group, one or
// two of a band column pair) over the rows i from first, count rows, step +1 or -1, one product at
// a time in the order walked (the same bits as the scalar sums).
template <bool Subtract, bool Conj, int N>
VEK_INLINE void zgroup_rows(vek_complex16 (&v)[N], const vek_complex16* const (&col)[N], const vek_complex16* x,
                            i64 first, i64 count, i64 step) {
  using C = vek_complex16;
  creg<C> acc[N];
  for (int c = 0; c < N; ++c) acc[c] = cload(&v[c]);
  for (i64 r = 0, i = first; r < count; ++r, i += step) {
    const creg<C> xi = cload(x + i), xr = sse::dup_re(xi), xm = sse::dup_im(xi);
    for (int c = 0; c < N; ++c) {
      creg<C> a = cload(col[c] + i);
      if constexpr (Conj) a = sse::conj(a);
      const creg<C> p = cmul_split(a, xr, xm);
      acc[c] = Subtract ? sse::sub(acc[c], p) : sse::add(acc[c], p);
    }
  }
  for (int c = 0; c < N; ++c) cstore(&v[c], acc[c]);
}

// The double-complex band transpose's four partial sums on the unit stride: the rows [0, rows) of
// col against x, row 4g+r into s_r (s_0 starting at t, the others at zero) while whole groups of
// four remain, t := ((s_0 + s_1) + s_2) + s_3 (only when there was a group), the rows left then one
// at a time; added (Subtract: subtracted) one product at a time, one value per register.
template <bool Subtract, bool Conj>
VEK_INLINE vek_complex16 zfour_rows(vek_complex16 t, const vek_complex16* col, const vek_complex16* x, i64 rows) {
  using C = vek_complex16;
  i64 i = 0;
  if (rows >= 4) {
    creg<C> s[4] = {cload(&t), sse::zero<double>(), sse::zero<double>(), sse::zero<double>()};
    for (; i + 4 <= rows; i += 4)
      for (int r = 0; r < 4; ++r) {
        const creg<C> xi = cload(x + i + r);
        creg<C> a = cload(col + i + r);
        if constexpr (Conj) a = sse::conj(a);
        const creg<C> p = cmul_split(a, sse::dup_re(xi), sse::dup_im(xi));
        s[r] = Subtract ? sse::sub(s[r], p) : sse::add(s[r], p);
      }
    cstore(&t, sse::add(sse::add(sse::add(s[0], s[1]), s[2]), s[3]));
  }
  C v[1] = {t};
  const C* const c[1] = {col};
  zgroup_rows<Subtract, Conj>(v, c, x, i, rows - i, 1);
  return v[0];
}

// The single-complex row sums of a packed solve group outside the unit-stride upper case, and of
// the band solve's column pairs: v[c] := v[c] - op(A(i, c))*x(i) for the N columns col[0..N-1]
// (N even: four of a packed group, two of a band pair) over count rows i from first, step +1 or
// -1, one product at a time in the order walked. Two columns per register (c, c+1), x(i) in both
// halves: each half rounds as the scalar product and difference (cmul_split), so every bit is the
// scalar sums'. x is read through its walk (any increment), A and x by eight-byte loads.
template <bool Conj, int N, class X>
VEK_INLINE void cgroup_rows_walked(vek_complex8 (&v)[N], const vek_complex8* const (&col)[N], const X& x, i64 first,
                                   i64 count, i64 step) {
  static_assert(N % 2 == 0, "two columns per register");
  constexpr int H = N / 2;
  sse::f4 acc[H];
  for (int h = 0; h < H; ++h) acc[h] = sse::load_high_half(sse::load_pair(&v[2 * h]), &v[2 * h + 1]);
  for (i64 r = 0, i = first; r < count; ++r, i += step) {
    // x(i) in both halves: an eight-byte load at any byte address, then its copy above it.
    const sse::f4 x1 = sse::load_pair(x.at(i)), xx = sse::movelh(x1, x1);
    const sse::f4 xr = sse::dup_re(xx), xm = sse::dup_im(xx);
    for (int h = 0; h < H; ++h) {
      sse::f4 a = sse::load_high_half(sse::load_pair(col[2 * h] + i), col[2 * h + 1] + i);
      if constexpr (Conj) a = sse::conj(a);
      acc[h] = sse::sub(acc[h], cmul_split(a, xr, xm));
    }
  }
  for (int h = 0; h < H; ++h) {
    sse::store_pair(&v[2 * h], acc[h]);
    sse::store_high_pair(&v[2 * h + 1], acc[h]);
  }
}

// The general-stride transposed multiply of a band column: t + (p(i) + p(i')) for the pairs of
// rows (i, i' = i + step) from first, two rows per step, then t + p(r) for the last row when rows
// is odd; p(i) = op(A(i))*x(i), col indexed by the row, x read through its walk. Single complex:
// the pair's two products in one register (eight-byte loads), the first plus the second in its low
// half; double complex: one product per register. Every product, pair sum and sum rounds as the
// scalar one.
template <bool Conj, class C, class X>
VEK_INLINE C pair_rows(C t, const C* col, const X& x, i64 first, i64 rows, i64 step) {
  auto op = [](creg<C> a) VEK_INLINE_LAMBDA { return Conj ? sse::conj(a) : a; };
  i64 i = first;
  if constexpr (sizeof(C) == 8) {
    sse::f4 acc = sse::load_pair(&t);
    for (i64 q = 0; q < rows / 2; ++q, i += 2 * step) {
      const sse::f4 a = op(sse::load_high_half(sse::load_pair(col + i), col + i + step));
      const sse::f4 xx = sse::load_high_half(sse::load_pair(x.at(i)), x.at(i + step));
      const sse::f4 p = cmul_split(a, sse::dup_re(xx), sse::dup_im(xx));
      acc = sse::add(acc, sse::add(p, sse::movehl(p, p)));
    }
    if (rows % 2 == 1) {
      const sse::f4 xx = sse::load_pair(x.at(i));
      acc = sse::add(acc, cmul_split(op(sse::load_pair(col + i)), sse::dup_re(xx), sse::dup_im(xx)));
    }
    sse::store_pair(&t, acc);
  } else {
    creg<C> acc = cload(&t);
    auto prod = [&](i64 r) VEK_INLINE_LAMBDA {
      const creg<C> xr = cload(x.at(r));
      return cmul_split(op(cload(col + r)), sse::dup_re(xr), sse::dup_im(xr));
    };
    for (i64 q = 0; q < rows / 2; ++q, i += 2 * step) acc = sse::add(acc, sse::add(prod(i), prod(i + step)));
    if (rows % 2 == 1) acc = sse::add(acc, prod(i));
    cstore(&t, acc);
  }
  return t;
}

// The double-precision lower row-form sums of a packed solve group g..g+3 (rows from 0): rows
// n-1, n-3, ... down to g+4 subtracted from v, rows n-2, n-4, ... from w = +0, two rows at a time;
// v + w once a pair was taken; an odd last row g+4 then from v. One register per column holds
// (w, v): rows i-1 and i of the column are one 16-byte load, multiplied by (x(i-1), x(i)), so each
// lane takes its own running value's products in the scalar order and no lane is shuffled.
template <class X>
VEK_INLINE void dlower_group_rows(double (&v)[4], const double* const (&col)[4], const X& x, i64 g, i64 n) {
  using sse::d2;
  d2 acc[4];
  for (int c = 0; c < 4; ++c) acc[c] = sse::set_lanes(0.0, v[c]);
  i64 i = n - 1;
  for (; i - 1 >= g + 4; i -= 2) {
    d2 xx;
    if constexpr (X::inc_is_unit)
      xx = sse::loadu(x.at(i - 1));
    else
      xx = sse::set_lanes(x(i - 1), x(i));
    for (int c = 0; c < 4; ++c) acc[c] = sse::sub(acc[c], sse::mul(sse::loadu(col[c] + (i - 1)), xx));
  }
  if (i < n - 1) {
    for (int c = 0; c < 4; ++c) {
      alignas(16) double wv[2];
      sse::store(wv, acc[c]);
      v[c] = wv[1] + wv[0];
    }
  }
  if (i == g + 4) {
    const double xi = x(i);
    for (int c = 0; c < 4; ++c) v[c] = v[c] - vek::load(col[c], i) * xi;
  }
}

// ---- the diagonal block of a packed solve ----

// Every value of the block from its start, minus its terms prod(row, column, value) one at a time,
// then divide(value, index); each stored in v and in x at once, so that a later row of the block
// uses it.
template <form F, class T, class X, class Prod, class Divide>
VEK_INLINE void solve_block(const block& B, i64 g, T (&v)[4], const X& x, Prod prod, Divide divide) {
  for (const block_row& r : B) {
    T s = v[r.target];
    for (int q = 0; q < r.count; ++q) {
      const term e = r.t[q];
      s = vek::sub(s, prod(g + e.m, g + e.k, v[value_of(e, F)]));
    }
    s = divide(s, g + r.target);
    v[r.target] = s;
    x.put(g + r.target, s);
  }
}

// ---- the level-1 calls of the complex band entries ----

// The increment 1 of the band part, and the one of x a level-1 call takes (1 on the unit stride).
inline constexpr i64 unit_inc = 1;
template <bool Unit>
VEK_INLINE const i64* x_inc(const i64* incx) {
  return Unit ? &unit_inc : incx;
}

// The band part of column j as the first vector of a level-1 call (increment 1) and where the
// matching rows of x start (their lowest address, so that a negative increment walks them).
template <class C>
struct band_part {
  i64 len;
  const C* part;
  C* xs;
};
template <class C, bool Unit>
VEK_INLINE band_part<C> part_of(const band1<C>& A, const vec1<C, Unit>& x, i64 j) {
  const i64 lo = A.lo(j), hi = A.hi(j);
  return {hi - lo + 1, A.col(j) + lo, x.lowest(lo, hi < lo ? lo : hi)};
}
// The dot product of the transposed forms: dotc for the conjugate transpose, dotu otherwise.
template <opt::trans Tr, class C>
VEK_INLINE C part_dot(const band_part<C>& b, const i64* inc) {
  C dot;
  if constexpr (Tr == opt::trans::c)
    level1<C>::dotc(&dot, &b.len, b.part, &unit_inc, b.xs, inc);
  else
    level1<C>::dotu(&dot, &b.len, b.part, &unit_inc, b.xs, inc);
  return dot;
}

}  // namespace vek::tpb

namespace vek::tpb::names {
// The names every unit of the family uses.
using vek::i64;
using vek::opt::diag;
using vek::opt::trans;
using vek::opt::uplo;
using vek::tpb::form;
using vek::tpb::single_complex;
using vek::tpb::stride;
using conj = vek::tpb::conjugate;
namespace sse = vek::sse;
namespace tpb = vek::tpb;
}  // namespace vek::tpb::names

// ---- the export tables ----

// One exported band routine (uplo, trans, diag, n, k, a, lda, x, incx) of element type T, running
// the call given after it; a negative band width returns before anything is read or written.
#define VEK_TPB_BAND(name, T, ...)                                                                               \
  VEK_API void name(const char* uplo, const char* trans, const char* diag, const vek::i64* n, const vek::i64* k, \
                    const T* a, const vek::i64* lda, T* x, const vek::i64* incx) {                               \
    if (*k < 0) return;                                                                                          \
    __VA_ARGS__(uplo, trans, diag, n, k, a, lda, x, incx);                                                       \
  }
// One exported packed routine (uplo, trans, diag, n, ap, x, incx).
#define VEK_TPB_PACKED(name, T, ...)                                                                             \
  VEK_API void name(const char* uplo, const char* trans, const char* diag, const vek::i64* n, const T* ap, T* x, \
                    const vek::i64* incx) {                                                                      \
    __VA_ARGS__(uplo, trans, diag, n, ap, x, incx);                                                              \
  }
