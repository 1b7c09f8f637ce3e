// The plain double complex register kernel, general variant: k = 128 exactly, the K sequence fixed
// at 64 pair units.
// One instance of the shared complex register kernel (complex_kern_register.hpp).
#include "blas/kernel/qj/level3/r9d/complex_kern_register.hpp"

VEK_COMPLEX_REGISTER_KERNEL(vek_blas_qj_zgemm_ker0_general, vek_complex16, double, ::vek::complex_kern::general_units)
