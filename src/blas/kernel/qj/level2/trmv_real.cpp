// Real triangular multiply of one diagonal block, x := op(A)*x in place: vek_blas_qj_dtrmv_in and
// vek_blas_qj_strmv_in, one template over the element type.
//
// r = n mod 4 single columns and groups of four columns whose x values t0..t3 are read before the
// group writes anything. Sums run left to right as written; a diagonal product is replaced by the
// x value itself for a unit diagonal, and the diagonal is then never read.
//   no transpose, upper: singles 1..r (x(i) += A(i,j)*x(j) for i < j, then x(j) *= A(j,j)), then
//     groups ascending: x(i) = (((x(i) + A(i,j)t0) + A(i,j+1)t1) + A(i,j+2)t2) + A(i,j+3)t3 above
//     the group, the group's triangle diagonal first;
//   no transpose, lower: singles n..n-r+1, then groups descending, the triangle diagonal first,
//     then the rows below from the group's last column to its first;
//   transposed, upper: groups descending (triangle diagonal first, then the four-column dot over
//     the rows above), then singles r..1 (diagonal term, then the one-column dot);
//   transposed, lower: groups ascending, then singles 4q+1..n.
// Dot loops (trmv_lanes.hpp): the one-column dot 8 rows a step (double: four two-lane
// accumulators; single: two four-lane ones) after a peel aligning x; the four-column dot one
// accumulator per column, 2 (double) or 4 (single) rows a step, after a peel aligning column j
// (upper) or j+3 (lower). Other increments: no groups in the transposed forms, every column alone
// (upper descending, lower ascending), its dot double 8 rows a step after a peel aligning the
// column of A, single eight partial sums taking the k-th row of each step of 8, added first to
// eighth, the rows left then added from the last back to the first; a unit column without rows is
// skipped. Updates have no order question.
//
// The loops run in SSE registers (trmv_lanes.hpp), each lane taking the rows the sums above give
// it, so the bits are those of the scalar order. With a unit increment the updates go 8 rows a
// trip after a peel that aligns x (x then read and written aligned, A unaligned); the strided
// no-transpose code and the single strided dot stay scalar.
//
// Elements may lie at any byte address: scalar steps use unaligned element access, and a vector
// loop runs only after its alignment test.
#include <cstdint>

#include "blas/kernel/qj/level2/trmv.h"
#include "blas/kernel/qj/level2/trmv_lanes.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
using vek::opt::diag;
using vek::opt::uplo;
using vek::trmv::split;
using vek::trmv::split_of;
namespace sse = vek::sse;

template <class R>
constexpr int lanes = 16 / sizeof(R);

template <class R>
i64 peel_of(const void* p) {
  if constexpr (sizeof(R) == 8) {
    return vek::trmv::peel_8(p);
  } else {
    return vek::trmv::peel_4(p);
  }
}

template <class R>
void trmv_in(const char* puplo, const char* ptrans, const char* pdiag, const i64* pn, const R* a, const i64* plda,
             R* x, const i64* pincx) {
  const uplo u = vek::opt::decode_uplo(puplo);
  const bool trans = !vek::opt::letter_is(ptrans, 'N');
  const bool unit = vek::opt::decode_diag(pdiag) == diag::unit;
  const i64 n = *pn;
  if (n <= 0) return;
  const i64 lda = *plda, inc = *pincx;
  R* x1 = x + vek::start_offset(n, inc);
  auto A = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return vek::load(a, (i - 1) + (j - 1) * lda); };
  auto pA = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return a + (i - 1) + (j - 1) * lda; };
  auto X = [&](i64 k) VEK_INLINE_LAMBDA { return vek::load(x1, (k - 1) * inc); };
  auto pX = [&](i64 k) VEK_INLINE_LAMBDA { return x1 + (k - 1) * inc; };
  auto setX = [&](i64 k, R v) VEK_INLINE_LAMBDA { vek::store(x1, (k - 1) * inc, v); };
  // The diagonal product of entry j with the value v.
  auto dg = [&](i64 j, R v) VEK_INLINE_LAMBDA { return unit ? v : A(j, j) * v; };
  constexpr int L = lanes<R>;
  const i64 r = n % 4, q = n / 4;

  // Registers: the L entries of x or of a column of A from row i on (any byte address), and one
  // value in every lane.
  auto vA = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return sse::loadu_as<R>(pA(i, j)); };
  auto vXu = [&](i64 k) VEK_INLINE_LAMBDA { return sse::loadu_as<R>(pX(k)); };
  auto vX = [&](i64 k) VEK_INLINE_LAMBDA { return sse::load(pX(k)); };  // x aligned at k

  if (!trans) {
    // Rows lo..hi of x updated by one(i) (scalar) or vec(i) (rows i..i+L-1, x aligned at i): with
    // a unit increment 8 rows a step after a peel that aligns x, else one row at a time. Each row
    // gets the same sum on either path.
    auto rows = [&](i64 lo, i64 hi, auto one, auto vec) VEK_INLINE_LAMBDA {
      const i64 m = hi - lo + 1;
      if (m <= 0) return;
      split sp = inc == 1 ? split_of(m, 8, 8, peel_of<R>(pX(lo))) : split{0, 0};
      i64 e = 0;
      if (sp.vend > sp.p) {
        for (; e < sp.p; ++e) one(lo + e);
        for (; e < sp.vend; e += 8) {
          vec(lo + e);
          vec(lo + e + L);
          if constexpr (L == 2) {
            vec(lo + e + 4);
            vec(lo + e + 6);
          }
        }
      }
      for (; e < m; ++e) one(lo + e);
    };
    if (u == uplo::upper) {
      for (i64 j = 1; j <= r; ++j) {
        R xj = X(j);
        const auto vj = sse::splat(xj);
        rows(
            1, j - 1, [&](i64 i) VEK_INLINE_LAMBDA { setX(i, X(i) + A(i, j) * xj); },
            [&](i64 i) VEK_INLINE_LAMBDA { sse::store(pX(i), sse::add(vX(i), sse::mul(vA(i, j), vj))); });
        if (!unit) setX(j, xj * A(j, j));
      }
      for (i64 j = r + 1; j + 3 <= n; j += 4) {
        R t0 = X(j), t1 = X(j + 1), t2 = X(j + 2), t3 = X(j + 3);
        const auto v0 = sse::splat(t0), v1 = sse::splat(t1), v2 = sse::splat(t2), v3 = sse::splat(t3);
        rows(
            1, j - 1,
            [&](i64 i) VEK_INLINE_LAMBDA {
              setX(i, (((X(i) + A(i, j) * t0) + A(i, j + 1) * t1) + A(i, j + 2) * t2) + A(i, j + 3) * t3);
            },
            [&](i64 i) VEK_INLINE_LAMBDA {
              auto s = sse::add(vX(i), sse::mul(vA(i, j), v0));
              s = sse::add(s, sse::mul(vA(i, j + 1), v1));
              s = sse::add(s, sse::mul(vA(i, j + 2), v2));
              sse::store(pX(i), sse::add(s, sse::mul(vA(i, j + 3), v3)));
            });
        setX(j, ((dg(j, t0) + A(j, j + 1) * t1) + A(j, j + 2) * t2) + A(j, j + 3) * t3);
        setX(j + 1, (dg(j + 1, t1) + A(j + 1, j + 2) * t2) + A(j + 1, j + 3) * t3);
        setX(j + 2, dg(j + 2, t2) + A(j + 2, j + 3) * t3);
        setX(j + 3, dg(j + 3, t3));
      }
    } else {
      for (i64 j = n; j > n - r; --j) {
        R xj = X(j);
        const auto vj = sse::splat(xj);
        rows(
            j + 1, n, [&](i64 i) VEK_INLINE_LAMBDA { setX(i, X(i) + A(i, j) * xj); },
            [&](i64 i) VEK_INLINE_LAMBDA { sse::store(pX(i), sse::add(vX(i), sse::mul(vA(i, j), vj))); });
        if (!unit) setX(j, xj * A(j, j));
      }
      for (i64 j = n - r - 3; j >= 1; j -= 4) {
        R t0 = X(j), t1 = X(j + 1), t2 = X(j + 2), t3 = X(j + 3);
        const auto v0 = sse::splat(t0), v1 = sse::splat(t1), v2 = sse::splat(t2), v3 = sse::splat(t3);
        setX(j + 3, ((dg(j + 3, t3) + A(j + 3, j + 2) * t2) + A(j + 3, j + 1) * t1) + A(j + 3, j) * t0);
        setX(j + 2, (dg(j + 2, t2) + A(j + 2, j + 1) * t1) + A(j + 2, j) * t0);
        setX(j + 1, dg(j + 1, t1) + A(j + 1, j) * t0);
        setX(j, dg(j, t0));
        rows(
            j + 4, n,
            [&](i64 i) VEK_INLINE_LAMBDA {
              setX(i, (((X(i) + A(i, j + 3) * t3) + A(i, j + 2) * t2) + A(i, j + 1) * t1) + A(i, j) * t0);
            },
            [&](i64 i) VEK_INLINE_LAMBDA {
              auto s = sse::add(vX(i), sse::mul(vA(i, j + 3), v3));
              s = sse::add(s, sse::mul(vA(i, j + 2), v2));
              s = sse::add(s, sse::mul(vA(i, j + 1), v1));
              sse::store(pX(i), sse::add(s, sse::mul(vA(i, j), v0)));
            });
      }
    }
    return;
  }

  if (inc == 1) {
    // The one-column dot over rows lo..hi (ascending) of column j, started from s: 8 rows a step
    // in 8 / L accumulators after a peel that aligns x.
    auto one_column = [&](R s, i64 j, i64 lo, i64 hi) VEK_INLINE_LAMBDA {
      const i64 m = hi - lo + 1;
      split sp = split_of(m, 8, 8, m > 0 ? peel_of<R>(pX(lo)) : 0);
      return vek::trmv::lane_sum<8 / L, 8, true>(
          s, m, sp, [&](i64 k) VEK_INLINE_LAMBDA { return A(lo + k, j) * X(lo + k); },
          [&](i64 k) VEK_INLINE_LAMBDA { return sse::mul(vA(lo + k, j), vX(lo + k)); });
    };
    // The four-column dot over rows lo..hi of columns j..j+3, L rows a step, one accumulator per
    // column, the peel keyed on column key; x is loaded once for the four columns.
    auto four_columns = [&](R (&s)[4], i64 j, i64 lo, i64 hi, i64 key) VEK_INLINE_LAMBDA {
      const i64 m = hi - lo + 1;
      split sp = split_of(m, L, L, m > 0 ? peel_of<R>(pA(lo, key)) : 0);
      vek::trmv::lane_sums<4, 1, L, true>(
          s, m, sp, [&](int k, i64 e) VEK_INLINE_LAMBDA { return A(lo + e, j + k) * X(lo + e); },
          [&](i64 e, sse::reg<R>* v) VEK_INLINE_LAMBDA {
            const auto xv = vXu(lo + e);
            for (int k = 0; k < 4; ++k) v[k] = sse::mul(vA(lo + e, j + k), xv);
          });
    };
    if (u == uplo::upper) {
      for (i64 j = n - 3; j >= r + 1; j -= 4) {
        R t0 = X(j), t1 = X(j + 1), t2 = X(j + 2), t3 = X(j + 3);
        R s[4] = {dg(j, t0), dg(j + 1, t1) + A(j, j + 1) * t0, (dg(j + 2, t2) + A(j + 1, j + 2) * t1) + A(j, j + 2) * t0,
                  ((dg(j + 3, t3) + A(j + 2, j + 3) * t2) + A(j + 1, j + 3) * t1) + A(j, j + 3) * t0};
        four_columns(s, j, 1, j - 1, j);
        for (int k = 0; k < 4; ++k) setX(j + k, s[k]);
      }
      for (i64 j = r; j >= 1; --j) setX(j, one_column(dg(j, X(j)), j, 1, j - 1));
    } else {
      for (i64 j = 1; j <= 4 * q - 3; j += 4) {
        R t0 = X(j), t1 = X(j + 1), t2 = X(j + 2), t3 = X(j + 3);
        R s[4] = {((dg(j, t0) + A(j + 1, j) * t1) + A(j + 2, j) * t2) + A(j + 3, j) * t3,
                  (dg(j + 1, t1) + A(j + 2, j + 1) * t2) + A(j + 3, j + 1) * t3, dg(j + 2, t2) + A(j + 3, j + 2) * t3,
                  dg(j + 3, t3)};
        four_columns(s, j, j + 4, n, j + 3);
        for (int k = 0; k < 4; ++k) setX(j + k, s[k]);
      }
      for (i64 j = 4 * q + 1; j <= n; ++j) setX(j, one_column(dg(j, X(j)), j, j + 1, n));
    }
    return;
  }

  // Other increments: every column alone.
  auto strided = [&](R s, i64 j, i64 lo, i64 hi) VEK_INLINE_LAMBDA {
    const i64 m = hi - lo + 1;
    auto term = [&](i64 k) VEK_INLINE_LAMBDA { return A(lo + k, j) * X(lo + k); };
    if constexpr (L == 2) {
      // Four two-lane accumulators, x gathered in pairs, after a peel that aligns the column.
      split sp = split_of(m, 8, 8, m > 0 ? peel_of<R>(pA(lo, j)) : 0);
      return vek::trmv::lane_sum<4, 8, true>(s, m, sp, term, [&](i64 k) VEK_INLINE_LAMBDA {
        return sse::mul(sse::load(pA(lo + k, j)), sse::set_lanes(X(lo + k), X(lo + k + 1)));
      });
    } else {
      if (m < 8) {
        for (i64 k = 0; k < m; ++k) s = s + term(k);
        return s;
      }
      R p[8] = {s, 0, 0, 0, 0, 0, 0, 0};
      const i64 g = m / 8 * 8;
      for (i64 k = 0; k < g; ++k) p[k % 8] = p[k % 8] + term(k);
      s = p[0];
      for (int k = 1; k < 8; ++k) s = s + p[k];
      for (i64 k = m - 1; k >= g; --k) s = s + term(k);
      return s;
    }
  };
  if (u == uplo::upper) {
    for (i64 j = n; j >= 1; --j) {
      if (unit && j == 1) continue;
      setX(j, strided(dg(j, X(j)), j, 1, j - 1));
    }
  } else {
    for (i64 j = 1; j <= n; ++j) {
      if (unit && j == n) continue;
      setX(j, strided(dg(j, X(j)), j, j + 1, n));
    }
  }
}

}  // namespace

VEK_API void vek_blas_qj_dtrmv_in(const char* uplo, const char* trans, const char* diag, const i64* n, const double* a,
                                  const i64* lda, double* x, const i64* incx, i64, i64, i64) {
  trmv_in<double>(uplo, trans, diag, n, a, lda, x, incx);
}
VEK_API void vek_blas_qj_strmv_in(const char* uplo, const char* trans, const char* diag, const i64* n, const float* a,
                                  const i64* lda, float* x, const i64* incx, i64, i64, i64) {
  trmv_in<float>(uplo, trans, diag, n, a, lda, x, incx);
}
