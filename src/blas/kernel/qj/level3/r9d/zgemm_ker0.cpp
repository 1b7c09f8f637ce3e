// Micro-kernel drivers of the double-complex GEMM, both kernel sets (complex_kern_driver.hpp).
#include "blas/kernel/qj/level3/r9d/complex_kern_driver.hpp"

VEK_CKERN_DEFINE_DRIVERS(z, vek_complex16)
