// The double-complex TRMM and TRSM entries, xztrmm and xztrsm (complex_tri_driver.hpp): the left
// recursions of the twelve cases, the right kernels and blocked walks of the six members.
#include "blas/kernel/qj/level3/r9d/complex_tri_driver.hpp"

VEK_CTRI_ENTRIES(z, vek_complex16)
