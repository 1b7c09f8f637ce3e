/* Exports of the single-precision triangular solve with many right-hand sides (TRSM):
   op(A)*X = alpha*B or X*op(A) = alpha*B, B overwritten by X. Counts and leading dimensions are
   64-bit and passed by address; option characters are read by their first character. */
#ifndef VEK_STRSM_H
#define VEK_STRSM_H

#include <stdint.h>

#include "common/gemm_desc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Left-side recursions and leaf kernels (alpha already in B): diag, m, n, a, lda, b, ldb. */
#define VEK_STRSM_LEFT_ARGS \
  const char *diag, const int64_t *m, const int64_t *n, const float *a, const int64_t *lda, float *b, const int64_t *ldb

void vek_blas_qj_strsm_lln_r(VEK_STRSM_LEFT_ARGS);
void vek_blas_qj_strsm_llt_r(VEK_STRSM_LEFT_ARGS);
void vek_blas_qj_strsm_lun_r(VEK_STRSM_LEFT_ARGS);
void vek_blas_qj_strsm_lut_r(VEK_STRSM_LEFT_ARGS);
void vek_blas_qj_strsm_lln(VEK_STRSM_LEFT_ARGS);
void vek_blas_qj_strsm_llt(VEK_STRSM_LEFT_ARGS);
void vek_blas_qj_strsm_lun(VEK_STRSM_LEFT_ARGS);
void vek_blas_qj_strsm_lut(VEK_STRSM_LEFT_ARGS);

/* Right-side small-n kernels: diag, m, n, alpha, a, lda, b, ldb. */
#define VEK_STRSM_RIGHT_ARGS                                                                                    \
  const char *diag, const int64_t *m, const int64_t *n, const float *alpha, const float *a, const int64_t *lda, \
      float *b, const int64_t *ldb

void vek_blas_qj_strsm_rln(VEK_STRSM_RIGHT_ARGS);
void vek_blas_qj_strsm_rlt(VEK_STRSM_RIGHT_ARGS);
void vek_blas_qj_strsm_run(VEK_STRSM_RIGHT_ARGS);
void vek_blas_qj_strsm_rut(VEK_STRSM_RIGHT_ARGS);

/* Right-side blocked pieces: the kernel arguments and the caller's loaded GEMM descriptor. */
void vek_blas_qj_strsm_rln_r(VEK_STRSM_RIGHT_ARGS, gemm_kernel_desc* desc);
void vek_blas_qj_strsm_rlt_r(VEK_STRSM_RIGHT_ARGS, gemm_kernel_desc* desc);
void vek_blas_qj_strsm_run_r(VEK_STRSM_RIGHT_ARGS, gemm_kernel_desc* desc);
void vek_blas_qj_strsm_rut_r(VEK_STRSM_RIGHT_ARGS, gemm_kernel_desc* desc);

/* Entry: side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb. */
void vek_blas_qj_xstrsm(const char* side, const char* uplo, const char* transa, const char* diag, const int64_t* m,
                        const int64_t* n, const float* alpha, const float* a, const int64_t* lda, float* b,
                        const int64_t* ldb);

/* The plain unblocked solve: side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb. */
void vek_blas_qj_strsm_pst(const char* side, const char* uplo, const char* transa, const char* diag,
                           const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                           const int64_t* lda, float* b, const int64_t* ldb);

#ifdef __cplusplus
}
#endif

#endif
