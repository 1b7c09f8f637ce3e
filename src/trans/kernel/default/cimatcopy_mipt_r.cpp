// General in-place conjugating copy to a new leading dimension, single-complex.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_cimatcopy_mipt_r(uint64_t p, uint64_t q, vek_complex8* ab, uint64_t lda, uint64_t ldb, vek_complex8 alpha) {
  vek::trans::imatcopy_mipt_n<vek_complex8, true>(p, q, ab, lda, ldb, alpha);
}
