// A run of 64-byte block exchanges, single-precision.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_simatcopy_square_t_64x64n(float* p, float* q, uint64_t lda, uint64_t count) {
  vek::trans::imatcopy_square_t_64x64n(p, q, lda, count);
}
