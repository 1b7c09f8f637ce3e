// General in-place copy to a new leading dimension, double-precision.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_dimatcopy_mipt_n(uint64_t p, uint64_t q, double* ab, uint64_t lda, uint64_t ldb, double alpha) {
  vek::trans::imatcopy_mipt_n<double, false>(p, q, ab, lda, ldb, alpha);
}
