// Placeholder definitions that keep the library loadable while the real routines are written.
// Delete a line when its routine is defined elsewhere; delete the file when it is empty.
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "common/vek_types.hpp"

VEK_API VEK_SGEMM_DRIVER(vek_blas_qj_sgemm_ker0) {  }
VEK_API VEK_SGEMM_DRIVER(vek_blas_qj_sgemm_ker0_vyr) {  }
VEK_API VEK_SGEMM_REMAINDER(vek_blas_qj_sgemm_ker0_pst) {  }
VEK_API VEK_SGEMM_REMAINDER(vek_blas_qj_sgemm_vyr_ker0_pst) {  }
VEK_API VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_ker0_0) {  }
VEK_API VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_ker0_0_b0) {  }
VEK_API VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_ker0_1) {  }
VEK_API VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_ker0_1_b0) {  }
VEK_API VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_0_0) {  }
VEK_API VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_0_0_b0) {  }
VEK_API VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_0_1) {  }
VEK_API VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_0_1_b0) {  }
VEK_API VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_1_0) {  }
VEK_API VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_1_0_b0) {  }
VEK_API VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_1_1) {  }
VEK_API VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_1_1_b0) {  }
