// Complex packed triangular solve op(A)*x = b in place, vek_blas_qj_ctpsv and vek_blas_qj_ztpsv,
// one template over (type, triangle, form, conjugation, diagonal, stride).
//
// Groups of four unknowns and the n mod 4 singles, placed and ordered as in the real solves
// (tri_packed_band.hpp: tpsv_schedule), the blocks by the real tables tpsv_*; the double-complex
// general stride takes every unknown as a single. Products as in the complex multiply, each
// subtracted from the running value at once; the conjugate transpose conjugates every element of
// A it reads, the divisor included. The quotient (trsv_quotient.hpp) is formed in double
// precision (single complex) or in the 80-bit format (double complex), each part rounded once; a
// zero diagonal gives (NaN, NaN).
//   column form: the block, then every row outside takes (((x(i) - A(i,g1)z1) - A(i,g2)z2) -
//     A(i,g3)z3) - A(i,g4)z4; a single divides, then updates the rows of its column;
//   row form: running values from x subtract op(A(i,gk))x(i) over the solved rows (upper
//     ascending, lower descending), then the block; a single likewise. Double complex, lower,
//     transpose, unit stride: a single with two products takes them into two running values,
//     (x(j) - A(n,j)x(n)) + (0 - A(n-1,j)x(n-1)).
// On the unit stride the column-form row updates and the double-complex row sums run on registers,
// which changes no bit; the single-complex upper row sums of a group keep two partial values after
// a lead-in aligning x (tri_packed_band.hpp: cgroup_rows); its other row sums (lower, and upper
// on the general stride) hold two columns per register in the scalar order (cgroup_rows_walked).
//
// Elements may lie at any byte address. Memory touched: the triangle of ap (without the diagonal
// for a unit diagonal) and the n elements of x.
#include "blas/kernel/qj/level2/tri_packed_band.hpp"
#include "blas/kernel/qj/level2/trsv_quotient.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using namespace vek::tpb::names;

template <class C, uplo U, form F, conj Cj, diag D, stride S>
void tpsv_path(i64 n, const C* ap, C* xp, i64 incx) {
  constexpr bool unit_stride = S == stride::unit;
  constexpr bool non_unit = D == diag::non_unit;
  constexpr bool upper = U == uplo::upper;
  const vek::symv::packed_cols<const C> A{ap, n, U};
  const auto x = vek::symv::walk<unit_stride>(xp, n, incx);
  auto op = [&](i64 i, i64 j) VEK_INLINE_LAMBDA {
    const C a = vek::load(A.col(j), i);
    return Cj == conj::yes ? vek::conj(a) : a;
  };
  auto prod = [&](i64 i, i64 j, C v) VEK_INLINE_LAMBDA { return vek::mul(op(i, j), v); };
  auto divide = [&](C t, i64 j) VEK_INLINE_LAMBDA { return non_unit ? vek::quotient(t, op(j, j)) : t; };
  const tpb::block& B = tpb::tpsv_block<F>(U, S);
  constexpr tpb::schedule plan = tpb::tpsv_schedule(U, F);
  constexpr bool two_sums = !single_complex<C> && F == form::row && !upper && Cj == conj::no && unit_stride;


  auto group = [&](i64 g) VEK_INLINE_LAMBDA {
    C v[4];
    for (int c = 0; c < 4; ++c) v[c] = x(g + c);
    if constexpr (F == form::column) {
      tpb::solve_block<F>(B, g, v, x, prod, divide);
      const i64 lo = upper ? 0 : g + 4, hi = upper ? g : n;
      i64 i0 = lo;
      if constexpr (unit_stride) {
        // Registers over the rows, the same differences element by element.
        tpb::creg<C> zr[4], zi[4];
        for (int c = 0; c < 4; ++c) {
          zr[c] = sse::splat(v[c].re);
          zi[c] = sse::splat(v[c].im);
        }
        const tpb::group_cols<C> col(A, g);
        for (; i0 + tpb::per_reg<C> <= hi; i0 += tpb::per_reg<C>) {
          auto s = tpb::cload(x.p + i0);
          for (int c = 0; c < 4; ++c) s = sse::sub(s, tpb::cmul_split(tpb::cload(col.c[c] + i0), zr[c], zi[c]));
          tpb::cstore(x.p + i0, s);
        }
      }
      for (i64 i = i0; i < hi; ++i) {
        C s = x(i);
        for (int c = 0; c < 4; ++c) s = vek::sub(s, prod(i, g + c, v[c]));
        x.put(i, s);
      }
    } else {
      if constexpr (single_complex<C> && unit_stride && upper) {
        tpb::cgroup_rows<true, Cj == conj::yes>(v, tpb::group_cols<C>(A, g).c, x.p, 0, g);
      } else if constexpr (!single_complex<C> && unit_stride) {
        // Upper: rows 0..g-1 ascending; lower: rows n-1 down to g+4.
        const tpb::group_cols<C> col(A, g);
        if constexpr (upper)
          tpb::zgroup_rows<true, Cj == conj::yes>(v, col.c, x.p, 0, g, 1);
        else
          tpb::zgroup_rows<true, Cj == conj::yes>(v, col.c, x.p, n - 1, n - g - 4, -1);
      } else if constexpr (single_complex<C>) {
        // Upper on the general stride: rows 0..g-1 ascending; lower: rows n-1 down to g+4.
        const tpb::group_cols<C> col(A, g);
        if constexpr (upper)
          tpb::cgroup_rows_walked<Cj == conj::yes>(v, col.c, x, 0, g, 1);
        else
          tpb::cgroup_rows_walked<Cj == conj::yes>(v, col.c, x, n - 1, n - g - 4, -1);
      } else {
        // Double complex on the general stride takes every unknown as a single (below), so no
        // group comes here.
        static_assert(!single_complex<C> && !unit_stride);
      }
      tpb::solve_block<F>(B, g, v, x, prod, divide);
    }
  };

  auto single = [&](i64 j) VEK_INLINE_LAMBDA {
    if constexpr (F == form::column) {
      const C z = divide(x(j), j);
      x.put(j, z);
      if (upper)
        tpb::column_rows<true>(x, A.col(j), z, 0, j);
      else
        tpb::column_rows<true>(x, A.col(j), z, j + 1, n);
    } else {
      C t = x(j);
      if constexpr (upper) {
        for (i64 i = 0; i < j; ++i) t = vek::sub(t, prod(i, j, x(i)));
      } else if (two_sums && n - 1 - j == 2) {
        t = vek::add(vek::sub(t, prod(n - 1, j, x(n - 1))), vek::sub(vek::zero_of<C>(), prod(n - 2, j, x(n - 2))));
      } else {
        for (i64 i = n - 1; i > j; --i) t = vek::sub(t, prod(i, j, x(i)));
      }
      x.put(j, divide(t, j));
    }
  };

  if constexpr (!single_complex<C> && !unit_stride) {
    // Every unknown a single, in solve order.
    if (plan.forward)
      for (i64 j = 0; j < n; ++j) single(j);
    else
      for (i64 j = n - 1; j >= 0; --j) single(j);
  } else {
    tpb::walk_groups(n, upper, plan, group, single);
  }
}

template <class C>
void tpsv(const char* uplo_, const char* trans_, const char* diag_, const i64* n, const C* ap, C* x, const i64* incx) {
  tpb::run<vek::opt::trans_rule::n_t_else_c>(uplo_, trans_, diag_, n, incx, [&](auto u, auto t, auto d, auto s) {
    constexpr conj cj = tpb::conjugate_of(t());
    tpsv_path<C, u(), tpb::form_of(t()), cj, d(), s()>(*n, ap, x, *incx);
  });
}

}  // namespace

VEK_TPB_PACKED(vek_blas_qj_ctpsv, vek_complex8, tpsv<vek_complex8>)
VEK_TPB_PACKED(vek_blas_qj_ztpsv, vek_complex16, tpsv<vek_complex16>)
