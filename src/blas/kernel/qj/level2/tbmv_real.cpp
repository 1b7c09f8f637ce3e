// Real band triangular multiply x := op(A)*x, vek_blas_qj_stbmv and vek_blas_qj_dtbmv, one template
// over (type, triangle, form, diagonal, stride). Indices below are 1-based, as in the band layout.
//
// m = min(n, k) columns have their band cut off by the edge of the matrix, d = n - k are full.
// Every product and sum is one rounding in the element type; nothing fused, no value tested; a
// unit diagonal never reads the diagonal.
//   column form, unit stride, upper: pairs (j, j+1) of the first m columns, then column m alone
//     when m is odd; then pairs of the full columns k+1.., then column n alone when d is odd. A pair
//     takes t1 = x(j), t2 = x(j+1); the row only column j holds gets A(j-k,j)*t1; each shared row
//     (x(i) + A(i,j)t1) + A(i,j+1)t2; then x(j) *= A(j,j), x(j+1) *= A(j+1,j+1); then x(j) +=
//     A(j,j+1)*t2. Every x(i) so receives what the general stride gives it, in the same order.
//   column form, unit stride, lower: the mirror from the last column, pairs (j-1, j); a shared row
//     of a pair among the last m columns takes column j's product first, one among the full
//     columns column j-1's product first.
//   column form, general stride: one column at a time (upper ascending, lower descending), the
//     rows of its band, then x(j) *= A(j,j).
//   row form, unit stride: each result from A(j,j)*x(j) (x(j) for a unit diagonal) adds the
//     products of its band rows in ascending row order (upper results from n down, lower from 1 up,
//     so every x(i) read is still its entry value), one partial sum per register lane after a
//     lead-in that aligns x (tri_packed_band.hpp: group_rows).
//   row form, general stride: the band rows outward from the diagonal into the strided sums of
//     tri_packed_band.hpp (eight running sums over blocks of eight rows; single precision chains
//     them and takes the leftover rows from the farthest inward, double precision combines them as
//     four two-lane sums and continues outward).
// The column-form row loops of a pair run on 128-bit registers element by element, which changes
// no bit.
//
// Elements may lie at any byte address. Memory touched: the band of the triangle (without the
// diagonal for a unit diagonal; never the corner of the band array or the rows past k+1) and the n
// elements of x.
#include <algorithm>

#include "blas/kernel/qj/level2/tri_packed_band.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using namespace vek::tpb::names;

// x(i) := (x(i) + c1[i]*t1) + c2[i]*t2 for i in [lo, hi] (pointers already at row 1 of their
// columns, x 1-based and contiguous when Unit).
template <class R, bool Unit, class X>
VEK_INLINE void pair_rows(const X& x, const R* c1, R t1, const R* c2, R t2, i64 lo, i64 hi) {
  i64 i = lo;
  if constexpr (Unit) {
    constexpr int L = sse::lanes<R>;
    if (reinterpret_cast<std::uintptr_t>(x.p) % sizeof(R) == 0) {
      const sse::reg<R> v1 = sse::splat(t1), v2 = sse::splat(t2);
      R* xb = x.p - 1;
      for (; i + L - 1 <= hi; i += L) {
        auto s = sse::add(sse::loadu(xb + i), sse::mul(sse::loadu(c1 + i), v1));
        sse::storeu(xb + i, sse::add(s, sse::mul(sse::loadu(c2 + i), v2)));
      }
    }
  }
  for (; i <= hi; ++i) x.put(i - 1, (x(i - 1) + vek::load(c1, i) * t1) + vek::load(c2, i) * t2);
}

template <class R, uplo U, form F, diag D, stride S>
void tbmv_path(i64 n, i64 k, const R* a, i64 lda, R* xp, i64 incx) {
  constexpr bool unit_stride = S == stride::unit;
  constexpr bool non_unit = D == diag::non_unit;
  constexpr bool upper = U == uplo::upper;
  const tpb::band1<R> B{a, lda, k, n, upper};
  const auto xw = tpb::walk1<unit_stride>(xp, n, incx);
  const auto& xv = xw.v;
  auto X = [&](i64 i) VEK_INLINE_LAMBDA { return xw(i); };
  auto put = [&](i64 i, R v) VEK_INLINE_LAMBDA { xw.put(i, v); };
  auto col = [&](i64 j) VEK_INLINE_LAMBDA { return B.col(j); };
  auto A = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return B.at(i, j); };
  auto scale = [&](i64 j) VEK_INLINE_LAMBDA {
    if constexpr (non_unit) put(j, X(j) * A(j, j));
  };
  const i64 m = std::min(n, k), d = n - k;

  if constexpr (F == form::column) {
    // One column: x(i) += A(i,j)*t over its band rows, then its diagonal.
    auto column = [&](i64 j) VEK_INLINE_LAMBDA {
      tpb::column_rows<false>(xv, col(j) + 1, X(j), B.lo(j) - 1, B.hi(j));
      scale(j);
    };
    if constexpr (!unit_stride) {
      if (upper)
        for (i64 j = 1; j <= n; ++j) column(j);
      else
        for (i64 j = n; j >= 1; --j) column(j);
    } else if constexpr (upper) {
      for (i64 j = 1; j + 1 <= m; j += 2) {
        const R t1 = X(j), t2 = X(j + 1);
        pair_rows<R, true>(xv, col(j), t1, col(j + 1), t2, 1, j - 1);
        scale(j);
        scale(j + 1);
        put(j, X(j) + A(j, j + 1) * t2);
      }
      if (m % 2 == 1) column(m);
      if (d >= 2) {
        for (i64 j = k + 1; j + 1 <= k + d; j += 2) {
          const R t1 = X(j), t2 = X(j + 1);
          if (k >= 1) put(j - k, X(j - k) + A(j - k, j) * t1);
          pair_rows<R, true>(xv, col(j), t1, col(j + 1), t2, j - k + 1, j - 1);
          scale(j);
          scale(j + 1);
          if (k >= 1) put(j, X(j) + A(j, j + 1) * t2);
        }
      }
      if (d >= 1 && d % 2 == 1) column(n);
    } else {
      for (i64 j = n; j - 1 > n - 2 * (m / 2); j -= 2) {
        const R t1 = X(j - 1), t2 = X(j);
        pair_rows<R, true>(xv, col(j), t2, col(j - 1), t1, j + 1, n);
        scale(j);
        scale(j - 1);
        put(j, X(j) + A(j, j - 1) * t1);
      }
      if (m % 2 == 1) column(n - 2 * (m / 2));
      if (d >= 2) {
        for (i64 j = d; j >= 2; j -= 2) {
          const R t1 = X(j - 1), t2 = X(j);
          if (k >= 1) put(j + k, X(j + k) + A(j + k, j) * t2);
          pair_rows<R, true>(xv, col(j - 1), t1, col(j), t2, j + 1, j + k - 1);
          scale(j);
          scale(j - 1);
          if (k >= 1) put(j, X(j) + A(j, j - 1) * t1);
        }
      }
      if (d >= 1 && d % 2 == 1) column(1);
    }
  } else {
    // One result: the diagonal term, then its band rows.
    auto result = [&](i64 j) VEK_INLINE_LAMBDA {
      const R s0 = non_unit ? A(j, j) * X(j) : X(j);
      const R* c = col(j);
      R s = s0;
      if constexpr (unit_stride) {
        const i64 r0 = B.lo(j), r1 = B.hi(j);
        R v[1] = {s};
        const R* const cc[1] = {c + r0};
        tpb::group_rows<R, false, 1>(v, cc, xv.p + (r0 - 1), 0, r1 - r0 + 1);
        s = v[0];
      } else {
        // Walk order q = 0, 1, ...: outward from the diagonal.
        const i64 rows = B.hi(j) - B.lo(j) + 1;
        const i64 step = upper ? -1 : 1;
        s = tpb::strided_sum<R, false>(s, rows, [&](i64 q) VEK_INLINE_LAMBDA {
          const i64 i = j + step * (q + 1);
          return vek::load(c, i) * X(i);
        });
      }
      put(j, s);
    };
    if (upper)
      for (i64 j = n; j >= 1; --j) result(j);
    else
      for (i64 j = 1; j <= n; ++j) result(j);
  }
}

template <class R>
void tbmv(const char* uplo_, const char* trans_, const char* diag_, const i64* n, const i64* k, const R* a,
          const i64* lda, R* x, const i64* incx) {
  tpb::run<vek::opt::trans_rule::n_else_t>(uplo_, trans_, diag_, n, incx, [&](auto u, auto t, auto d, auto s) {
    tbmv_path<R, u(), tpb::form_of(t()), d(), s()>(*n, *k, a, *lda, x, *incx);
  });
}

}  // namespace

VEK_TPB_BAND(vek_blas_qj_stbmv, float, tbmv<float>)
VEK_TPB_BAND(vek_blas_qj_dtbmv, double, tbmv<double>)
