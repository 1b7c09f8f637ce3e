// A run of 64-byte block exchanges, double-complex.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_zimatcopy_square_t_64x64n(vek_complex16* p, vek_complex16* q, uint64_t lda, uint64_t count) {
  vek::trans::imatcopy_square_t_64x64n(p, q, lda, count);
}
