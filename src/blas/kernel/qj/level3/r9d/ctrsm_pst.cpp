// The plain unblocked single-complex solve (complex_tri_pst.hpp): the two-lane sums of the
// left-transposed rows.
#include "blas/kernel/qj/level3/r9d/complex_tri_pst.hpp"

VEK_API void vek_blas_qj_ctrsm_pst(VEK_CTRI_ENTRY_ARGS(vek_complex8)) {
  vek::ctri::plain_solver<vek_complex8, vek::ctri::pst_sums::two_lane>::run(side, uplo, transa, diag, m, n, alpha, a,
                                                                            lda, b, ldb);
}
