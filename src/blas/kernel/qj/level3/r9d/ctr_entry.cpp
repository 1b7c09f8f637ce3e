// The single-complex TRMM and TRSM entries, xctrmm and xctrsm (complex_tri_driver.hpp): the left
// recursions of the twelve cases, the right kernels and blocked walks of the six members.
#include "blas/kernel/qj/level3/r9d/complex_tri_driver.hpp"

VEK_CTRI_ENTRIES(c, vek_complex8)
