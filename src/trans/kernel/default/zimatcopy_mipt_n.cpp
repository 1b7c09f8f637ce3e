// General in-place copy to a new leading dimension, double-complex.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_zimatcopy_mipt_n(uint64_t p, uint64_t q, vek_complex16* ab, uint64_t lda, uint64_t ldb, vek_complex16 alpha) {
  vek::trans::imatcopy_mipt_n<vek_complex16, false>(p, q, ab, lda, ldb, alpha);
}
