// Entry points that other editions of the kernel library fill with work of their own. Callers
// may resolve them by name; in this edition they read nothing, do nothing and return at once.
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "common/vek_types.hpp"

VEK_API void vek_blas_qj_dgemm_blk_info_0_zuf(void) {}
VEK_API void vek_blas_qj_dgemm_blk_info_1_zuf(void) {}
VEK_API void vek_blas_qj_xdgemm0_1_zuf(void) {}
VEK_API void vek_blas_qj_xdgemm1_1_zuf(void) {}
VEK_API void vek_blas_qj_xdgemm0_zuf(void) {}
VEK_API void vek_blas_qj_dgemm_mscale_zuf(void) {}
VEK_API void vek_blas_qj_xsgemm0_zuf(void) {}
VEK_API void vek_blas_qj_dgemm_getbufs(void) {}
VEK_API void vek_blas_qj_dgemm_freebufs(void) {}
VEK_API void vek_blas_qj_xdgemm_oxm(void) {}
VEK_API void vek_blas_qj_xdgemm_hi_thr_oxm(void) {}
VEK_API void vek_blas_qj_dgemm_blk_info_oxm(void) {}
VEK_API void vek_blas_qj_dgemm_blk_info_hi_thr_oxm(void) {}
