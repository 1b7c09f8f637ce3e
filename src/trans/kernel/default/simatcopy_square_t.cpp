// Square in-place scaled transposition, single-precision.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_simatcopy_square_t(uint64_t n, float* ab, uint64_t lda, float alpha) {
  vek::trans::imatcopy_square_t(n, ab, lda, alpha);
}
