// Complex triangular multiply of one diagonal block, x := op(A)*x in place: vek_blas_qj_ctrmv_in
// and vek_blas_qj_ztrmv_in, one template over the element type.
//
// n mod 4 single indices and groups of four whose input values u0..u3 are read before the group
// writes. op(a) is a for the transpose and conj(a) for the conjugate transpose (the diagonal
// included); a unit diagonal replaces every diagonal product by the x value and is never read.
// Nothing is skipped for a zero x value.
//   column form (no transpose), upper: singles 1..c, groups ascending; lower: singles n..4q+1,
//     groups descending. Rows outside a group: x(i) = (((x(i) + p0) + p1) + p2) + p3 with the
//     products of the group's columns in the order the reference takes them (upper ascending,
//     lower descending); the group's own rows likewise in the reference's order: the diagonal
//     term, then the columns further from the diagonal.
//   dot form (transposed), upper: groups descending, then singles c..1; lower: groups ascending,
//     then singles 4q+1..n. A sum starts with its diagonal term and the group's other rows from
//     the diagonal outwards, then adds the rows outside in ascending order.
// Single complex sums those rows in two lanes (trmv_lanes.hpp: the running sum in lane 1, the rows
// of the vector part alternating between the lanes, lane 2 added to lane 1 after it): a single
// column 8 rows a step, keyed on its first x (incx = 1) or its first element of A (other
// increments); a group 2 rows a step keyed on column c at row 1 (upper) or column c+3 at row c+4
// (lower). Double complex adds them one at a time.
//
// Elements may lie at any byte address: all access is by unaligned element loads and stores.
#include <cstdint>

#include "blas/kernel/qj/level2/trmv.h"
#include "blas/kernel/qj/level2/trmv_lanes.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
using vek::opt::diag;
using vek::opt::trans;
using vek::opt::uplo;
using vek::trmv::split;
using vek::trmv::split_of;

template <class C>
void trmv_in(const char* puplo, const char* ptrans, const char* pdiag, const i64* pn, const C* a, const i64* plda,
             C* x, const i64* pincx) {
  const uplo u = vek::opt::decode_uplo(puplo);
  const trans o = vek::opt::decode_trans<vek::opt::trans_rule::n_t_else_c>(ptrans);
  const bool unit = vek::opt::decode_diag(pdiag) == diag::unit;
  const i64 n = *pn;
  if (n <= 0) return;
  const i64 lda = *plda, inc = *pincx;
  constexpr bool lanes = sizeof(C) == 8;  // single complex sums its dots in two lanes
  C* x1 = x + vek::start_offset(n, inc);
  auto A = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return vek::load(a, (i - 1) + (j - 1) * lda); };
  auto pA = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return a + (i - 1) + (j - 1) * lda; };
  auto X = [&](i64 k) VEK_INLINE_LAMBDA { return vek::load(x1, (k - 1) * inc); };
  auto pX = [&](i64 k) VEK_INLINE_LAMBDA { return x1 + (k - 1) * inc; };
  auto setX = [&](i64 k, C v) VEK_INLINE_LAMBDA { vek::store(x1, (k - 1) * inc, v); };
  const i64 c = n % 4, q = n / 4;

  if (o == trans::n) {
    // The column products: t*A(i,j) for single complex, A(i,j)*t for double complex.
    auto cp = [&](i64 i, i64 j, C t) VEK_INLINE_LAMBDA { return lanes ? vek::mul(t, A(i, j)) : vek::mul(A(i, j), t); };
    auto dg = [&](i64 j, C v) VEK_INLINE_LAMBDA { return unit ? v : vek::mul(A(j, j), v); };
    auto add = [](C p, C s) VEK_INLINE_LAMBDA { return vek::add(p, s); };
    if (u == uplo::upper) {
      for (i64 j = 1; j <= c; ++j) {
        C t = X(j);
        for (i64 i = 1; i < j; ++i) setX(i, add(X(i), cp(i, j, t)));
        setX(j, dg(j, t));
      }
      for (i64 g = c + 1; g + 3 <= n; g += 4) {
        C t[4] = {X(g), X(g + 1), X(g + 2), X(g + 3)};
        for (i64 i = 1; i < g; ++i) {
          C s = X(i);
          for (int l = 0; l < 4; ++l) s = add(s, cp(i, g + l, t[l]));
          setX(i, s);
        }
        for (int k = 0; k < 4; ++k) {
          C s = dg(g + k, t[k]);
          for (int l = k + 1; l < 4; ++l) s = add(s, cp(g + k, g + l, t[l]));
          setX(g + k, s);
        }
      }
    } else {
      for (i64 j = n; j > 4 * q; --j) {
        C t = X(j);
        for (i64 i = j + 1; i <= n; ++i) setX(i, add(X(i), cp(i, j, t)));
        setX(j, dg(j, t));
      }
      for (i64 g = 4 * q - 3; g >= 1; g -= 4) {
        C t[4] = {X(g), X(g + 1), X(g + 2), X(g + 3)};
        for (int k = 3; k >= 0; --k) {
          C s = dg(g + k, t[k]);
          for (int l = k - 1; l >= 0; --l) s = add(s, cp(g + k, g + l, t[l]));
          setX(g + k, s);
        }
        for (i64 i = g + 4; i <= n; ++i) {
          C s = X(i);
          for (int l = 3; l >= 0; --l) s = add(s, cp(i, g + l, t[l]));
          setX(i, s);
        }
      }
    }
    return;
  }

  auto opA = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return o == trans::c ? vek::conj(A(i, j)) : A(i, j); };
  auto dg = [&](i64 j, C v) VEK_INLINE_LAMBDA { return unit ? v : vek::mul(opA(j, j), v); };
  // s + opA(i, j)*x(i) over the rows lo..hi ascending, the vector part by sp.
  auto dot = [&](C s, i64 j, i64 lo, i64 hi, split sp) VEK_INLINE_LAMBDA {
    const i64 m = hi - lo + 1;
    if (!lanes) sp = {0, 0};
    return vek::trmv::lane_sum<2, 2, true>(s, m, sp, [&](i64 k) { return vek::mul(opA(lo + k, j), X(lo + k)); });
  };
  auto single_split = [&](i64 j, i64 lo, i64 hi) VEK_INLINE_LAMBDA {
    const i64 m = hi - lo + 1;
    if (m <= 0) return split{0, 0};
    return split_of(m, 8, 8, vek::trmv::peel_8(inc == 1 ? static_cast<const void*>(pX(lo)) : pA(lo, j)));
  };
  if (u == uplo::upper) {
    for (i64 g = n - 3; g >= c + 1; g -= 4) {
      C s[4];
      for (int k = 0; k < 4; ++k) {
        s[k] = dg(g + k, X(g + k));
        for (int l = k - 1; l >= 0; --l) s[k] = vek::add(s[k], vek::mul(opA(g + l, g + k), X(g + l)));
      }
      const i64 m = g - 1;
      split sp = m > 0 ? split_of(m, 2, 2, vek::trmv::peel_8(pA(1, g))) : split{0, 0};
      for (int k = 0; k < 4; ++k) s[k] = dot(s[k], g + k, 1, g - 1, sp);
      for (int k = 0; k < 4; ++k) setX(g + k, s[k]);
    }
    for (i64 j = c; j >= 1; --j) setX(j, dot(dg(j, X(j)), j, 1, j - 1, single_split(j, 1, j - 1)));
  } else {
    for (i64 g = 1; g + 3 <= 4 * q; g += 4) {
      C s[4];
      for (int k = 0; k < 4; ++k) {
        s[k] = dg(g + k, X(g + k));
        for (int l = k + 1; l < 4; ++l) s[k] = vek::add(s[k], vek::mul(opA(g + l, g + k), X(g + l)));
      }
      const i64 m = n - g - 3;
      split sp = m > 0 ? split_of(m, 2, 2, vek::trmv::peel_8(pA(g + 4, g + 3))) : split{0, 0};
      for (int k = 0; k < 4; ++k) s[k] = dot(s[k], g + k, g + 4, n, sp);
      for (int k = 0; k < 4; ++k) setX(g + k, s[k]);
    }
    for (i64 j = 4 * q + 1; j <= n; ++j) setX(j, dot(dg(j, X(j)), j, j + 1, n, single_split(j, j + 1, n)));
  }
}

}  // namespace

VEK_API void vek_blas_qj_ctrmv_in(const char* uplo, const char* trans, const char* diag, const i64* n,
                                  const vek_complex8* a, const i64* lda, vek_complex8* x, const i64* incx, i64, i64,
                                  i64) {
  trmv_in<vek_complex8>(uplo, trans, diag, n, a, lda, x, incx);
}
VEK_API void vek_blas_qj_ztrmv_in(const char* uplo, const char* trans, const char* diag, const i64* n,
                                  const vek_complex16* a, const i64* lda, vek_complex16* x, const i64* incx, i64, i64,
                                  i64) {
  trmv_in<vek_complex16>(uplo, trans, diag, n, a, lda, x, incx);
}
