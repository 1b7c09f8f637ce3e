// A run of 64-byte block exchanges, single-complex.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_cimatcopy_square_t_64x64n(vek_complex8* p, vek_complex8* q, uint64_t lda, uint64_t count) {
  vek::trans::imatcopy_square_t_64x64n(p, q, lda, count);
}
