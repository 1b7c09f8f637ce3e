// The unblocked triangular solve: B := alpha*inv(op(A))*B or B := alpha*B*inv(op(A)), on the
// operands in place, without work memory. It follows the loop orders of the reference DTRSM
// for all eight side, uplo and transa cases, with these differences:
//   - no step is skipped for a zero entry of B or A: every update is carried out;
//   - left side, op(A) = A: B is multiplied by alpha first (when alpha is not 1), then solved;
//   - right side: a column is divided by its diagonal entry element by element;
//   - the left-transpose inner products are summed sequentially in ascending (upper) or
//     descending (lower) row order of the solved entries, starting from alpha*B(i, j).
// diag 'U' or 'u' is a unit diagonal, any other letter a non-unit diagonal.
#include "blas/kernel/qj/level3/r9d/dtrsm_common.hpp"
#include "blas/kernel/qj/level3/r9d/tri_plain_solve.hpp"

namespace {

using vek::i64;

using solve_args = vek::tri::plain_args<double>;
using columns = vek::tri::plain_solve<double, vek::tri::product_order::factor_first>;

// Inner products of the left side, op(A) = transpose of A.
void left_trans(const solve_args& s, bool upper) {
  for (i64 j = 0; j < s.n; ++j) {
    double* bj = s.col(j);
    if (upper) {
      for (i64 i = 0; i < s.m; ++i) {
        const double* ai = s.a + i * s.lda;
        double t = s.alpha * bj[i];
        for (i64 k = 0; k < i; ++k) t = t - ai[k] * bj[k];
        if (s.nonunit) t = t / ai[i];
        bj[i] = t;
      }
    } else {
      for (i64 i = s.m - 1; i >= 0; --i) {
        const double* ai = s.a + i * s.lda;
        double t = s.alpha * bj[i];
        for (i64 k = i + 1; k < s.m; ++k) t = t - ai[k] * bj[k];
        if (s.nonunit) t = t / ai[i];
        bj[i] = t;
      }
    }
  }
}

}  // namespace

VEK_API void vek_blas_qj_dtrsm_pst(const char* side, const char* uplo, const char* transa, const char* diag,
                                   const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                                   const int64_t* lda, double* b, const int64_t* ldb) {
  namespace t = vek::dtrsm;
  const i64 M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  const double al = *alpha;
  if (al == 0.0) {
    for (i64 j = 0; j < N; ++j)
      for (i64 i = 0; i < M; ++i) b[i + j * *ldb] = 0.0;
    return;
  }
  const solve_args s{M, N, *lda, *ldb, al, a, b, vek::opt::decode_diag(diag) == t::diag::non_unit};
  const bool upper = t::is_upper(vek::opt::decode_uplo(uplo)), notrans = t::is_notrans(t::decode_transa(transa));
  if (vek::opt::decode_side(side) == t::side::left) {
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
