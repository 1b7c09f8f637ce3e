// Kernel B(j, i) = alpha·conj(A(i, j)), double-complex.
#include "trans/kernel/default/omatcopy.hpp"

VEK_API void vek_trans_qj_vek_zomatcopy2_c(uint64_t m, uint64_t n, vek_complex16 alpha, const vek_complex16* a, uint64_t lda, uint64_t stridea, vek_complex16* b, uint64_t ldb, uint64_t strideb) {
  // The true flag adds conjugation to the transposing template; with m = 2 and n = 3, B receives 3
  // lines of 2.
  vek::trans::omatcopy_t<vek_complex16, true>(m, n, alpha, a, lda, stridea, b, ldb, strideb);
}
