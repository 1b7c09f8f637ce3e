// Placeholder definitions that keep the library loadable while the real routines are written.
// Delete a line when its routine is defined elsewhere; delete the file when it is empty.
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "common/vek_types.hpp"

VEK_API VEK_SGEMM_COPY_A(vek_blas_qj_sgemm_copyan) {  }
VEK_API VEK_SGEMM_COPY_A(vek_blas_qj_sgemm_copyan_vyr) {  }
VEK_API VEK_SGEMM_COPY_A(vek_blas_qj_sgemm_copyat) {  }
VEK_API VEK_SGEMM_COPY_A(vek_blas_qj_sgemm_copyat_vyr) {  }
VEK_API VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybn) {  }
VEK_API VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybn_0) {  }
VEK_API VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybn_1) {  }
VEK_API VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybn_vyr) {  }
VEK_API VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybt) {  }
VEK_API VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybt_0) {  }
VEK_API VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybt_1) {  }
VEK_API VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybt_vyr) {  }
VEK_API VEK_SGEMM_COPY_EXT(vek_blas_qj_sgemm_copya_ext) { return 0; }
VEK_API VEK_SGEMM_COPY_EXT(vek_blas_qj_sgemm_copyb_ext) { return 0; }
VEK_API VEK_SGEMM_COPY_EXT(vek_blas_qj_sgemm_copya_ext_vyr) { return 0; }
VEK_API VEK_SGEMM_COPY_EXT(vek_blas_qj_sgemm_copyb_ext_vyr) { return 0; }
