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
// Registers: two single-complex values in an f4, one double-complex value in a d2; a complex
// product p*q is addsub(dup_re(p)*q, dup_im(p)*swap(q)), the roundings of vek::mul(p, q) in its
// operand order. The single-complex column updates go 8 rows (single column) or 4 rows (group) a
// trip with a unit increment, after a peel that aligns their first x; other increments singly.
//
// Elements may lie at any byte address: scalar steps use unaligned element access, and a vector
// loop that reads x aligned runs only after its alignment test.
#include <cstdint>
#include <type_traits>

#include "blas/kernel/qj/level2/trmv.h"
#include "blas/kernel/qj/level2/gemv_complex_lanes.hpp"
#include "blas/kernel/qj/level2/trmv_lanes.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
using vek::opt::diag;
using vek::opt::trans;
using vek::opt::uplo;
using vek::trmv::split;
using vek::trmv::split_of;
namespace sse = vek::sse;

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
  using V = vek::trmv::reg_of<C>;

  // Registers: rA/rX the value at one address (double complex) or the two values from it
  // (single complex), at any byte address; rXa the same for x aligned at k.
  auto rA = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return vek::trmv::load_cx(pA(i, j)); };
  auto rX = [&](i64 k) VEK_INLINE_LAMBDA { return vek::trmv::load_cx(pX(k)); };
  auto rXa = [&](i64 k) VEK_INLINE_LAMBDA { return vek::trmv::load_cx_peeled(pX(k)); };
  auto putX = [&](i64 k, V v) VEK_INLINE_LAMBDA {
    if constexpr (lanes) {
      sse::store(reinterpret_cast<float*>(pX(k)), v);  // x aligned at k
    } else {
      sse::storeu_as(pX(k), v);
    }
  };

  if (o == trans::n) {
    // The column products: t*A(i,j) for single complex, A(i,j)*t for double complex; tv holds t
    // in every lane, ts its parts swapped.
    auto cp = [&](i64 i, i64 j, C t) VEK_INLINE_LAMBDA { return lanes ? vek::mul(t, A(i, j)) : vek::mul(A(i, j), t); };
    auto cpv = [&](i64 i, i64 j, V tv, V ts) VEK_INLINE_LAMBDA {
      const V av = rA(i, j);
      return lanes ? vek::gemv_complex::mul_dup(tv, av, sse::swap_parts(av)) : vek::gemv_complex::mul_dup(av, tv, ts);
    };
    auto dg = [&](i64 j, C v) VEK_INLINE_LAMBDA { return unit ? v : vek::mul(A(j, j), v); };
    auto add = [](C p, C s) VEK_INLINE_LAMBDA { return vek::add(p, s); };
    // Rows lo..hi updated by one(i) (scalar) or vec(i) (the rows of one register from i on). Single
    // complex with a unit increment: `step` rows a trip after a peel that aligns x, the rest one at
    // a time; other increments one at a time. Double complex: every row in its own register. A
    // row gets the same sum on every path.
    auto rows = [&](i64 lo, i64 hi, i64 step, auto one, auto vec) VEK_INLINE_LAMBDA {
      const i64 m = hi - lo + 1;
      if (m <= 0) return;
      i64 e = 0;
      if constexpr (lanes) {
        split sp = inc == 1 ? split_of(m, step, step, vek::trmv::peel_8(pX(lo))) : split{0, 0};
        if (sp.vend > sp.p) {
          for (; e < sp.p; ++e) one(lo + e);
          for (; e < sp.vend; e += 2) vec(lo + e);
        }
        for (; e < m; ++e) one(lo + e);
      } else {
        for (; e < m; ++e) vec(lo + e);
      }
    };
    auto single = [&](i64 j, i64 lo, i64 hi) VEK_INLINE_LAMBDA {
      C t = X(j);
      const V tv = vek::trmv::splat_cx(t), ts = sse::swap_parts(tv);
      rows(
          lo, hi, 8, [&](i64 i) VEK_INLINE_LAMBDA { setX(i, add(X(i), cp(i, j, t))); },
          [&](i64 i) VEK_INLINE_LAMBDA { putX(i, sse::add(rXa(i), cpv(i, j, tv, ts))); });
      setX(j, dg(j, t));
    };
    // The rows lo..hi outside group g, its columns (input values t) added in the order of `order`.
    auto outside = [&](i64 g, const C (&t)[4], i64 lo, i64 hi, const int (&order)[4]) VEK_INLINE_LAMBDA {
      V tv[4], ts[4];
      for (int l = 0; l < 4; ++l) {
        tv[l] = vek::trmv::splat_cx(t[l]);
        ts[l] = sse::swap_parts(tv[l]);
      }
      rows(
          lo, hi, 4,
          [&](i64 i) VEK_INLINE_LAMBDA {
            C s = X(i);
            for (int l : order) s = add(s, cp(i, g + l, t[l]));
            setX(i, s);
          },
          [&](i64 i) VEK_INLINE_LAMBDA {
            V s = rXa(i);
            for (int l : order) s = sse::add(s, cpv(i, g + l, tv[l], ts[l]));
            putX(i, s);
          });
    };
    static constexpr int ascending[4] = {0, 1, 2, 3}, descending[4] = {3, 2, 1, 0};
    if (u == uplo::upper) {
      for (i64 j = 1; j <= c; ++j) single(j, 1, j - 1);
      for (i64 g = c + 1; g + 3 <= n; g += 4) {
        C t[4] = {X(g), X(g + 1), X(g + 2), X(g + 3)};
        outside(g, t, 1, g - 1, ascending);
        for (int k = 0; k < 4; ++k) {
          C s = dg(g + k, t[k]);
          for (int l = k + 1; l < 4; ++l) s = add(s, cp(g + k, g + l, t[l]));
          setX(g + k, s);
        }
      }
    } else {
      for (i64 j = n; j > 4 * q; --j) single(j, j + 1, n);
      for (i64 g = 4 * q - 3; g >= 1; g -= 4) {
        C t[4] = {X(g), X(g + 1), X(g + 2), X(g + 3)};
        for (int k = 3; k >= 0; --k) {
          C s = dg(g + k, t[k]);
          for (int l = k - 1; l >= 0; --l) s = add(s, cp(g + k, g + l, t[l]));
          setX(g + k, s);
        }
        outside(g, t, g + 4, n, descending);
      }
    }
    return;
  }

  const bool cj = o == trans::c;
  auto opA = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return cj ? vek::conj(A(i, j)) : A(i, j); };
  auto opAv = [&](i64 i, i64 j, V av) VEK_INLINE_LAMBDA { return cj ? sse::conj(av) : av; };
  auto dg = [&](i64 j, C v) VEK_INLINE_LAMBDA { return unit ? v : vek::mul(opA(j, j), v); };
  // The register of x's rows from k on: two single-complex values (contiguous, or gathered by the
  // increment), or one double-complex value.
  auto xreg = [&](i64 k) VEK_INLINE_LAMBDA {
    if constexpr (lanes) {
      return inc == 1 ? rX(k) : vek::trmv::gather_pair(pX(k), pX(k + 1));
    } else {
      return rX(k);
    }
  };
  // K sums s[k] + opA(i, j0 + k)*x(i) over the rows lo..hi ascending, the vector part by sp (single
  // complex two lanes a register, `Step` rows a trip; double complex one term at a time).
  auto dots = [&](auto kk, C* s, i64 j0, i64 lo, i64 hi, split sp, auto xload) VEK_INLINE_LAMBDA {
    constexpr int K = decltype(kk)::value;
    const i64 m = hi - lo + 1;
    if constexpr (lanes) {
      C t[K];
      for (int k = 0; k < K; ++k) t[k] = s[k];
      vek::trmv::lane_sums<K, 1, 2, true>(
          t, m, sp, [&](int k, i64 r) VEK_INLINE_LAMBDA { return vek::mul(opA(lo + r, j0 + k), X(lo + r)); },
          [&](i64 r, V* v) VEK_INLINE_LAMBDA {
            const V xv = xload(lo + r), xs = sse::swap_parts(xv);
            for (int k = 0; k < K; ++k) v[k] = vek::gemv_complex::mul_dup(opAv(lo + r, j0 + k, rA(lo + r, j0 + k)), xv, xs);
          });
      for (int k = 0; k < K; ++k) s[k] = t[k];
    } else {
      V t[K];
      for (int k = 0; k < K; ++k) t[k] = vek::trmv::splat_cx(s[k]);
      for (i64 r = 0; r < m; ++r) {
        const V xv = rX(lo + r), xs = sse::swap_parts(xv);
        for (int k = 0; k < K; ++k)
          t[k] = sse::add(t[k], vek::gemv_complex::mul_dup(opAv(lo + r, j0 + k, rA(lo + r, j0 + k)), xv, xs));
      }
      for (int k = 0; k < K; ++k) sse::storeu_as(&s[k], t[k]);
    }
  };
  auto group = [&](i64 g, i64 lo, i64 hi, i64 key_row, i64 key_col, bool upper) VEK_INLINE_LAMBDA {
    C s[4];
    for (int k = 0; k < 4; ++k) {
      s[k] = dg(g + k, X(g + k));
      if (upper)
        for (int l = k - 1; l >= 0; --l) s[k] = vek::add(s[k], vek::mul(opA(g + l, g + k), X(g + l)));
      else
        for (int l = k + 1; l < 4; ++l) s[k] = vek::add(s[k], vek::mul(opA(g + l, g + k), X(g + l)));
    }
    const i64 m = hi - lo + 1;
    split sp = lanes && m > 0 ? split_of(m, 2, 2, vek::trmv::peel_8(pA(key_row, key_col))) : split{0, 0};
    dots(std::integral_constant<int, 4>{}, s, g, lo, hi, sp, xreg);
    for (int k = 0; k < 4; ++k) setX(g + k, s[k]);
  };
  // A single column: 8 rows a trip keyed on its first x (unit increment, x then loaded aligned)
  // or on its first element of A (other increments, x gathered).
  auto single = [&](i64 j, i64 lo, i64 hi) VEK_INLINE_LAMBDA {
    C s[1] = {dg(j, X(j))};
    const i64 m = hi - lo + 1;
    split sp = lanes && m > 0 ? split_of(m, 8, 8,
                                         vek::trmv::peel_8(inc == 1 ? static_cast<const void*>(pX(lo)) : pA(lo, j)))
                              : split{0, 0};
    if (inc == 1) {
      dots(std::integral_constant<int, 1>{}, s, j, lo, hi, sp, rXa);
    } else {
      dots(std::integral_constant<int, 1>{}, s, j, lo, hi, sp, xreg);
    }
    setX(j, s[0]);
  };
  if (u == uplo::upper) {
    for (i64 g = n - 3; g >= c + 1; g -= 4) group(g, 1, g - 1, 1, g, true);
    for (i64 j = c; j >= 1; --j) single(j, 1, j - 1);
  } else {
    for (i64 g = 1; g + 3 <= 4 * q; g += 4) group(g, g + 4, n, g + 4, g + 3, false);
    for (i64 j = 4 * q + 1; j <= n; ++j) single(j, j + 1, n);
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
