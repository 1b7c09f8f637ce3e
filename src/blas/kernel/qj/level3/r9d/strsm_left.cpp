// The left-side recursions of the single-precision solve, alpha already in B: op(A)*X = B
// split into leaves of at most 16 rows and GEMM updates with alpha -1 between the parts
// (tri_left_recursion.hpp). The split part is the one solved first: the top rows for a lower
// triangle with A and an upper one with its transpose, the bottom rows for the other two.
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "blas/kernel/qj/level3/r9d/strsm.h"
#include "blas/kernel/qj/level3/r9d/tri_left_recursion.hpp"

namespace {

using vek::i64;

void sgemm_update(const char* ta, i64 m, i64 n, i64 k, const float* alpha, const float* a, i64 lda, const float* b,
                  i64 ldb, float* c, i64 ldc) {
  static constexpr float one = 1.0f;
  vek_blas_qj_xsgemm(ta, "N", &m, &n, &k, alpha, a, &lda, b, &ldb, &one, c, &ldc);
}

template <bool SplitTop, bool Transposed, void (*Leaf)(VEK_STRSM_LEFT_ARGS)>
struct solve_rule {
  using value = float;
  static constexpr bool split_top = SplitTop, transposed = Transposed;
  static constexpr vek::tri::left_order order = vek::tri::left_order::solve;
  static constexpr i64 leaf_rows = 16, chunk_cols = 1000;
  static i64 split(i64 m) { return vek::tri::split_16_128(m); }
  static void leaf(const char* diag, i64 m, i64 n, const float* a, i64 lda, float* b, i64 ldb) {
    Leaf(diag, &m, &n, a, &lda, b, &ldb);
  }
  static constexpr auto gemm = sgemm_update;
};

template <class Rule>
void run(VEK_STRSM_LEFT_ARGS) {
  vek::tri::left_recursion<Rule>::run(diag, *m, *n, a, *lda, b, *ldb);
}

}  // namespace

VEK_API void vek_blas_qj_strsm_lln_r(VEK_STRSM_LEFT_ARGS) {
  run<solve_rule<true, false, vek_blas_qj_strsm_lln>>(diag, m, n, a, lda, b, ldb);
}
VEK_API void vek_blas_qj_strsm_lut_r(VEK_STRSM_LEFT_ARGS) {
  run<solve_rule<true, true, vek_blas_qj_strsm_lut>>(diag, m, n, a, lda, b, ldb);
}
VEK_API void vek_blas_qj_strsm_lun_r(VEK_STRSM_LEFT_ARGS) {
  run<solve_rule<false, false, vek_blas_qj_strsm_lun>>(diag, m, n, a, lda, b, ldb);
}
VEK_API void vek_blas_qj_strsm_llt_r(VEK_STRSM_LEFT_ARGS) {
  run<solve_rule<false, true, vek_blas_qj_strsm_llt>>(diag, m, n, a, lda, b, ldb);
}
