// The right side of the single-complex multiply and solve: the small-n kernels ctrmm_r?? and
// ctrsm_r?? (complex_tri_right_multiply.hpp, complex_tri_right_solve.hpp) and the blocked pieces
// of one diagonal block, ctrmm_r??_r and ctrsm_r??_r (the walks of tri_right_multiply.hpp and
// tri_right_solve.hpp on the single-complex engine, rows in chunks of 192).
#include "blas/kernel/qj/level3/r9d/complex_tri_driver.hpp"

VEK_CTRI_RIGHT_SET(c, vek_complex8)
