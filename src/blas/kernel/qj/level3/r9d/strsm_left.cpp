// The left-side recursions of the single-precision solve, alpha already in B: op(A)*X = B
// split into leaves of at most 16 rows and GEMM updates with alpha -1 between the parts
// (tri_left_recursion.hpp). The split part is the one solved first: the top rows for a lower
// triangle with A and an upper one with its transpose, the bottom rows for the other two.
#include "blas/kernel/qj/level3/r9d/strsm.h"
#include "blas/kernel/qj/level3/r9d/strsm_left.hpp"

namespace {

namespace s = vek::strsm;
template <bool SplitTop, bool Transposed, s::left_leaf_fn* Leaf>
using solve = s::left_rule<vek::tri::left_order::solve, SplitTop, Transposed, Leaf>;

}  // namespace

VEK_API void vek_blas_qj_strsm_lln_r(VEK_STRSM_LEFT_ARGS) {
  s::run_left<solve<true, false, vek_blas_qj_strsm_lln>>(diag, m, n, a, lda, b, ldb);
}
VEK_API void vek_blas_qj_strsm_lut_r(VEK_STRSM_LEFT_ARGS) {
  s::run_left<solve<true, true, vek_blas_qj_strsm_lut>>(diag, m, n, a, lda, b, ldb);
}
VEK_API void vek_blas_qj_strsm_lun_r(VEK_STRSM_LEFT_ARGS) {
  s::run_left<solve<false, false, vek_blas_qj_strsm_lun>>(diag, m, n, a, lda, b, ldb);
}
VEK_API void vek_blas_qj_strsm_llt_r(VEK_STRSM_LEFT_ARGS) {
  s::run_left<solve<false, true, vek_blas_qj_strsm_llt>>(diag, m, n, a, lda, b, ldb);
}
