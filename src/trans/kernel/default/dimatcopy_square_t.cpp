// Square in-place scaled transposition, double-precision.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_dimatcopy_square_t(uint64_t n, double* ab, uint64_t lda, double alpha) {
  vek::trans::imatcopy_square_t(n, ab, lda, alpha);
}
