/* Exports of the single-precision triangular multiply (TRMM): B := alpha*op(A)*B or
   alpha*B*op(A), B overwritten. Counts and leading dimensions are 64-bit and passed by address;
   option characters are read by their first character. */
#ifndef VEK_STRMM_H
#define VEK_STRMM_H

#include <stdint.h>

#include "common/gemm_desc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Left-side recursions and column kernels (alpha already in B): diag, m, n, a, lda, b, ldb. */
#define VEK_STRMM_LEFT_ARGS \
  const char *diag, const int64_t *m, const int64_t *n, const float *a, const int64_t *lda, float *b, const int64_t *ldb

void vek_blas_qj_strmm_lln_r(VEK_STRMM_LEFT_ARGS);
void vek_blas_qj_strmm_llt_r(VEK_STRMM_LEFT_ARGS);
void vek_blas_qj_strmm_lun_r(VEK_STRMM_LEFT_ARGS);
void vek_blas_qj_strmm_lut_r(VEK_STRMM_LEFT_ARGS);
void vek_blas_qj_strmm_lln(VEK_STRMM_LEFT_ARGS);
void vek_blas_qj_strmm_llt(VEK_STRMM_LEFT_ARGS);
void vek_blas_qj_strmm_lun(VEK_STRMM_LEFT_ARGS);
void vek_blas_qj_strmm_lut(VEK_STRMM_LEFT_ARGS);

/* Right-side small-n kernels, any n, alpha applied here: diag, m, n, alpha, a, lda, b, ldb. */
#define VEK_STRMM_RIGHT_ARGS                                                                                    \
  const char *diag, const int64_t *m, const int64_t *n, const float *alpha, const float *a, const int64_t *lda, \
      float *b, const int64_t *ldb

void vek_blas_qj_strmm_rln(VEK_STRMM_RIGHT_ARGS);
void vek_blas_qj_strmm_rlt(VEK_STRMM_RIGHT_ARGS);
void vek_blas_qj_strmm_run(VEK_STRMM_RIGHT_ARGS);
void vek_blas_qj_strmm_rut(VEK_STRMM_RIGHT_ARGS);

/* Right-side blocked pieces of one diagonal block: the kernel arguments and the caller's loaded
   GEMM descriptor holding the work block. */
void vek_blas_qj_strmm_rln_r(VEK_STRMM_RIGHT_ARGS, gemm_kernel_desc* desc);
void vek_blas_qj_strmm_rlt_r(VEK_STRMM_RIGHT_ARGS, gemm_kernel_desc* desc);
void vek_blas_qj_strmm_run_r(VEK_STRMM_RIGHT_ARGS, gemm_kernel_desc* desc);
void vek_blas_qj_strmm_rut_r(VEK_STRMM_RIGHT_ARGS, gemm_kernel_desc* desc);

/* Entry: side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb. */
void vek_blas_qj_xstrmm(const char* side, const char* uplo, const char* transa, const char* diag, const int64_t* m,
                        const int64_t* n, const float* alpha, const float* a, const int64_t* lda, float* b,
                        const int64_t* ldb);

#ifdef __cplusplus
}
#endif

#endif
