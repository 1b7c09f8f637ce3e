// The plain single complex register kernel, full variant: every even k of at least 2, the K sequence
// running k/2 pair units.
// One instance of the shared complex register kernel (complex_kern_register.hpp).
#include "blas/kernel/qj/level3/r9d/complex_kern_register.hpp"

VEK_COMPLEX_REGISTER_KERNEL(vek_blas_qj_cgemm_ker0_full, vek_complex8, float, ::vek::complex_kern::full_units)
