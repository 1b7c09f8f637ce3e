// Square in-place conjugating scaling, double-complex.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_zimatcopy_square_r(uint64_t n, vek_complex16* ab, vek_complex16 alpha) {
  vek::trans::imatcopy_square_n<vek_complex16, true>(n, ab, alpha);
}
