// The single-precision TRMM entry: B := alpha*op(A)*B (left) or alpha*B*op(A) (right).
//
// alpha = 0 clears B without reading it or A. Left side: B is scaled by alpha once (unless alpha
// is exactly 1) and one of the four recursions multiplies it. Right side: up to 8 columns go to
// the small-n kernel before any work block is taken; wider problems run the blocked multiply over
// kernel-table entry 0 and one work block (tri_right_multiply.hpp). When the block cannot be had
// (or the engine offers no strategy 8), the small-n kernel's column loop multiplies the whole
// problem in place, so B always receives its product.
#include "blas/kernel/qj/level3/r9d/strmm_right.hpp"
#include "common/options.hpp"

VEK_API void vek_blas_qj_xstrmm(const char* side, const char* uplo, const char* transa, const char* diag,
                                const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                                const int64_t* lda, float* b, const int64_t* ldb) {
  namespace o = vek::opt;
  namespace s = vek::strmm;
  gemm_kernel_desc desc;
  vek_blas_qj_sgemm_zero_desc(&desc);
  if (*n < 0) return;
  if (*alpha == 0.0f) {
    vek_blas_qj_sgemm_mscale(m, n, alpha, b, ldb);
    return;
  }
  const bool left = o::decode_side(*side) == o::side::left;
  const bool upper = o::decode_uplo(*uplo) == o::uplo::upper;
  const bool trans = o::transposes(o::decode_trans<o::trans_rule::n_else_t>(*transa));
  if (left) {
    if (!(*alpha == 1.0f)) vek_blas_qj_sgemm_mscale(m, n, alpha, b, ldb);
    auto* const recursion = upper ? (trans ? vek_blas_qj_strmm_lut_r : vek_blas_qj_strmm_lun_r)
                                  : (trans ? vek_blas_qj_strmm_llt_r : vek_blas_qj_strmm_lln_r);
    recursion(diag, m, n, a, lda, b, ldb);
    return;
  }
  auto* const right = upper ? (trans ? s::right<s::rut>::right_side : s::right<s::run>::right_side)
                            : (trans ? s::right<s::rlt>::right_side : s::right<s::rln>::right_side);
  right(diag, *m, *n, alpha, a, *lda, b, *ldb, &desc, "xtrmm");
}
