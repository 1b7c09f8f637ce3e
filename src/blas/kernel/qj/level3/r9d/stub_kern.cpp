// Placeholder definitions that keep the library loadable while the real routines are written.
// Delete a line when its routine is defined elsewhere; delete the file when it is empty.
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "common/vek_types.hpp"

VEK_API VEK_DGEMM_DRIVER(vek_blas_qj_dgemm_ker0) {  }
VEK_API VEK_DGEMM_DRIVER(vek_blas_qj_dgemm_ker0_vyr) {  }
VEK_API VEK_DGEMM_REMAINDER(vek_blas_qj_dgemm_ker0_pst) {  }
VEK_API VEK_DGEMM_REMAINDER(vek_blas_qj_dgemm_vyr_ker0_pst) {  }
