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
#include "blas/kernel/qj/level3/r9d/tri_plain_solve.hpp"
#include "common/options.hpp"

namespace {

using vek::i64;
using vek::load;
using vek::store;

using solve_args = vek::tri::plain_args<float>;
using columns = vek::tri::plain_solve<float, vek::tri::product_order::element_first>;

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
      columns::left_notrans(s, upper);
    else
      left_trans(s, upper);
  } else {
    if (notrans)
      columns::right_notrans(s, upper);
    else
      columns::right_trans(s, upper);
  }
}
