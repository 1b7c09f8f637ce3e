/* Symmetric, Hermitian and band matrix-vector products and the symmetric and Hermitian rank-1 and
   rank-2 updates, in the four value types. Every regular argument is passed by address; sizes,
   leading dimensions, band widths, increments and slice offsets are 64-bit signed. The option
   character's first byte is read directly: 'U' or 'u' the upper triangle, every other byte the
   lower; for the general band products 'N' or 'n' the matrix as stored, 'T' or 't' its transpose
   and (complex only) every other byte its conjugate transpose ('T' for every other byte in the
   real forms). None reads a hidden length argument; the Hermitian band products are declared with
   the one their callers append. */
#ifndef VEK_SYMV_FAMILY_H
#define VEK_SYMV_FAMILY_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* y := alpha*A*x + beta*y, A symmetric in full storage. */
void vek_blas_qj_xdsymv(const char* uplo, const int64_t* n, const double* alpha, const double* a, const int64_t* lda,
                        const double* x, const int64_t* incx, const double* beta, double* y, const int64_t* incy);
void vek_blas_qj_xssymv(const char* uplo, const int64_t* n, const float* alpha, const float* a, const int64_t* lda,
                        const float* x, const int64_t* incx, const float* beta, float* y, const int64_t* incy);

/* A := alpha*x*x' + A and A := alpha*x*y' + alpha*y*x' + A, full storage; the slice bodies update
   n consecutive columns of a larger matrix located by column_offset. */
void vek_blas_qj_xdsyr(const char* uplo, const int64_t* n, const double* alpha, const double* x, const int64_t* incx,
                       double* a, const int64_t* lda);
void vek_blas_qj_xssyr(const char* uplo, const int64_t* n, const float* alpha, const float* x, const int64_t* incx,
                       float* a, const int64_t* lda);
void vek_blas_qj_xdsyr_in_thread(const char* uplo, const int64_t* n, const double* alpha, const double* x,
                                 const int64_t* incx, double* a, const int64_t* lda, const int64_t* column_offset);
void vek_blas_qj_xssyr_in_thread(const char* uplo, const int64_t* n, const float* alpha, const float* x,
                                 const int64_t* incx, float* a, const int64_t* lda, const int64_t* column_offset);
void vek_blas_qj_xdsyr2(const char* uplo, const int64_t* n, const double* alpha, const double* x, const int64_t* incx,
                        const double* y, const int64_t* incy, double* a, const int64_t* lda);
void vek_blas_qj_xssyr2(const char* uplo, const int64_t* n, const float* alpha, const float* x, const int64_t* incx,
                        const float* y, const int64_t* incy, float* a, const int64_t* lda);
void vek_blas_qj_xdsyr2_in_thread(const char* uplo, const int64_t* n, const double* alpha, const double* x,
                                  const int64_t* incx, const double* y, const int64_t* incy, double* a,
                                  const int64_t* lda, const int64_t* column_offset);
void vek_blas_qj_xssyr2_in_thread(const char* uplo, const int64_t* n, const float* alpha, const float* x,
                                  const int64_t* incx, const float* y, const int64_t* incy, float* a,
                                  const int64_t* lda, const int64_t* column_offset);

/* Packed storage: product and rank-1 and rank-2 updates. */
void vek_blas_qj_dspmv(const char* uplo, const int64_t* n, const double* alpha, const double* ap, const double* x,
                       const int64_t* incx, const double* beta, double* y, const int64_t* incy);
void vek_blas_qj_sspmv(const char* uplo, const int64_t* n, const float* alpha, const float* ap, const float* x,
                       const int64_t* incx, const float* beta, float* y, const int64_t* incy);
void vek_blas_qj_dspr(const char* uplo, const int64_t* n, const double* alpha, const double* x, const int64_t* incx,
                      double* ap);
void vek_blas_qj_sspr(const char* uplo, const int64_t* n, const float* alpha, const float* x, const int64_t* incx,
                      float* ap);
void vek_blas_qj_dspr2(const char* uplo, const int64_t* n, const double* alpha, const double* x, const int64_t* incx,
                       const double* y, const int64_t* incy, double* ap);
void vek_blas_qj_sspr2(const char* uplo, const int64_t* n, const float* alpha, const float* x, const int64_t* incx,
                       const float* y, const int64_t* incy, float* ap);

/* Symmetric band product, k off-diagonals. */
void vek_blas_qj_dsbmv(const char* uplo, const int64_t* n, const int64_t* k, const double* alpha, const double* a,
                       const int64_t* lda, const double* x, const int64_t* incx, const double* beta, double* y,
                       const int64_t* incy);
void vek_blas_qj_ssbmv(const char* uplo, const int64_t* n, const int64_t* k, const float* alpha, const float* a,
                       const int64_t* lda, const float* x, const int64_t* incx, const float* beta, float* y,
                       const int64_t* incy);

/* General band product y := alpha*op(A)*x + beta*y, kl sub- and ku super-diagonals. */
void vek_blas_qj_dgbmv(const char* trans, const int64_t* m, const int64_t* n, const int64_t* kl, const int64_t* ku,
                       const double* alpha, const double* a, const int64_t* lda, const double* x,
                       const int64_t* incx, const double* beta, double* y, const int64_t* incy);
void vek_blas_qj_sgbmv(const char* trans, const int64_t* m, const int64_t* n, const int64_t* kl, const int64_t* ku,
                       const float* alpha, const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                       const float* beta, float* y, const int64_t* incy);
void vek_blas_qj_cgbmv(const char* trans, const int64_t* m, const int64_t* n, const int64_t* kl, const int64_t* ku,
                       const vek_complex8* alpha, const vek_complex8* a, const int64_t* lda, const vek_complex8* x,
                       const int64_t* incx, const vek_complex8* beta, vek_complex8* y, const int64_t* incy);
void vek_blas_qj_zgbmv(const char* trans, const int64_t* m, const int64_t* n, const int64_t* kl, const int64_t* ku,
                       const vek_complex16* alpha, const vek_complex16* a, const int64_t* lda,
                       const vek_complex16* x, const int64_t* incx, const vek_complex16* beta, vek_complex16* y,
                       const int64_t* incy);

/* Hermitian products: full, packed and band storage. */
void vek_blas_qj_chemv(const char* uplo, const int64_t* n, const vek_complex8* alpha, const vek_complex8* a,
                       const int64_t* lda, const vek_complex8* x, const int64_t* incx, const vek_complex8* beta,
                       vek_complex8* y, const int64_t* incy);
void vek_blas_qj_zhemv(const char* uplo, const int64_t* n, const vek_complex16* alpha, const vek_complex16* a,
                       const int64_t* lda, const vek_complex16* x, const int64_t* incx, const vek_complex16* beta,
                       vek_complex16* y, const int64_t* incy);
void vek_blas_qj_chpmv(const char* uplo, const int64_t* n, const vek_complex8* alpha, const vek_complex8* ap,
                       const vek_complex8* x, const int64_t* incx, const vek_complex8* beta, vek_complex8* y,
                       const int64_t* incy);
void vek_blas_qj_zhpmv(const char* uplo, const int64_t* n, const vek_complex16* alpha, const vek_complex16* ap,
                       const vek_complex16* x, const int64_t* incx, const vek_complex16* beta, vek_complex16* y,
                       const int64_t* incy);
void vek_blas_qj_chbmv(const char* uplo, const int64_t* n, const int64_t* k, const vek_complex8* alpha,
                       const vek_complex8* a, const int64_t* lda, const vek_complex8* x, const int64_t* incx,
                       const vek_complex8* beta, vek_complex8* y, const int64_t* incy, int64_t uplo_len);
void vek_blas_qj_zhbmv(const char* uplo, const int64_t* n, const int64_t* k, const vek_complex16* alpha,
                       const vek_complex16* a, const int64_t* lda, const vek_complex16* x, const int64_t* incx,
                       const vek_complex16* beta, vek_complex16* y, const int64_t* incy, int64_t uplo_len);

/* Hermitian rank-1 (real alpha) and rank-2 (complex alpha) updates, full and packed storage. */
void vek_blas_qj_cher(const char* uplo, const int64_t* n, const float* alpha, const vek_complex8* x,
                      const int64_t* incx, vek_complex8* a, const int64_t* lda);
void vek_blas_qj_zher(const char* uplo, const int64_t* n, const double* alpha, const vek_complex16* x,
                      const int64_t* incx, vek_complex16* a, const int64_t* lda);
void vek_blas_qj_cher2(const char* uplo, const int64_t* n, const vek_complex8* alpha, const vek_complex8* x,
                       const int64_t* incx, const vek_complex8* y, const int64_t* incy, vek_complex8* a,
                       const int64_t* lda);
void vek_blas_qj_zher2(const char* uplo, const int64_t* n, const vek_complex16* alpha, const vek_complex16* x,
                       const int64_t* incx, const vek_complex16* y, const int64_t* incy, vek_complex16* a,
                       const int64_t* lda);
void vek_blas_qj_chpr(const char* uplo, const int64_t* n, const float* alpha, const vek_complex8* x,
                      const int64_t* incx, vek_complex8* ap);
void vek_blas_qj_zhpr(const char* uplo, const int64_t* n, const double* alpha, const vek_complex16* x,
                      const int64_t* incx, vek_complex16* ap);
void vek_blas_qj_chpr2(const char* uplo, const int64_t* n, const vek_complex8* alpha, const vek_complex8* x,
                       const int64_t* incx, const vek_complex8* y, const int64_t* incy, vek_complex8* ap);
void vek_blas_qj_zhpr2(const char* uplo, const int64_t* n, const vek_complex16* alpha, const vek_complex16* x,
                       const int64_t* incx, const vek_complex16* y, const int64_t* incy, vek_complex16* ap);

#ifdef __cplusplus
}
#endif

#endif
