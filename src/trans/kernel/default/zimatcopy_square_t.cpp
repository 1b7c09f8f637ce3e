// Square in-place scaled transposition, double-complex.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_zimatcopy_square_t(uint64_t n, vek_complex16* ab, uint64_t lda, vek_complex16 alpha) {
  vek::trans::imatcopy_square_t(n, ab, lda, alpha);
}
