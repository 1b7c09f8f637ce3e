// Right-side small-n kernels of the single-precision solve: X*op(A) = alpha*B, B overwritten by X,
// for one triangle and transposition each (strsm_rln, strsm_rlt, strsm_run, strsm_rut). n <= 0 or
// m <= 0 returns before anything of A or B is read.
//
// n = 1 .. 8: one straight-line case per n, diagonal kind and alpha = 1 (fixed_case): the used
// elements of A are loaded once, each row is solved in one visit in solve order, column j
// taking alpha*b_j (b_j when alpha is exactly 1), then the products of the columns solved before
// it from the farthest to the nearest, then (non-unit) a true division by a(j, j). With a unit
// diagonal and alpha 1 the column solved first is never written. Rows go four at a time in
// vectors and the rest one at a time; both paths perform the same operations on every element.
//
// n > 8: the general column loop (its column passes four rows per register, then one row at a
// time, the same operations in every lane). Left-looking (rln, run): each column in solve order is scaled,
// takes every solved column in increasing column number, and is multiplied by the reciprocal of
// its diagonal. Right-looking (rlt, rut): each column in solve order is multiplied by its
// reciprocal, subtracted from every later column, and scaled by alpha last.
#include "blas/kernel/qj/level3/r9d/strsm.h"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"

namespace {

using vek::i64;
namespace sse = vek::sse;

enum class rcase { ln, lt, un, ut };
// Solve order from column 0: upper with A, lower with the transpose.
constexpr bool forward(rcase c) { return c == rcase::un || c == rcase::lt; }
constexpr bool transposed(rcase c) { return c == rcase::lt || c == rcase::ut; }

// One row, or four rows in a vector: the same operations either way.
struct one_row {
  static constexpr i64 rows = 1;
  using V = float;
  static VEK_INLINE V ld(const float* p) { return vek::load(p); }
  static VEK_INLINE void st(float* p, V v) { vek::store(p, v); }
  static VEK_INLINE V splat(float x) { return x; }
  static VEK_INLINE V mul(V a, V b) { return a * b; }
  static VEK_INLINE V sub(V a, V b) { return a - b; }
  static VEK_INLINE V div(V a, V b) { return a / b; }
};
struct four_rows {
  static constexpr i64 rows = 4;
  using V = sse::f4;
  static VEK_INLINE V ld(const float* p) { return sse::loadu(p); }
  static VEK_INLINE void st(float* p, V v) { sse::storeu(p, v); }
  static VEK_INLINE V splat(float x) { return sse::splat(x); }
  static VEK_INLINE V mul(V a, V b) { return sse::mul(a, b); }
  static VEK_INLINE V sub(V a, V b) { return sse::sub(a, b); }
  static VEK_INLINE V div(V a, V b) { return sse::div(a, b); }
};

template <rcase C, int N, bool Unit, bool AlphaOne>
struct fixed_case {
  // Column of solve step idx.
  static constexpr int col(int idx) { return forward(C) ? idx : N - 1 - idx; }

  template <class P>
  static VEK_INLINE void rows(float* b, i64 ldb, float alpha, const float (&c)[N][N], const float (&d)[N]) {
    typename P::V x[N];
    vek::static_for<N>([&](auto idx_c) VEK_INLINE_LAMBDA {
      constexpr int idx = decltype(idx_c)::value, j = col(idx);
      typename P::V v = P::ld(b + j * ldb);
      if constexpr (!AlphaOne) v = P::mul(P::splat(alpha), v);
      vek::static_for<idx>([&](auto s_c) VEK_INLINE_LAMBDA {
        constexpr int k = col(decltype(s_c)::value);
        v = P::sub(v, P::mul(P::splat(c[k][j]), x[k]));
      });
      if constexpr (!Unit) v = P::div(v, P::splat(d[j]));
      x[j] = v;
      if constexpr (!(Unit && AlphaOne && idx == 0)) P::st(b + j * ldb, v);
    });
  }

  static void run(i64 m, float alpha, const float* a, i64 lda, float* b, i64 ldb) {
    // c[k][j]: the coefficient with which solved column k enters column j.
    float c[N][N] = {}, d[N] = {};
    for (int j = 0; j < N; ++j) {
      for (int k = 0; k < N; ++k) {
        const bool used = forward(C) ? k < j : k > j;
        if (used) c[k][j] = transposed(C) ? a[j + k * lda] : a[k + j * lda];
      }
      if (!Unit) d[j] = a[j + j * lda];
    }
    if (m <= 0) return;
    i64 i = 0;
    for (; i + 4 <= m; i += 4) rows<four_rows>(b + i, ldb, alpha, c, d);
    for (; i < m; ++i) rows<one_row>(b + i, ldb, alpha, c, d);
  }
};

template <rcase C, bool Unit>
void fixed(i64 m, i64 n, float alpha, const float* a, i64 lda, float* b, i64 ldb) {
  const bool one = alpha == 1.0f;
  auto go = [&](auto n_c) {
    constexpr int N = decltype(n_c)::value;
    if (one)
      fixed_case<C, N, Unit, true>::run(m, alpha, a, lda, b, ldb);
    else
      fixed_case<C, N, Unit, false>::run(m, alpha, a, lda, b, ldb);
  };
  switch (n) {
    case 1: go(std::integral_constant<int, 1>{}); break;
    case 2: go(std::integral_constant<int, 2>{}); break;
    case 3: go(std::integral_constant<int, 3>{}); break;
    case 4: go(std::integral_constant<int, 4>{}); break;
    case 5: go(std::integral_constant<int, 5>{}); break;
    case 6: go(std::integral_constant<int, 6>{}); break;
    case 7: go(std::integral_constant<int, 7>{}); break;
    case 8: go(std::integral_constant<int, 8>{}); break;
    default: break;
  }
}

// ---- the general column loop, n > 8 ----

// col := f*col, four rows per register (unaligned loads and stores within rows 0 .. m-1), then
// one row at a time: the same product in every lane.
void scale(float* col, i64 m, float f) {
  const sse::f4 fv = sse::splat(f);
  i64 i = 0;
  for (; i + 4 <= m; i += 4) sse::storeu_as(col + i, sse::mul(fv, sse::loadu_as<float>(col + i)));
  for (; i < m; ++i) vek::store(col + i, f * vek::load(col, i));
}
// col := col - x*t, in the same way.
void subtract(float* col, const float* x, i64 m, float t) {
  const sse::f4 tv = sse::splat(t);
  i64 i = 0;
  for (; i + 4 <= m; i += 4)
    sse::storeu_as(col + i, sse::sub(sse::loadu_as<float>(col + i), sse::mul(sse::loadu_as<float>(x + i), tv)));
  for (; i < m; ++i) vek::store(col + i, vek::load(col, i) - vek::load(x, i) * t);
}

template <rcase C>
void general(bool unit, i64 m, i64 n, float alpha, const float* a, i64 lda, float* b, i64 ldb) {
  auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
  auto col = [&](i64 j) { return b + j * ldb; };
  const bool one = alpha == 1.0f;
  if constexpr (!transposed(C)) {
    // Left-looking: lower from the last column, upper from the first; solved columns taken in
    // increasing number (nearest first for the lower triangle, farthest first for the upper).
    for (i64 step = 0; step < n; ++step) {
      const i64 j = forward(C) ? step : n - 1 - step;
      float* const bj = col(j);
      // The lower triangle scales always with a unit diagonal; otherwise alpha 1 is left out.
      const bool scale_pass = C == rcase::ln ? (unit || !one) : !one;
      if (m > 0 && scale_pass) scale(bj, m, alpha);
      const i64 k0 = forward(C) ? 0 : j + 1, k1 = forward(C) ? j : n;
      for (i64 k = k0; k < k1; ++k) subtract(bj, col(k), m, A(k, j));
      if (!unit) {
        const float r = 1.0f / A(j, j);
        scale(bj, m, r);
      }
    }
  } else {
    // Right-looking: lower transposed from the first column, upper transposed from the last.
    for (i64 step = 0; step < n; ++step) {
      const i64 k = forward(C) ? step : n - 1 - step;
      float* const bk = col(k);
      if (!unit) {
        const float r = 1.0f / A(k, k);
        scale(bk, m, r);
      }
      const i64 j0 = forward(C) ? k + 1 : 0, j1 = forward(C) ? n : k;
      for (i64 j = j0; j < j1; ++j) subtract(col(j), bk, m, A(j, k));
      if (!one) scale(bk, m, alpha);
    }
  }
}

template <rcase C>
void kernel(const char* diag, const i64* m, const i64* n, const float* alpha, const float* a, const i64* lda,
            float* b, const i64* ldb) {
  const i64 N = *n;
  if (N == 0 || *m <= 0) return;  // an empty B: nothing of A or B is read
  const bool unit = vek::opt::decode_diag(*diag) == vek::opt::diag::unit;
  if (N < 0) return;
  if (N > 8) {
    general<C>(unit, *m, N, *alpha, a, *lda, b, *ldb);
  } else if (unit) {
    fixed<C, true>(*m, N, *alpha, a, *lda, b, *ldb);
  } else {
    fixed<C, false>(*m, N, *alpha, a, *lda, b, *ldb);
  }
}

}  // namespace

VEK_API void vek_blas_qj_strsm_rln(VEK_STRSM_RIGHT_ARGS) { kernel<rcase::ln>(diag, m, n, alpha, a, lda, b, ldb); }
VEK_API void vek_blas_qj_strsm_rlt(VEK_STRSM_RIGHT_ARGS) { kernel<rcase::lt>(diag, m, n, alpha, a, lda, b, ldb); }
VEK_API void vek_blas_qj_strsm_run(VEK_STRSM_RIGHT_ARGS) { kernel<rcase::un>(diag, m, n, alpha, a, lda, b, ldb); }
VEK_API void vek_blas_qj_strsm_rut(VEK_STRSM_RIGHT_ARGS) { kernel<rcase::ut>(diag, m, n, alpha, a, lda, b, ldb); }
