// The right-side blocked pieces of the single-precision solve (strsm_rln_r, _rlt_r, _run_r,
// _rut_r): one diagonal block in four-column steps on the single-precision engine
// (tri_right_solve.hpp), with the small-n kernel of the same case on every step.
#include "blas/kernel/qj/level3/r9d/strsm_right.hpp"

VEK_API void vek_blas_qj_strsm_rln_r(VEK_STRSM_RIGHT_ARGS, gemm_kernel_desc* desc) {
  vek::strsm::right<vek::strsm::rln>::piece(diag, *m, *n, alpha, a, *lda, b, *ldb, desc);
}
VEK_API void vek_blas_qj_strsm_rlt_r(VEK_STRSM_RIGHT_ARGS, gemm_kernel_desc* desc) {
  vek::strsm::right<vek::strsm::rlt>::piece(diag, *m, *n, alpha, a, *lda, b, *ldb, desc);
}
VEK_API void vek_blas_qj_strsm_run_r(VEK_STRSM_RIGHT_ARGS, gemm_kernel_desc* desc) {
  vek::strsm::right<vek::strsm::run>::piece(diag, *m, *n, alpha, a, *lda, b, *ldb, desc);
}
VEK_API void vek_blas_qj_strsm_rut_r(VEK_STRSM_RIGHT_ARGS, gemm_kernel_desc* desc) {
  vek::strsm::right<vek::strsm::rut>::piece(diag, *m, *n, alpha, a, *lda, b, *ldb, desc);
}
