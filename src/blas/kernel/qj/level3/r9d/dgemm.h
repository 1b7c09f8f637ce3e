/* Exports of the double-precision GEMM engine (declared by gemm_real.h) and the entry points of
   other editions that return at once. */
#ifndef VEK_DGEMM_H
#define VEK_DGEMM_H

#include "blas/kernel/qj/level3/r9d/gemm_real.h"

#ifdef __cplusplus
extern "C" {
#endif

VEK_REAL_GEMM_DECLS(d, double)

/* The full-panel loops of the double A packers (multiples of 4 rows), exported on their own. */
VEK_REAL_COPY_A(double, vek_blas_qj_dgemm_copyan_ker0);
VEK_REAL_COPY_A(double, vek_blas_qj_dgemm_copyan_vyr_ker0);

/* Entry points of other editions that return at once. */
void vek_blas_qj_dgemm_blk_info_0_zuf(void);
void vek_blas_qj_dgemm_blk_info_1_zuf(void);
void vek_blas_qj_xdgemm0_1_zuf(void);
void vek_blas_qj_xdgemm1_1_zuf(void);
void vek_blas_qj_xdgemm0_zuf(void);
void vek_blas_qj_dgemm_mscale_zuf(void);
void vek_blas_qj_xsgemm0_zuf(void);
void vek_blas_qj_dgemm_getbufs(void);
void vek_blas_qj_dgemm_freebufs(void);
void vek_blas_qj_xdgemm_oxm(void);
void vek_blas_qj_xdgemm_hi_thr_oxm(void);
void vek_blas_qj_dgemm_blk_info_oxm(void);
void vek_blas_qj_dgemm_blk_info_hi_thr_oxm(void);

#ifdef __cplusplus
}
#endif

/* The calling forms by name, as the definitions spell them. */
#define VEK_DGEMM_COPY_A(name) VEK_REAL_COPY_A(double, name)
#define VEK_DGEMM_COPY_B(name) VEK_REAL_COPY_B(double, name)
#define VEK_DGEMM_COPY_EXT(name) VEK_REAL_COPY_EXT(double, name)
#define VEK_DGEMM_DRIVER(name) VEK_REAL_DRIVER(double, name)
#define VEK_DGEMM_REMAINDER(name) VEK_REAL_REMAINDER(double, name)
#define VEK_DGEMM_REGISTER(name) VEK_REAL_REGISTER(double, name)

#endif
