// General in-place transposition by cycle following, double-precision.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_dimatcopy_mipt_t(uint64_t p, uint64_t q, double* ab, uint64_t lda, uint64_t ldb, double alpha) {
  vek::trans::imatcopy_mipt_t<double, false>(p, q, ab, lda, ldb, alpha);
}
