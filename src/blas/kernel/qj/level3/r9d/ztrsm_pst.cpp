// The plain unblocked double-complex solve (complex_tri_pst.hpp): the x87 extended quotient, and
// the four partial sums of the left-transposed rows with A^T (A^H one term at a time).
#include "blas/kernel/qj/level3/r9d/complex_tri_pst.hpp"

VEK_API void vek_blas_qj_ztrsm_pst(VEK_CTRI_ENTRY_ARGS(vek_complex16)) {
  vek::ctri::plain_solver<vek_complex16, vek::ctri::pst_sums::four_partial>::run(side, uplo, transa, diag, m, n, alpha,
                                                                                 a, lda, b, ldb);
}
