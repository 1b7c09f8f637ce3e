// Placeholder definitions that keep the library loadable while the real routines are written.
// Delete a line when its routine is defined elsewhere; delete the file when it is empty.
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "common/vek_types.hpp"

VEK_API VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyan) {  }
VEK_API VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyan_vyr) {  }
VEK_API VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyat) {  }
VEK_API VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyat_vyr) {  }
VEK_API VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyan_ker0) {  }
VEK_API VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyan_vyr_ker0) {  }
VEK_API VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybn) {  }
VEK_API VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybn_0) {  }
VEK_API VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybn_1) {  }
VEK_API VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybn_vyr) {  }
VEK_API VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybt) {  }
VEK_API VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybt_0) {  }
VEK_API VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybt_1) {  }
VEK_API VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybt_vyr) {  }
VEK_API VEK_DGEMM_COPY_EXT(vek_blas_qj_dgemm_copya_ext) { return 0; }
VEK_API VEK_DGEMM_COPY_EXT(vek_blas_qj_dgemm_copyb_ext) { return 0; }
VEK_API VEK_DGEMM_COPY_EXT(vek_blas_qj_dgemm_copya_ext_vyr) { return 0; }
VEK_API VEK_DGEMM_COPY_EXT(vek_blas_qj_dgemm_copyb_ext_vyr) { return 0; }
