// Complex band triangular multiply x := op(A)*x: the full routines vek_blas_qj_ctbmv_f and
// vek_blas_qj_ztbmv_f (one template over the type), and the entries vek_blas_qj_ctbmv and
// vek_blas_qj_ztbmv, which send a call to the full routine by their tables (ctbmv_routes,
// ztbmv_routes in tri_packed_band.hpp) and run every other call as one level-1 call per column.
// Indices are 1-based.
//
// Products (ar*br - ai*bi, ar*bi + ai*br), each part two rounded products and one rounded sum or
// difference, nothing fused, the same whichever factor comes first; the conjugate transpose
// conjugates every element of A it reads, the diagonal included; x is never conjugated. No value
// is tested. e(j) is the diagonal product of column j (x(j) for a unit diagonal).
// Full routines:
//   no transpose: column by column (upper ascending, lower descending) every band row of column j
//     gets + t_j*A(i,j), then x(j) := e(j); lower with incx = 1: the last min(n, k) columns alone,
//     then pairs (j-1, j) from j = n-k down, whose shared rows take column j-1's product first,
//     then column 1 alone when n-k is odd;
//   transposed, general stride: t := e(j), then the band rows outward from the diagonal two at a
//     time, t + (p(i) + p(i')), the farthest row last when their number is odd;
//   transposed, incx = 1: t := e(j), then the band rows ascending (single complex: in two partial
//     values after a lead-in that aligns x, tri_packed_band.hpp: cgroup_rows); double complex,
//     transpose, a column outside the pairs (the pairs: full columns two at a time from the far end
//     of the walk) takes its rows into four partial sums (s0 = e(j), row 4g+r of the column into
//     s_r), t := ((s0 + s1) + s2) + s3, the rows left then one at a time.
// On the unit stride the no-transpose column updates of the full routines run on registers (two
// single-complex or one double-complex value each), which changes no bit; so do the transposed
// sums: the general-stride pair sums (a pair's two single-complex products in one register, the
// first plus the second in its low half; one double-complex product per register), the
// double-complex ascending rows and its four partial sums (one value per register), each product
// and sum rounded as written above (tri_packed_band.hpp: pair_rows, zgroup_rows, zfour_rows).
// Level-1 paths: column by column, vek_blas_qj_x?axpy_a (no transpose, alpha = x(j) by its own
// address) or vek_blas_qj_?dotu / vek_blas_qj_?dotc (transposed, the band part of the column as
// the first vector with increment 1), even for an empty band part; x(j) := x(j)*d(j) after the
// update (no transpose) or x(j) := e(j) + dot (transposed).
//
// Elements may lie at any byte address. Memory touched: the band of the triangle (without the
// diagonal for a unit diagonal) and the n elements of x.
#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level2/tri_packed_band.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using namespace vek::tpb::names;

// op(A(i, j)) * v.
template <trans Tr, class C>
VEK_INLINE C op_mul(C a, C v) {
  if constexpr (Tr == trans::c)
    return vek::mul_conj(a, v);
  else
    return vek::mul(a, v);
}

template <class C, uplo U, trans Tr, diag D, stride S>
void tbmv_full(i64 n, i64 k, const C* a, i64 lda, C* xp, i64 incx) {
  constexpr bool unit_stride = S == stride::unit;
  constexpr bool non_unit = D == diag::non_unit;
  constexpr bool upper = U == uplo::upper;
  const tpb::band1<C> A{a, lda, k, n, upper};
  const auto x = tpb::walk1<unit_stride>(xp, n, incx);
  auto p = [&](i64 i, i64 j, C v) VEK_INLINE_LAMBDA { return op_mul<Tr>(A.at(i, j), v); };
  auto e = [&](i64 j, C t) VEK_INLINE_LAMBDA { return non_unit ? p(j, j, t) : t; };

  if constexpr (Tr == trans::n) {
    auto column = [&](i64 j) VEK_INLINE_LAMBDA {
      const C t = x(j);
      tpb::column_rows<false>(x.v, A.col(j) + 1, t, A.lo(j) - 1, A.hi(j));
      x.put(j, e(j, t));
    };
    if constexpr (upper) {
      for (i64 j = 1; j <= n; ++j) column(j);
    } else if constexpr (!unit_stride) {
      for (i64 j = n; j >= 1; --j) column(j);
    } else {
      const i64 d = n - k;
      for (i64 j = n; j >= std::max<i64>(1, d + 1); --j) column(j);
      for (i64 j = d; j >= 2; j -= 2) {
        const C t0 = x(j - 1), t1 = x(j);
        x.put(j - 1, e(j - 1, t0));
        x.put(j, e(j, t1));
        for (i64 i = j + 1; i <= j + k - 1; ++i) x.put(i, vek::add(vek::add(x(i), p(i, j - 1, t0)), p(i, j, t1)));
        if (k > 0) {
          x.put(j + k, vek::add(x(j + k), p(j + k, j, t1)));
          x.put(j, vek::add(x(j), p(j, j - 1, t0)));
        }
      }
      if (d > 0 && d % 2 == 1) column(1);
    }
  } else if constexpr (!unit_stride) {
    auto result = [&](i64 j) VEK_INLINE_LAMBDA {
      const i64 rows = A.hi(j) - A.lo(j) + 1;
      x.put(j, tpb::pair_rows<Tr == trans::c>(e(j, x(j)), A.col(j), x, upper ? j - 1 : j + 1, rows, upper ? -1 : 1));
    };
    if (upper)
      for (i64 j = n; j >= 1; --j) result(j);
    else
      for (i64 j = 1; j <= n; ++j) result(j);
  } else {
    // Ascending rows, one product at a time; the columns outside the pairs of a double-complex
    // transpose in four partial sums.
    auto plain = [&](i64 j) VEK_INLINE_LAMBDA {
      C t = e(j, x(j));
      if constexpr (single_complex<C>) {
        // Two partial values after a lead-in aligning x (tri_packed_band.hpp: cgroup_rows).
        C v[1] = {t};
        const C* const c[1] = {A.col(j) + A.lo(j)};
        tpb::cgroup_rows<false, Tr == trans::c, 1>(v, c, x.at(A.lo(j)), 0, A.hi(j) - A.lo(j) + 1);
        return v[0];
      } else {
        C v[1] = {t};
        const C* const c[1] = {A.col(j) + A.lo(j)};
        tpb::zgroup_rows<false, Tr == trans::c>(v, c, x.at(A.lo(j)), 0, A.hi(j) - A.lo(j) + 1, 1);
        return v[0];
      }
    };
    auto alone = [&](i64 j) VEK_INLINE_LAMBDA {
      if constexpr (!single_complex<C> && Tr == trans::t) {
        const i64 lo = A.lo(j);
        x.put(j, tpb::zfour_rows<false, false>(e(j, x(j)), A.col(j) + lo, x.at(lo), A.hi(j) - lo + 1));
      } else {
        x.put(j, plain(j));
      }
    };
    const i64 d = n - k;
    if constexpr (upper) {
      i64 j = n;
      for (; j - 1 >= k + 1; j -= 2) {
        const C t1 = plain(j), t2 = plain(j - 1);
        x.put(j - 1, t2);
        x.put(j, t1);
      }
      if (d > 0 && d % 2 == 1) alone(k + 1);
      for (j = std::min(n, k); j >= 1; --j) alone(j);
    } else {
      i64 j = 1;
      for (; j + 1 <= d; j += 2) {
        const C t1 = plain(j), t2 = plain(j + 1);
        x.put(j, t1);
        x.put(j + 1, t2);
      }
      if (d > 0 && d % 2 == 1) alone(d);
      for (j = std::max<i64>(1, d + 1); j <= n; ++j) alone(j);
    }
  }
}

template <class C, uplo U, trans Tr, diag D, stride S>
void tbmv_level1(i64 n, i64 k, const C* a, i64 lda, C* xp, const i64* incx) {
  constexpr bool unit_stride = S == stride::unit;
  constexpr bool non_unit = D == diag::non_unit;
  constexpr bool upper = U == uplo::upper;
  const tpb::band1<C> A{a, lda, k, n, upper};
  const auto x = tpb::walk1<unit_stride>(xp, n, *incx);
  const i64* inc = tpb::x_inc<unit_stride>(incx);
  auto column = [&](i64 j) VEK_INLINE_LAMBDA {
    const tpb::band_part<C> b = tpb::part_of(A, x, j);
    if constexpr (Tr == trans::n) {
      tpb::level1<C>::axpy(&b.len, x.at(j), b.part, &tpb::unit_inc, b.xs, inc);
      if constexpr (non_unit) x.put(j, vek::mul(x(j), A.at(j, j)));
    } else {
      const C s = non_unit ? op_mul<Tr>(A.at(j, j), x(j)) : x(j);
      x.put(j, vek::add(s, tpb::part_dot<Tr>(b, inc)));
    }
  };
  // No transpose upper and transposed lower walk up; the others down.
  if ((Tr == trans::n) == upper)
    for (i64 j = 1; j <= n; ++j) column(j);
  else
    for (i64 j = n; j >= 1; --j) column(j);
}

template <class C>
void tbmv_f(const char* uplo_, const char* trans_, const char* diag_, const i64* n, const i64* k, const C* a,
            const i64* lda, C* x, const i64* incx) {
  tpb::run<vek::opt::trans_rule::n_t_else_c>(uplo_, trans_, diag_, n, incx, [&](auto u, auto t, auto d, auto s) {
    tbmv_full<C, u(), t(), d(), s()>(*n, *k, a, *lda, x, *incx);
  });
}

template <class C, const auto& routes, auto full>
void tbmv_entry(const char* uplo_, const char* trans_, const char* diag_, const i64* n_, const i64* k, const C* a,
                const i64* lda, C* x, const i64* incx) {
  const i64 n = *n_;
  if (n == 0) return;
  // The letters are read only when a rule needs them or the level-1 path runs.
  const bool letters = routes.size() > 1 || n >= 64;
  const tpb::options o = letters ? tpb::decode<vek::opt::trans_rule::n_t_else_c>(uplo_, trans_, diag_)
                                 : tpb::options{uplo::lower, trans::n, diag::non_unit};
  if (tpb::to_full(routes, n, *k, o.u == uplo::upper, o.t == trans::n)) {
    full(uplo_, trans_, diag_, n_, k, a, lda, x, incx);
    return;
  }
  tpb::dispatch<vek::opt::trans_rule::n_t_else_c>(o, *incx, [&](auto u, auto t, auto d, auto s) {
    tbmv_level1<C, u(), t(), d(), s()>(n, *k, a, *lda, x, incx);
  });
}

}  // namespace

VEK_TPB_BAND(vek_blas_qj_ctbmv_f, vek_complex8, tbmv_f<vek_complex8>)
VEK_TPB_BAND(vek_blas_qj_ztbmv_f, vek_complex16, tbmv_f<vek_complex16>)
VEK_TPB_BAND(vek_blas_qj_ctbmv, vek_complex8, tbmv_entry<vek_complex8, tpb::ctbmv_routes, vek_blas_qj_ctbmv_f>)
VEK_TPB_BAND(vek_blas_qj_ztbmv, vek_complex16, tbmv_entry<vek_complex16, tpb::ztbmv_routes, vek_blas_qj_ztbmv_f>)
