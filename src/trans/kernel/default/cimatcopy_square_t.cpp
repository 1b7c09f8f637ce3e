// Square in-place scaled transposition, single-complex.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_cimatcopy_square_t(uint64_t n, vek_complex8* ab, uint64_t lda, vek_complex8 alpha) {
  vek::trans::imatcopy_square_t(n, ab, lda, alpha);
}
