// Complex packed triangular multiply x := op(A)*x, vek_blas_qj_ctpmv and vek_blas_qj_ztpmv, one
// template over (type, triangle, form, conjugation, diagonal, stride).
//
// Groups of four columns (column form) or four results (row form) and the n mod 4 singles, in the
// order of the real routines (tri_packed_band.hpp: tpmv_schedule). A complex product is
// (ar*br - ai*bi, ar*bi + ai*br), four rounded products, one rounded difference and one rounded
// sum, nothing fused; it does not depend on which factor comes first. The conjugate transpose
// negates the imaginary part of every element of A it reads (vek::mul_conj); x is never conjugated.
// A unit diagonal replaces a diagonal product by the x value and never reads the diagonal.
//   column form: the rows outside a group take x(i) + (((A(i,g1)y1 + A(i,g2)y2) + A(i,g3)y3) +
//     A(i,g4)y4); the blocks follow the tables (double complex, lower, unit stride: its own);
//     single complex on the general stride, upper: the columns of the groups in pairs (h, h+1),
//     x(i) + (A(i,h)y1 + A(i,h+1)y2) above them, x(h) := A(h,h)y1 + A(h,h+1)y2, x(h+1) :=
//     A(h+1,h+1)y2; a single adds its column to the rows of its column, its diagonal product
//     replacing x(j);
//   row form: four running values start from the tables and add op(A(i,gk))x(i) over the rows
//     outside the block in ascending order; single complex, upper, unit stride: four sums from zero
//     over the rows above, then the results by ctpmv_row_upper_unit_stride_* (transpose and
//     conjugate transpose apart); single complex, upper, general stride: the rows descending, the
//     singles likewise; a single starts from its diagonal term.
// On the unit stride the column-form row updates run on registers (two single-complex or one
// double-complex value each), which changes no bit, as do the double-complex row sums; the
// single-complex row sums of a group keep two partial values after a lead-in aligning x
// (tri_packed_band.hpp: cgroup_rows).
//
// Elements may lie at any byte address. Memory touched: the triangle of ap (without the diagonal
// for a unit diagonal) and the n elements of x.
#include "blas/kernel/qj/level2/tri_packed_band.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using namespace vek::tpb::names;

template <class C>
const tpb::block& block_of(uplo u, form f, conj cj, stride s, diag d) {
  if (f == form::column) {
    if (!single_complex<C> && u == uplo::lower && s == stride::unit)
      return d == diag::unit ? tpb::ztpmv_col_lower_unit_stride_unit : tpb::ztpmv_col_lower_unit_stride_non_unit;
    return tpb::tpmv_block<form::column>(u, s, d);
  }
  if (single_complex<C> && u == uplo::upper && s == stride::unit) {
    if (d == diag::unit) return tpb::ctpmv_row_upper_unit_stride_unit;
    return cj == conj::yes ? tpb::ctpmv_row_upper_unit_stride_c_non_unit : tpb::ctpmv_row_upper_unit_stride_t_non_unit;
  }
  return tpb::tpmv_block<form::row>(u, s, d);
}

template <class C, uplo U, form F, conj Cj, diag D, stride S>
void tpmv_path(i64 n, const C* ap, C* xp, i64 incx) {
  constexpr bool unit_stride = S == stride::unit;
  constexpr bool non_unit = D == diag::non_unit;
  constexpr bool upper = U == uplo::upper;
  const vek::symv::packed_cols<const C> A{ap, n, U};
  const auto x = vek::symv::walk<unit_stride>(xp, n, incx);
  // op(A(i, j)) * v.
  auto prod = [&](i64 i, i64 j, C v) VEK_INLINE_LAMBDA {
    const C a = vek::load(A.col(j), i);
    if constexpr (Cj == conj::yes)
      return vek::mul_conj(a, v);
    else
      return vek::mul(a, v);
  };
  const tpb::block& B = block_of<C>(U, F, Cj, S, D);
  constexpr tpb::schedule plan = tpb::tpmv_schedule(U, F);
  // The single-complex row form, upper, general stride walks its rows downward.
  constexpr bool rows_down = single_complex<C> && F == form::row && upper && !unit_stride;
  constexpr bool sums_from_zero = single_complex<C> && F == form::row && upper && unit_stride;
  constexpr bool column_pairs = single_complex<C> && F == form::column && upper && !unit_stride;

  auto group = [&](i64 g) VEK_INLINE_LAMBDA {
    C y[4];
    for (int c = 0; c < 4; ++c) y[c] = x(g + c);
    const i64 lo = upper ? 0 : g + 4, hi = upper ? g : n;
    if constexpr (column_pairs) {
      for (int h = 0; h < 4; h += 2) {
        const i64 j = g + h;
        for (i64 i = 0; i < j; ++i) x.put(i, vek::add(x(i), vek::add(prod(i, j, y[h]), prod(i, j + 1, y[h + 1]))));
        x.put(j, vek::add(non_unit ? prod(j, j, y[h]) : y[h], prod(j, j + 1, y[h + 1])));
        if constexpr (non_unit) x.put(j + 1, prod(j + 1, j + 1, y[h + 1]));
      }
      return;
    }
    C s[4] = {vek::zero_of<C>(), vek::zero_of<C>(), vek::zero_of<C>(), vek::zero_of<C>()};
    if constexpr (F == form::column) {
      i64 i0 = lo;
      if constexpr (unit_stride) {
        // Registers over the rows, the same sums element by element.
        constexpr i64 E = tpb::per_reg<C>;
        tpb::creg<C> yr[4], yi[4];
        for (int c = 0; c < 4; ++c) {
          yr[c] = sse::splat(y[c].re);
          yi[c] = sse::splat(y[c].im);
        }
        const tpb::group_cols<C> col(A, g);
        for (; i0 + E <= hi; i0 += E) {
          auto t = sse::add(tpb::cmul_split(tpb::cload(col.c[0] + i0), yr[0], yi[0]),
                            tpb::cmul_split(tpb::cload(col.c[1] + i0), yr[1], yi[1]));
          t = sse::add(t, tpb::cmul_split(tpb::cload(col.c[2] + i0), yr[2], yi[2]));
          t = sse::add(t, tpb::cmul_split(tpb::cload(col.c[3] + i0), yr[3], yi[3]));
          tpb::cstore(x.p + i0, sse::add(tpb::cload(x.p + i0), t));
        }
      }
      for (i64 i = i0; i < hi; ++i) {
        const C t = vek::add(vek::add(vek::add(prod(i, g, y[0]), prod(i, g + 1, y[1])), prod(i, g + 2, y[2])),
                             prod(i, g + 3, y[3]));
        x.put(i, vek::add(x(i), t));
      }
    } else if constexpr (sums_from_zero) {
      tpb::cgroup_rows<false, Cj == conj::yes>(s, tpb::group_cols<C>(A, g).c, x.p, lo, hi);
    }
    C v[4];
    for (const tpb::block_row& r : B) {
      auto t = [&](int q) VEK_INLINE_LAMBDA {
        const tpb::term e = r.t[q];
        if (e.m < 0) return s[r.target];
        const C yv = y[tpb::value_of(e, F)];
        return (e.m == e.k && !non_unit) ? yv : prod(g + e.m, g + e.k, yv);
      };
      C acc;
      int q = 0;
      if (r.how == tpb::shape::pairs) {
        acc = vek::add(vek::add(t(0), t(1)), vek::add(t(2), t(3)));
        q = 4;
      } else {
        acc = t(0);
        q = 1;
      }
      for (; q < r.count; ++q) acc = vek::add(acc, t(q));
      v[r.target] = acc;
    }
    if constexpr (F == form::row && !sums_from_zero) {
      if constexpr (rows_down) {
        for (i64 i = hi - 1; i >= lo; --i) {
          const C xi = x(i);
          for (int c = 0; c < 4; ++c) v[c] = vek::add(v[c], prod(i, g + c, xi));
        }
      } else if constexpr (single_complex<C> && unit_stride) {
        tpb::cgroup_rows<false, Cj == conj::yes>(v, tpb::group_cols<C>(A, g).c, x.p, lo, hi);
      } else if constexpr (!single_complex<C> && unit_stride) {
        tpb::zgroup_rows<false, Cj == conj::yes>(v, tpb::group_cols<C>(A, g).c, x.p, lo, hi - lo, 1);
      } else {
        for (i64 i = lo; i < hi; ++i) {
          const C xi = x(i);
          for (int c = 0; c < 4; ++c) v[c] = vek::add(v[c], prod(i, g + c, xi));
        }
      }
    }
    for (int c = 0; c < 4; ++c) x.put(g + c, v[c]);
  };

  auto single = [&](i64 j) VEK_INLINE_LAMBDA {
    const i64 lo = upper ? 0 : j + 1, hi = upper ? j : n;
    const C w = x(j);
    if constexpr (F == form::column) {
      tpb::column_rows<false>(x, A.col(j), w, lo, hi);
      if constexpr (non_unit) x.put(j, prod(j, j, w));
    } else {
      C t = non_unit ? prod(j, j, w) : w;
      if constexpr (rows_down) {
        for (i64 i = hi - 1; i >= lo; --i) t = vek::add(t, prod(i, j, x(i)));
      } else {
        for (i64 i = lo; i < hi; ++i) t = vek::add(t, prod(i, j, x(i)));
      }
      x.put(j, t);
    }
  };

  tpb::walk_groups(n, !plan.forward, plan, group, single);
}

template <class C>
void tpmv(const char* uplo_, const char* trans_, const char* diag_, const i64* n, const C* ap, C* x, const i64* incx) {
  tpb::run<vek::opt::trans_rule::n_t_else_c>(uplo_, trans_, diag_, n, incx, [&](auto u, auto t, auto d, auto s) {
    constexpr conj cj = tpb::conjugate_of(t());
    tpmv_path<C, u(), tpb::form_of(t()), cj, d(), s()>(*n, ap, x, *incx);
  });
}

}  // namespace

VEK_TPB_PACKED(vek_blas_qj_ctpmv, vek_complex8, tpmv<vek_complex8>)
VEK_TPB_PACKED(vek_blas_qj_ztpmv, vek_complex16, tpmv<vek_complex16>)
