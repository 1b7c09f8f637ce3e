// Square in-place scaled conjugate transposition, single-complex.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_cimatcopy_square_c(uint64_t n, vek_complex8* ab, vek_complex8 alpha) {
  vek::trans::imatcopy_square_c(n, ab, alpha);
}
