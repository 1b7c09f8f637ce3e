// Square in-place scaling, double-precision.
#include "trans/kernel/default/imatcopy.hpp"

// Lines lie exactly n elements apart, and even alpha one multiplies every element.
VEK_API void vek_trans_qj_vek_dimatcopy_square_n(uint64_t n, double* ab, double alpha) {
  vek::trans::imatcopy_square_n<double, false>(n, ab, alpha);
}
