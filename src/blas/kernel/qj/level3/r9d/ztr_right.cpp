// The right side of the double-complex multiply and solve: the small-n kernels ztrmm_r?? and
// ztrsm_r?? (complex_tri_right_multiply.hpp, complex_tri_right_solve.hpp) and the blocked pieces
// of one diagonal block, ztrmm_r??_r and ztrsm_r??_r (the walks of tri_right_multiply.hpp and
// tri_right_solve.hpp on the double-complex engine, rows in chunks of 192, one row per register;
// the order exception of the forward solves on every row).
#include "blas/kernel/qj/level3/r9d/complex_tri_driver.hpp"

VEK_CTRI_RIGHT_SET(z, vek_complex16)
