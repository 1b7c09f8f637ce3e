// General in-place transposition by cycle following, double-complex.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_zimatcopy_mipt_t(uint64_t p, uint64_t q, vek_complex16* ab, uint64_t lda, uint64_t ldb, vek_complex16 alpha) {
  vek::trans::imatcopy_mipt_t<vek_complex16, false>(p, q, ab, lda, ldb, alpha);
}
