/* Exports of the symmetric and Hermitian rank-2k updates (SYR2K, HER2K): uplo, trans, n, k,
   alpha, a, lda, b, ldb, beta, c, ldc, every one by address; nothing after them is read. */
#ifndef VEK_SYR2K_FAMILY_H
#define VEK_SYR2K_FAMILY_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A the type of alpha, S of beta, T of the elements. */
#define VEK_SYR2K_ARGS(A, S, T)                                                                          \
  const char *uplo, const char *trans, const int64_t *n, const int64_t *k, const A *alpha, const T *a, \
      const int64_t *lda, const T *b, const int64_t *ldb, const S *beta, T *c, const int64_t *ldc

void vek_blas_qj_xssyr2k(VEK_SYR2K_ARGS(float, float, float));
void vek_blas_qj_xdsyr2k(VEK_SYR2K_ARGS(double, double, double));
void vek_blas_qj_xcsyr2k(VEK_SYR2K_ARGS(vek_complex8, vek_complex8, vek_complex8));
void vek_blas_qj_xzsyr2k(VEK_SYR2K_ARGS(vek_complex16, vek_complex16, vek_complex16));
void vek_blas_qj_xcher2k(VEK_SYR2K_ARGS(vek_complex8, float, vek_complex8));
void vek_blas_qj_xzher2k(VEK_SYR2K_ARGS(vek_complex16, double, vek_complex16));

#ifdef __cplusplus
}
#endif

#endif
