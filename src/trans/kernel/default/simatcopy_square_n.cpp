// Square in-place scaling, single-precision.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_simatcopy_square_n(uint64_t n, float* ab, float alpha) {
  // Takes no leading dimension; the false argument selects the form without conjugation.
  vek::trans::imatcopy_square_n<float, false>(n, ab, alpha);
}
