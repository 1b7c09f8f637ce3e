// The left-side recursions of the single-precision multiply, alpha already in B: B := op(A)*B
// by the left-side recursion (tri_left_recursion.hpp) in multiply order: the rest first, then the
// coupling GEMM with alpha 1 reading the split rows while they still hold their inputs, then the
// split part. The split part is the top rows for an effectively lower op(A) (lower with A, upper
// with its transpose), the bottom rows for an effectively upper one.
#include "blas/kernel/qj/level3/r9d/strmm.h"
#include "blas/kernel/qj/level3/r9d/strsm_left.hpp"

namespace {

namespace s = vek::strsm;
template <bool SplitTop, bool Transposed, s::left_leaf_fn* Leaf>
using multiply = s::left_rule<vek::tri::left_order::multiply, SplitTop, Transposed, Leaf>;

}  // namespace

VEK_API void vek_blas_qj_strmm_lln_r(VEK_STRMM_LEFT_ARGS) {
  s::run_left<multiply<true, false, vek_blas_qj_strmm_lln>>(diag, m, n, a, lda, b, ldb);
}
VEK_API void vek_blas_qj_strmm_lut_r(VEK_STRMM_LEFT_ARGS) {
  s::run_left<multiply<true, true, vek_blas_qj_strmm_lut>>(diag, m, n, a, lda, b, ldb);
}
VEK_API void vek_blas_qj_strmm_lun_r(VEK_STRMM_LEFT_ARGS) {
  s::run_left<multiply<false, false, vek_blas_qj_strmm_lun>>(diag, m, n, a, lda, b, ldb);
}
VEK_API void vek_blas_qj_strmm_llt_r(VEK_STRMM_LEFT_ARGS) {
  s::run_left<multiply<false, true, vek_blas_qj_strmm_llt>>(diag, m, n, a, lda, b, ldb);
}
