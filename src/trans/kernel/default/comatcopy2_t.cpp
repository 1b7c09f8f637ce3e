// Kernel B(j, i) = alpha·A(i, j), single-complex.
#include "trans/kernel/default/omatcopy.hpp"

// Alpha one moves the elements without multiplying; two unit strides take the cache-line walk, any
// other stride the element-by-element halving.
VEK_API void vek_trans_qj_vek_comatcopy2_t(uint64_t m, uint64_t n, vek_complex8 alpha, const vek_complex8* a, uint64_t lda, uint64_t stridea, vek_complex8* b, uint64_t ldb, uint64_t strideb) {
  vek::trans::omatcopy_t<vek_complex8, false>(m, n, alpha, a, lda, stridea, b, ldb, strideb);
}
