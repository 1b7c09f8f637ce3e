// General in-place transposition by cycle following, single-precision.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_simatcopy_mipt_t(uint64_t p, uint64_t q, float* ab, uint64_t lda, uint64_t ldb, float alpha) {
  vek::trans::imatcopy_mipt_t<float, false>(p, q, ab, lda, ldb, alpha);
}
