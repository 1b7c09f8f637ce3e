// Real packed triangular multiply x := op(A)*x, vek_blas_qj_stpmv and vek_blas_qj_dtpmv, one
// template over (type, triangle, form, diagonal, stride).
//
// Four columns (column form) or four results (row form) at a time, a group whose values y1..y4 are
// read before it writes anything, then the n mod 4 singles (tri_packed_band.hpp: walk_groups and
// tpmv_schedule). Every product and sum is one rounding in the element type, nothing fused; a
// unit diagonal replaces a diagonal product by the x value and never reads the diagonal.
//   column form: each row outside the group's block takes (((A(i,g1)y1 + A(i,g2)y2) + A(i,g3)y3)
//     + A(i,g4)y4) + x(i); the block rows follow the tables tpmv_col_*; a single j adds A(i,j)*y
//     to the rows of its column, then x(j) := A(j,j)*y;
//   row form: four running values start from the tables tpmv_row_*, then add A(i,gk)*x(i) over
//     the rows outside the block in ascending order; a single starts from A(j,j)*x(j) and adds its
//     rows ascending, except in single precision on the general stride, where it adds them
//     descending.
// The column-form row loops of the unit stride run on 128-bit registers, element by element, which
// changes no bit. On the unit stride the row-form sums of a group keep one partial sum per register
// lane after a lead-in that aligns x (tri_packed_band.hpp: group_rows); the singles' sums and the
// general stride run one product at a time.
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

// x(i) := (((c0[i]*y0 + c1[i]*y1) + c2[i]*y2) + c3[i]*y3) + x(i) for i in [lo, hi), x contiguous
// when Unit; registers over the rows where x is element-aligned.
template <class R, bool Unit, class X>
VEK_INLINE void four_column_rows(const X& x, const R* const (&c)[4], const R (&y)[4], i64 lo, i64 hi) {
  auto one = [&](i64 i) VEK_INLINE_LAMBDA {
    const R s = ((vek::load(c[0], i) * y[0] + vek::load(c[1], i) * y[1]) + vek::load(c[2], i) * y[2]) +
        vek::load(c[3], i) * y[3];
    x.put(i, s + x(i));
  };
  i64 i = lo;
  if constexpr (Unit) {
    constexpr int L = sse::lanes<R>;
    if (reinterpret_cast<std::uintptr_t>(x.p) % sizeof(R) == 0) {
      const sse::reg<R> v0 = sse::splat(y[0]), v1 = sse::splat(y[1]), v2 = sse::splat(y[2]), v3 = sse::splat(y[3]);
      for (; i + L <= hi; i += L) {
        auto s = sse::add(sse::mul(sse::loadu(c[0] + i), v0), sse::mul(sse::loadu(c[1] + i), v1));
        s = sse::add(s, sse::mul(sse::loadu(c[2] + i), v2));
        s = sse::add(s, sse::mul(sse::loadu(c[3] + i), v3));
        sse::storeu(x.p + i, sse::add(s, sse::loadu(x.p + i)));
      }
    }
  }
  for (; i < hi; ++i) one(i);
}

template <class R, uplo U, form F, diag D, stride S>
void tpmv_path(i64 n, const R* ap, R* xp, i64 incx) {
  constexpr bool unit_stride = S == stride::unit;
  constexpr bool non_unit = D == diag::non_unit;
  const vek::symv::packed_cols<const R> A{ap, n, U};
  const auto x = vek::symv::walk<unit_stride>(xp, n, incx);
  auto a = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return vek::load(A.col(j), i); };
  const tpb::block& B = tpb::tpmv_block<F>(U, S, D);
  constexpr tpb::schedule plan = tpb::tpmv_schedule(U, F);
  // The rows outside a group or a single: above it (upper) or below it (lower).
  auto outside_lo = [&](i64 last) VEK_INLINE_LAMBDA { return U == uplo::upper ? i64(0) : last + 1; };
  auto outside_hi = [&](i64 first) VEK_INLINE_LAMBDA { return U == uplo::upper ? first : n; };

  auto group = [&](i64 g) VEK_INLINE_LAMBDA {
    R y[4];
    for (int c = 0; c < 4; ++c) y[c] = x(g + c);
    R v[4];
    for (const tpb::block_row& r : B) {
      auto t = [&](int q) VEK_INLINE_LAMBDA {
        const tpb::term e = r.t[q];
        const R yv = y[tpb::value_of(e, F)];
        return (e.m == e.k && !non_unit) ? yv : a(g + e.m, g + e.k) * yv;
      };
      R s = t(0);
      for (int q = 1; q < r.count; ++q) s = s + t(q);
      v[r.target] = s;
    }
    const i64 lo = outside_lo(g + 3), hi = outside_hi(g);
    if constexpr (F == form::column) {
      four_column_rows<R, unit_stride>(x, tpb::group_cols<R>(A, g).c, y, lo, hi);
    } else {
      if constexpr (unit_stride) {
        tpb::group_rows<R, false>(v, tpb::group_cols<R>(A, g).c, x.p, lo, hi);
      } else {
        for (i64 i = lo; i < hi; ++i) {
          const R xi = x(i);
          for (int c = 0; c < 4; ++c) v[c] = v[c] + a(i, g + c) * xi;
        }
      }
    }
    for (int c = 0; c < 4; ++c) x.put(g + c, v[c]);
  };

  auto single = [&](i64 j) VEK_INLINE_LAMBDA {
    const i64 lo = outside_lo(j), hi = outside_hi(j);
    const R y = x(j);
    if constexpr (F == form::column) {
      tpb::column_rows<false>(x, A.col(j), y, lo, hi);
      if constexpr (non_unit) x.put(j, a(j, j) * y);
    } else {
      R t = non_unit ? a(j, j) * y : y;
      if constexpr (sizeof(R) == 4 && !unit_stride) {
        for (i64 i = hi - 1; i >= lo; --i) t = t + a(i, j) * x(i);
      } else {
        for (i64 i = lo; i < hi; ++i) t = t + a(i, j) * x(i);
      }
      x.put(j, t);
    }
  };

  tpb::walk_groups(n, !plan.forward, plan, group, single);
}

template <class R>
void tpmv(const char* uplo_, const char* trans_, const char* diag_, const i64* n, const R* ap, R* x, const i64* incx) {
  tpb::run<vek::opt::trans_rule::n_else_t>(uplo_, trans_, diag_, n, incx, [&](auto u, auto t, auto d, auto s) {
    tpmv_path<R, u(), tpb::form_of(t()), d(), s()>(*n, ap, x, *incx);
  });
}

}  // namespace

VEK_TPB_PACKED(vek_blas_qj_stpmv, float, tpmv<float>)
VEK_TPB_PACKED(vek_blas_qj_dtpmv, double, tpmv<double>)
