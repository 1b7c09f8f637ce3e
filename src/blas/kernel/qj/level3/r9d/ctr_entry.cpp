// The single-complex TRMM and TRSM entries, xctrmm and xctrsm (complex_tri_driver.hpp): the left
// recursions of the twelve cases, the right kernels and blocked walks of the six members.
#include "blas/kernel/qj/level3/r9d/complex_tri_driver.hpp"

namespace {

namespace c = vek::ctri;
using C = vek_complex8;

// [upper][op(A) = A, A^T, A^H]
c::left_leaf_fn<C>* const trmm_left[2][3] = {
    {vek_blas_qj_ctrmm_lln_r, vek_blas_qj_ctrmm_llt_r, vek_blas_qj_ctrmm_llc_r},
    {vek_blas_qj_ctrmm_lun_r, vek_blas_qj_ctrmm_lut_r, vek_blas_qj_ctrmm_luc_r}};
c::left_leaf_fn<C>* const trsm_left[2][3] = {
    {vek_blas_qj_ctrsm_lln_r, vek_blas_qj_ctrsm_llt_r, vek_blas_qj_ctrsm_llc_r},
    {vek_blas_qj_ctrsm_lun_r, vek_blas_qj_ctrsm_lut_r, vek_blas_qj_ctrsm_luc_r}};

}  // namespace

VEK_API void vek_blas_qj_xctrmm(VEK_CTRI_ENTRY_ARGS(C)) {
  c::entry<C, c::family::multiply>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb, trmm_left);
}
VEK_API void vek_blas_qj_xctrsm(VEK_CTRI_ENTRY_ARGS(C)) {
  c::entry<C, c::family::solve>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb, trsm_left);
}
