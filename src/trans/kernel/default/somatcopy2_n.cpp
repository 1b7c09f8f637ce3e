// Kernel B(i, j) = alpha·A(i, j), single-precision.
#include "trans/kernel/default/omatcopy.hpp"

VEK_API void vek_trans_qj_vek_somatcopy2_n(uint64_t m, uint64_t n, float alpha, const float* a, uint64_t lda, uint64_t stridea, float* b, uint64_t ldb, uint64_t strideb) {
  // Only the element type and the false conjugation flag are fixed here; sizes, strides and alpha
  // are forwarded unchanged.
  vek::trans::omatcopy_n<float, false>(m, n, alpha, a, lda, stridea, b, ldb, strideb);
}
