// The plain unblocked single-precision solve: B := alpha*inv(op(A))*B or alpha*B*inv(op(A)), in
// place, with the loop orders of the column-oriented reference TRSM for all eight side, uplo and
// transa cases and these rules of its own:
//   - no update is skipped for a zero multiplier;
//   - the diagonal is applied by division on both sides, no reciprocal is formed;
//   - left side with A: one scaling pass by alpha first (left out when alpha is 1); left side
//     with the transpose: every entry starts as B(i,j)*alpha, also when alpha is 1, and its terms
//     are summed in ascending row order by the eight running sums of the width-8 sum scheme
//     (tri_lane_sum.hpp) from the address of the first term's B entry;
//   - right side with the transpose: a column updates the later columns after its division and
//     before its own scaling, which comes last;
//   - alpha = 0 stores +0 over B without reading B or A.
// diag 'U' or 'u' is a unit diagonal, any other letter non-unit.
#include "blas/kernel/qj/level3/r9d/strsm.h"
#include "blas/kernel/qj/level3/r9d/tri_lane_sum.hpp"
#include "common/options.hpp"

namespace {

using vek::i64;
using vek::load;
using vek::store;

struct solve_args {
  i64 m, n, lda, ldb;
  float alpha;
  const float* a;
  float* b;
  bool nonunit;
  float A(i64 i, i64 j) const { return a[i + j * lda]; }
  float* col(i64 j) const { return b + j * ldb; }
};

void scale_column(float* c, i64 m, float alpha) {
  for (i64 i = 0; i < m; ++i) store(c + i, load(c, i) * alpha);
}
void divide_column(float* c, i64 m, float d) {
  for (i64 i = 0; i < m; ++i) store(c + i, load(c, i) / d);
}
// c := c - x*t.
void subtract_multiple(float* c, const float* x, i64 m, float t) {
  for (i64 i = 0; i < m; ++i) store(c + i, load(c, i) - load(x, i) * t);
}

void left_notrans(const solve_args& s, bool upper) {
  if (!(s.alpha == 1.0f))
    for (i64 j = 0; j < s.n; ++j) scale_column(s.col(j), s.m, s.alpha);
  for (i64 j = 0; j < s.n; ++j) {
    float* const bj = s.col(j);
    for (i64 step = 0; step < s.m; ++step) {
      const i64 k = upper ? s.m - 1 - step : step;
      if (s.nonunit) store(bj + k, load(bj, k) / s.A(k, k));
      const float x = load(bj, k);
      const float* const ak = s.a + k * s.lda;
      const i64 i0 = upper ? 0 : k + 1, i1 = upper ? k : s.m;
      for (i64 i = i0; i < i1; ++i) store(bj + i, load(bj, i) - x * ak[i]);
    }
  }
}

void left_trans(const solve_args& s, bool upper) {
  for (i64 j = 0; j < s.n; ++j) {
    float* const bj = s.col(j);
    for (i64 step = 0; step < s.m; ++step) {
      const i64 i = upper ? step : s.m - 1 - step;
      const i64 k0 = upper ? 0 : i + 1, count = upper ? i : s.m - 1 - i;
      const float* const ai = s.a + i * s.lda;
      float t = load(bj, i) * s.alpha;
      t = vek::tri::lane_sum<8, vek::tri::lane_op::subtract>(t, ai + k0, bj + k0, count, vek::tri::address_of(bj + k0));
      if (s.nonunit) t = t / ai[i];
      store(bj + i, t);
    }
  }
}

void right_notrans(const solve_args& s, bool upper) {
  for (i64 step = 0; step < s.n; ++step) {
    const i64 j = upper ? step : s.n - 1 - step;
    float* const bj = s.col(j);
    if (!(s.alpha == 1.0f)) scale_column(bj, s.m, s.alpha);
    const i64 k0 = upper ? 0 : j + 1, k1 = upper ? j : s.n;
    for (i64 k = k0; k < k1; ++k) subtract_multiple(bj, s.col(k), s.m, s.A(k, j));
    if (s.nonunit) divide_column(bj, s.m, s.A(j, j));
  }
}

void right_trans(const solve_args& s, bool upper) {
  for (i64 step = 0; step < s.n; ++step) {
    const i64 k = upper ? s.n - 1 - step : step;
    float* const bk = s.col(k);
    if (s.nonunit) divide_column(bk, s.m, s.A(k, k));
    const i64 j0 = upper ? 0 : k + 1, j1 = upper ? k : s.n;
    for (i64 j = j0; j < j1; ++j) subtract_multiple(s.col(j), bk, s.m, s.A(j, k));
    if (!(s.alpha == 1.0f)) scale_column(bk, s.m, s.alpha);
  }
}

}  // namespace

VEK_API void vek_blas_qj_strsm_pst(const char* side, const char* uplo, const char* transa, const char* diag,
                                   const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                                   const int64_t* lda, float* b, const int64_t* ldb) {
  namespace o = vek::opt;
  const bool left = o::decode_side(*side) == o::side::left;
  const bool nonunit = o::decode_diag(*diag) == o::diag::non_unit;
  const bool upper = o::decode_uplo(*uplo) == o::uplo::upper;
  const i64 M = *m, N = *n;
  if (M == 0 || N == 0) return;
  const float al = *alpha;
  if (al == 0.0f) {
    if (M < 0 || N < 0) return;
    for (i64 j = 0; j < N; ++j)
      for (i64 i = 0; i < M; ++i) store(b + i + j * *ldb, 0.0f);
    return;
  }
  if (M < 0 || N < 0) return;
  const solve_args s{M, N, *lda, *ldb, al, a, b, nonunit};
  const bool notrans = !o::transposes(o::decode_trans<o::trans_rule::n_else_t>(*transa));
  if (left) {
    if (notrans)
      left_notrans(s, upper);
    else
      left_trans(s, upper);
  } else {
    if (notrans)
      right_notrans(s, upper);
    else
      right_trans(s, upper);
  }
}
