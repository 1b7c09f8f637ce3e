// Complex band triangular solve op(A)*x = b in place: the full routines vek_blas_qj_ctbsv_f and
// vek_blas_qj_ztbsv_f (one template over the type), the level-1 solves vek_blas_qj_ctbsv_vial1 and
// vek_blas_qj_ztbsv_vial1, and the entries vek_blas_qj_ctbsv and vek_blas_qj_ztbsv, which choose
// between the two by their tables (ctbsv_routes, ztbsv_routes in tri_packed_band.hpp). Indices are
// 1-based; y(j) is the solution element j.
//
// Products as in the complex multiply, each subtracted at once; the conjugate transpose conjugates
// every element of A it reads, the divisor included. The quotient (trsv_quotient.hpp): single
// complex in double precision, double complex in the 80-bit format, each part rounded once, no
// test of the divisor (a zero one gives (NaN, NaN)). No value is tested.
// Full routines, the letters as the core classifies them: on every call with n != 0
// vek_serv_lsame(trans, "T") and then vek_serv_lsame(diag, "N"), and on the transposed band paths
// (k != 0, trans neither N nor n) vek_serv_lsame(uplo, "U"); N or n as trans, and uplo on the
// other paths, are read directly. Each answer names what the letter itself names (T or t the
// transpose, every other byte but N the conjugate transpose; N or n a stored diagonal, U or u a
// unit one and every other byte a stored one; U or u upper):
//   k = 0: a unit diagonal returns; otherwise x(i) := x(i)/d(i), conjugated for the conjugate
//     transpose;
//   no transpose: column by column (upper descending, lower ascending): x(j) := x(j)/A(j,j), then
//     every band row of the column x(i) -= A(i,j)*y(j); the unit-stride pairs give every element
//     the same sequence, so one code serves both strides;
//   transposed, general stride: t := x(j), the band rows from the farthest inward one at a time,
//     then the division; single complex takes the columns in pairs (upper (j, j+1) upward, lower
//     (j, j-1) downward, the column left when n is odd alone), both values in one register over
//     the rows they share (tri_packed_band.hpp: cgroup_rows_walked): the row only column j reaches
//     first, then the shared rows, the division of y(j), then the second column's last row with
//     the new y(j); each value keeps its own order, so the bits are those of one column at a time;
//   transposed, incx = 1: the first min(n, k) columns of the walk alone (upper ascending rows 1..;
//     lower descending columns with ascending rows), then pairs of full columns (j, j+1) upward
//     (upper: shared rows ascending into both, then column j's first row last) or (j, j-1)
//     downward (lower: column j's last row first, then the shared rows descending into both), the
//     second value then subtracting the first's new y; the column left when n - min(n, k) is odd
//     alone. Single complex: the ascending runs (a column alone, the shared rows of an upper pair)
//     in two partial values after a lead-in aligning x (tri_packed_band.hpp: cgroup_rows).
//     A column alone in the double-complex transpose takes its rows into four partial sums
//     (s0 = x(j), row 4g+r into s_r), t := ((s0 + s1) + s2) + s3, the rows left then one by one.
// On the unit stride the no-transpose column updates of the full routines run on registers (two
// single-complex or one double-complex value each), which changes no bit; so do the transposed
// sums outside the single-complex two-partial runs: the lower pairs' shared rows (both values in
// one register for single complex, one register each for double complex), the double-complex
// upper pairs' shared rows, its four partial sums and its conjugate-transpose columns alone, one
// product and one difference at a time in the order above.
// Level-1 solves: column by column; no transpose: y(j) := x(j)/A(j,j), then
//   vek_blas_qj_x?axpy_a with alpha = -y(j) over the band part; transposed: t := x(j) minus
//   vek_blas_qj_?dotu / ?dotc of the band part (first vector, increment 1) and the solved part of
//   x, then the division.
//
// Elements may lie at any byte address. Memory touched: the band of the triangle (without the
// diagonal for a unit diagonal) and the n elements of x.
#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level2/tri_packed_band.hpp"
#include "blas/kernel/qj/level2/trsv_quotient.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/serv.h"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using namespace vek::tpb::names;

template <trans Tr, class C>
VEK_INLINE C op_of(C a) {
  return Tr == trans::c ? vek::conj(a) : a;
}

template <class C, uplo U, trans Tr, diag D, stride S>
void tbsv_full(i64 n, i64 k, const C* a, i64 lda, C* xp, i64 incx) {
  constexpr bool unit_stride = S == stride::unit;
  constexpr bool non_unit = D == diag::non_unit;
  constexpr bool upper = U == uplo::upper;
  const tpb::band1<C> A{a, lda, k, n, upper};
  const auto x = tpb::walk1<unit_stride>(xp, n, incx);
  auto p = [&](i64 i, i64 j, C v) VEK_INLINE_LAMBDA { return vek::mul(op_of<Tr>(A.at(i, j)), v); };
  auto q = [&](C t, i64 j) VEK_INLINE_LAMBDA { return non_unit ? vek::quotient(t, op_of<Tr>(A.at(j, j))) : t; };

  if (k == 0) {
    if constexpr (non_unit)
      for (i64 j = 1; j <= n; ++j) x.put(j, q(x(j), j));
    return;
  }
  if constexpr (Tr == trans::n) {
    auto column = [&](i64 j) VEK_INLINE_LAMBDA {
      const C y = q(x(j), j);
      x.put(j, y);
      tpb::column_rows<true>(x.v, A.col(j) + 1, y, A.lo(j) - 1, A.hi(j));
    };
    if (upper)
      for (i64 j = n; j >= 1; --j) column(j);
    else
      for (i64 j = 1; j <= n; ++j) column(j);
  } else if constexpr (!unit_stride) {
    auto result = [&](i64 j) VEK_INLINE_LAMBDA {
      C t = x(j);
      if (upper)
        for (i64 i = A.lo(j); i <= A.hi(j); ++i) t = vek::sub(t, p(i, j, x(i)));
      else
        for (i64 i = A.hi(j); i >= A.lo(j); --i) t = vek::sub(t, p(i, j, x(i)));
      x.put(j, q(t, j));
    };
    if constexpr (single_complex<C>) {
      // Two columns at a time in one register, each keeping its own row order: the row only the
      // first column of the pair reaches, the shared rows into both, the division of the first,
      // then the second's last row (the first's new value) and its division.
      auto pair = [&](i64 j, i64 j2, i64 lone, bool has_lone, i64 first, i64 count, i64 step) VEK_INLINE_LAMBDA {
        C v[2] = {x(j), x(j2)};
        if (has_lone) v[0] = vek::sub(v[0], p(lone, j, x(lone)));
        const C* const cols[2] = {A.col(j), A.col(j2)};
        tpb::cgroup_rows_walked<Tr == trans::c>(v, cols, x, first, count, step);
        const C y = q(v[0], j);
        x.put(j, y);
        x.put(j2, q(vek::sub(v[1], p(j, j2, y)), j2));
      };
      if constexpr (upper) {
        i64 j = 1;
        for (; j + 1 <= n; j += 2) pair(j, j + 1, j - k, j - k >= 1, A.lo(j + 1), j - A.lo(j + 1), 1);
        if (j == n) result(n);
      } else {
        i64 j = n;
        for (; j >= 2; j -= 2) pair(j, j - 1, j + k, j + k <= n, A.hi(j - 1), A.hi(j - 1) - j, -1);
        if (j == 1) result(1);
      }
    } else if (upper) {
      for (i64 j = 1; j <= n; ++j) result(j);
    } else {
      for (i64 j = n; j >= 1; --j) result(j);
    }
  } else {
    auto alone = [&](i64 j) VEK_INLINE_LAMBDA {
      const i64 lo = A.lo(j), hi = A.hi(j);
      C t = x(j);
      i64 i = lo;
      if constexpr (single_complex<C>) {
        // Two partial values after a lead-in aligning x (tri_packed_band.hpp: cgroup_rows).
        C v[1] = {t};
        const C* const c[1] = {A.col(j) + lo};
        tpb::cgroup_rows<true, Tr == trans::c, 1>(v, c, x.at(lo), 0, hi - lo + 1);
        t = v[0];
        i = hi + 1;
      } else if constexpr (Tr == trans::t) {
        t = tpb::zfour_rows<true, false>(t, A.col(j) + lo, x.at(lo), hi - lo + 1);
        i = hi + 1;
      } else {
        C v[1] = {t};
        const C* const c[1] = {A.col(j) + lo};
        tpb::zgroup_rows<true, true>(v, c, x.at(lo), 0, hi - lo + 1, 1);
        t = v[0];
        i = hi + 1;
      }
      for (; i <= hi; ++i) t = vek::sub(t, p(i, j, x(i)));
      x.put(j, q(t, j));
    };
    const i64 m = std::min(n, k);
    if constexpr (upper) {
      for (i64 j = 1; j <= m; ++j) alone(j);
      i64 j = k + 1;
      for (; j + 1 <= n; j += 2) {
        C t1 = x(j), t2 = x(j + 1);
        if constexpr (single_complex<C>) {
          C v[2] = {t1, t2};
          const C* const c[2] = {A.col(j) + (j - k + 1), A.col(j + 1) + (j - k + 1)};
          tpb::cgroup_rows<true, Tr == trans::c, 2>(v, c, x.at(j - k + 1), 0, k - 1);
          t1 = v[0];
          t2 = v[1];
        } else {
          C v[2] = {t1, t2};
          const C* const c[2] = {A.col(j) + (j - k + 1), A.col(j + 1) + (j - k + 1)};
          tpb::zgroup_rows<true, Tr == trans::c>(v, c, x.at(j - k + 1), 0, k - 1, 1);
          t1 = v[0];
          t2 = v[1];
        }
        t1 = vek::sub(t1, p(j - k, j, x(j - k)));
        const C y = q(t1, j);
        x.put(j, y);
        t2 = vek::sub(t2, p(j, j + 1, y));
        x.put(j + 1, q(t2, j + 1));
      }
      if ((n - m) % 2 == 1) alone(n);
    } else {
      for (i64 j = n; j >= n - m + 1; --j) alone(j);
      for (i64 j = n - k; j >= 2; j -= 2) {
        C t1 = x(j), t2 = x(j - 1);
        t1 = vek::sub(t1, p(j + k, j, x(j + k)));
        // The shared rows descending, both columns' values together.
        C v[2] = {t1, t2};
        if constexpr (single_complex<C>) {
          const C* const c[2] = {A.col(j), A.col(j - 1)};
          tpb::cgroup_rows_walked<Tr == trans::c>(v, c, x, j + k - 1, k - 1, -1);
        } else {
          const C* const c[2] = {A.col(j) + (j + 1), A.col(j - 1) + (j + 1)};
          tpb::zgroup_rows<true, Tr == trans::c>(v, c, x.at(j + 1), k - 2, k - 1, -1);
        }
        t1 = v[0];
        t2 = v[1];
        const C y = q(t1, j);
        x.put(j, y);
        t2 = vek::sub(t2, p(j, j - 1, y));
        x.put(j - 1, q(t2, j - 1));
      }
      if ((n - m) % 2 == 1) alone(1);
    }
  }
}

template <class C, uplo U, trans Tr, diag D, stride S>
void tbsv_level1(i64 n, i64 k, const C* a, i64 lda, C* xp, const i64* incx) {
  constexpr bool unit_stride = S == stride::unit;
  constexpr bool non_unit = D == diag::non_unit;
  constexpr bool upper = U == uplo::upper;
  const tpb::band1<C> A{a, lda, k, n, upper};
  const auto x = tpb::walk1<unit_stride>(xp, n, *incx);
  const i64* inc = tpb::x_inc<unit_stride>(incx);
  auto q = [&](C t, i64 j) VEK_INLINE_LAMBDA { return non_unit ? vek::quotient(t, op_of<Tr>(A.at(j, j))) : t; };
  auto column = [&](i64 j) VEK_INLINE_LAMBDA {
    const tpb::band_part<C> b = tpb::part_of(A, x, j);
    if constexpr (Tr == trans::n) {
      const C y = q(x(j), j);
      x.put(j, y);
      const C alpha = vek::neg(y);
      tpb::level1<C>::axpy(&b.len, &alpha, b.part, &tpb::unit_inc, b.xs, inc);
    } else {
      x.put(j, q(vek::sub(x(j), tpb::part_dot<Tr>(b, inc)), j));
    }
  };
  // No transpose lower and transposed upper walk up; the others down.
  if ((Tr == trans::n) != upper)
    for (i64 j = 1; j <= n; ++j) column(j);
  else
    for (i64 j = n; j >= 1; --j) column(j);
}

// The letters decoded once, then the path of the triangle, op, diagonal and stride.
template <class C>
void tbsv_level1_run(const char* uplo_, const char* trans_, const char* diag_, const i64* n, const i64* k, const C* a,
                     const i64* lda, C* x, const i64* incx) {
  tpb::run<vek::opt::trans_rule::n_t_else_c>(uplo_, trans_, diag_, n, incx, [&](auto u, auto t, auto d, auto s) {
    tbsv_level1<C, u(), t(), d(), s()>(*n, *k, a, *lda, x, incx);
  });
}

// The full routines: n = 0 returns before any letter is read; then the core's comparisons in the
// order the file's opening comment gives, the letters decoded once.
template <class C>
void tbsv_full_run(const char* uplo_, const char* trans_, const char* diag_, const i64* n, const i64* k, const C* a,
                   const i64* lda, C* x, const i64* incx) {
  if (*n == 0) return;
  const bool t_letter = vek_serv_lsame(trans_, "T", 1, 1) != 0;
  const bool n_letter = vek_serv_lsame(diag_, "N", 1, 1) != 0;
  tpb::options o;
  o.t = vek::opt::letter_is(trans_, 'N') ? trans::n : t_letter ? trans::t : trans::c;
  o.d = n_letter ? diag::non_unit : vek::opt::decode_diag(diag_);
  if (*k != 0 && o.t != trans::n)
    o.u = vek_serv_lsame(uplo_, "U", 1, 1) != 0 ? uplo::upper : uplo::lower;
  else
    o.u = vek::opt::decode_uplo(uplo_);
  tpb::dispatch<vek::opt::trans_rule::n_t_else_c>(o, *incx, [&](auto u, auto t, auto d, auto s) {
    tbsv_full<C, u(), t(), d(), s()>(*n, *k, a, *lda, x, *incx);
  });
}

template <class C, const auto& routes, auto full, auto level1>
void tbsv_entry(const char* uplo_, const char* trans_, const char* diag_, const i64* n_, const i64* k, const C* a,
                const i64* lda, C* x, const i64* incx) {
  const i64 n = *n_;
  if (n == 0) return;
  // trans is read only when a rule of the entry asks for it.
  bool reads_trans = false;
  for (const tpb::full_rule& r : routes) reads_trans = reads_trans || r.no_trans_only;
  const bool no_trans = reads_trans && vek::opt::decode_trans<vek::opt::trans_rule::n_t_else_c>(*trans_) == trans::n;
  (tpb::to_full(routes, n, *k, false, no_trans) ? full : level1)(uplo_, trans_, diag_, n_, k, a, lda, x, incx);
}

}  // namespace

VEK_TPB_BAND(vek_blas_qj_ctbsv_f, vek_complex8, tbsv_full_run<vek_complex8>)
VEK_TPB_BAND(vek_blas_qj_ztbsv_f, vek_complex16, tbsv_full_run<vek_complex16>)
VEK_TPB_BAND(vek_blas_qj_ctbsv_vial1, vek_complex8, tbsv_level1_run<vek_complex8>)
VEK_TPB_BAND(vek_blas_qj_ztbsv_vial1, vek_complex16, tbsv_level1_run<vek_complex16>)
VEK_TPB_BAND(vek_blas_qj_ctbsv, vek_complex8,
             tbsv_entry<vek_complex8, tpb::ctbsv_routes, vek_blas_qj_ctbsv_f, vek_blas_qj_ctbsv_vial1>)
VEK_TPB_BAND(vek_blas_qj_ztbsv, vek_complex16,
             tbsv_entry<vek_complex16, tpb::ztbsv_routes, vek_blas_qj_ztbsv_f, vek_blas_qj_ztbsv_vial1>)
