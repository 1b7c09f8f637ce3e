// Real packed triangular solve op(A)*x = b in place, vek_blas_qj_stpsv and vek_blas_qj_dtpsv, one
// template over (type, triangle, form, diagonal, stride).
//
// Four solution elements at a time, a group, and the n mod 4 singles (tri_packed_band.hpp:
// walk_groups and tpsv_schedule: the singles are the lowest indices of the upper triangle and the
// highest of the lower one; the column form does its groups first, the row form its singles).
// Every product, difference and quotient is one rounding in the element type; no reciprocal, no
// test of any value, a zero diagonal is divided by. A unit diagonal leaves the division out and
// never reads the diagonal.
//   column form: the block by the tables tpsv_col_* (each z used from the moment it is written),
//     then every row outside takes (((x(i) - A(i,g1)z1) - A(i,g2)z2) - A(i,g3)z3) - A(i,g4)z4;
//     a single divides, then subtracts A(i,j)*z from the rows of its column;
//   row form: four running values t_k = x(g_k) subtract A(i,g_k)*x(i) over the solved rows outside
//     (upper ascending from row 1; lower descending from row n, in double precision into two
//     partial sums, the first from t_k over rows n, n-2, ..., the second from +0 over rows n-1,
//     n-3, ..., added first + second once there was a pair of rows, before an odd last row), then
//     the block by the tables tpsv_row_*; a single subtracts its rows (upper ascending, in single
//     precision on the general stride descending; lower descending, in single precision with two
//     products as (x(j) - A(n,j)x(n)) + (0 - A(n-1,j)x(n-1))) and divides.
// The column-form row loops of the unit stride run on 128-bit registers, element by element, which
// changes no bit; on the unit stride the upper row form's group sums keep one partial sum per lane
// after a lead-in that aligns x (tri_packed_band.hpp: group_rows).
// The double-precision lower row-form group sums hold (w, v) of a column in one register, both
// strides (tri_packed_band.hpp: dlower_group_rows), which changes no bit.
//
// Elements may lie at any byte address. Memory touched: the triangle of ap (without the diagonal
// for a unit diagonal) and the n elements of x.
#include "blas/kernel/qj/level2/tri_packed_band.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using namespace vek::tpb::names;

// x(i) := (((x(i) - c0[i]*z0) - c1[i]*z1) - c2[i]*z2) - c3[i]*z3 for i in [lo, hi).
template <class R, bool Unit, class X>
VEK_INLINE void four_column_rows(const X& x, const R* const (&c)[4], const R (&z)[4], i64 lo, i64 hi) {
  i64 i = lo;
  if constexpr (Unit) {
    constexpr int L = sse::lanes<R>;
    if (reinterpret_cast<std::uintptr_t>(x.p) % sizeof(R) == 0) {
      const sse::reg<R> v0 = sse::splat(z[0]), v1 = sse::splat(z[1]), v2 = sse::splat(z[2]), v3 = sse::splat(z[3]);
      for (; i + L <= hi; i += L) {
        auto s = sse::sub(sse::loadu(x.p + i), sse::mul(sse::loadu(c[0] + i), v0));
        s = sse::sub(s, sse::mul(sse::loadu(c[1] + i), v1));
        s = sse::sub(s, sse::mul(sse::loadu(c[2] + i), v2));
        sse::storeu(x.p + i, sse::sub(s, sse::mul(sse::loadu(c[3] + i), v3)));
      }
    }
  }
  for (; i < hi; ++i) {
    R s = x(i);
    for (int q = 0; q < 4; ++q) s = s - vek::load(c[q], i) * z[q];
    x.put(i, s);
  }
}

template <class R, uplo U, form F, diag D, stride S>
void tpsv_path(i64 n, const R* ap, R* xp, i64 incx) {
  constexpr bool unit_stride = S == stride::unit;
  constexpr bool non_unit = D == diag::non_unit;
  const vek::symv::packed_cols<const R> A{ap, n, U};
  const auto x = vek::symv::walk<unit_stride>(xp, n, incx);
  auto a = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return vek::load(A.col(j), i); };
  auto divide = [&](R t, i64 j) VEK_INLINE_LAMBDA { return non_unit ? t / a(j, j) : t; };
  auto prod = [&](i64 i, i64 j, R w) VEK_INLINE_LAMBDA { return a(i, j) * w; };
  const tpb::block& B = tpb::tpsv_block<F>(U, S);
  constexpr tpb::schedule plan = tpb::tpsv_schedule(U, F);


  auto group = [&](i64 g) VEK_INLINE_LAMBDA {
    R v[4];
    for (int c = 0; c < 4; ++c) v[c] = x(g + c);
    if constexpr (F == form::column) {
      tpb::solve_block<F>(B, g, v, x, prod, divide);
      const tpb::group_cols<R> c(A, g);
      if (U == uplo::upper)
        four_column_rows<R, unit_stride>(x, c.c, v, 0, g);
      else
        four_column_rows<R, unit_stride>(x, c.c, v, g + 4, n);
    } else {
      if constexpr (U == uplo::upper && unit_stride) {
        tpb::group_rows<R, true>(v, tpb::group_cols<R>(A, g).c, x.p, 0, g);
      } else if constexpr (U == uplo::upper) {
        for (i64 i = 0; i < g; ++i) {
          const R xi = x(i);
          for (int c = 0; c < 4; ++c) v[c] = v[c] - a(i, g + c) * xi;
        }
      } else if constexpr (sizeof(R) == 8) {
        tpb::dlower_group_rows(v, tpb::group_cols<R>(A, g).c, x, g, n);
      } else {
        for (i64 i = n - 1; i >= g + 4; --i) {
          const R xi = x(i);
          for (int c = 0; c < 4; ++c) v[c] = v[c] - a(i, g + c) * xi;
        }
      }
      tpb::solve_block<F>(B, g, v, x, prod, divide);
    }
  };

  auto single = [&](i64 j) VEK_INLINE_LAMBDA {
    if constexpr (F == form::column) {
      const R z = divide(x(j), j);
      x.put(j, z);
      if (U == uplo::upper)
        tpb::column_rows<true>(x, A.col(j), z, 0, j);
      else
        tpb::column_rows<true>(x, A.col(j), z, j + 1, n);
    } else {
      R t = x(j);
      if constexpr (U == uplo::upper) {
        if constexpr (sizeof(R) == 4 && !unit_stride) {
          for (i64 i = j - 1; i >= 0; --i) t = t - a(i, j) * x(i);
        } else {
          for (i64 i = 0; i < j; ++i) t = t - a(i, j) * x(i);
        }
      } else if (sizeof(R) == 4 && n - 1 - j == 2) {
        t = (t - a(n - 1, j) * x(n - 1)) + (R(0) - a(n - 2, j) * x(n - 2));
      } else {
        for (i64 i = n - 1; i > j; --i) t = t - a(i, j) * x(i);
      }
      x.put(j, divide(t, j));
    }
  };

  tpb::walk_groups(n, U == uplo::upper, plan, group, single);
}

template <class R>
void tpsv(const char* uplo_, const char* trans_, const char* diag_, const i64* n, const R* ap, R* x, const i64* incx) {
  tpb::run<vek::opt::trans_rule::n_else_t>(uplo_, trans_, diag_, n, incx, [&](auto u, auto t, auto d, auto s) {
    tpsv_path<R, u(), tpb::form_of(t()), d(), s()>(*n, ap, x, *incx);
  });
}

}  // namespace

VEK_TPB_PACKED(vek_blas_qj_stpsv, float, tpsv<float>)
VEK_TPB_PACKED(vek_blas_qj_dtpsv, double, tpsv<double>)
