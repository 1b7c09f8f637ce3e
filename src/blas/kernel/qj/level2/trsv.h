/* Triangular solve x := inv(op(A))*x in full storage: the blocked drivers of the four value types
   and the kernels of one diagonal block, vek_blas_qj_<t>trsv_<uplo><op><diag> (uplo l or u; op n,
   t and, for the complex types, c; diag n non-unit or u unit). Every argument is passed by address;
   sizes, leading dimensions and increments are 64-bit signed.

   The kernels of one block take no option letter and no hidden length. The _ut?, _uc? kernels take
   x at its lowest address (element k at x[(k-n)*incx] for incx < 0); every other kernel takes the
   address of x_1 (element k at x[(k-1)*incx] for either sign of incx). trsv_family.hpp holds the
   table of the members with their conventions.

   The drivers read the letters uplo (U upper, else lower), trans (N; else transposed, for the
   complex types T transposed and C conjugate transposed) and diag (U unit, else non-unit), cut the
   triangle into diagonal blocks of 32 and hand the coupling between blocks to the core's
   vek_blas_?gemv with alpha = -1 and beta = 1, passing the caller's trans letter unchanged. */
#ifndef VEK_TRSV_H
#define VEK_TRSV_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif
/* Blocked drivers: (uplo, trans, diag, n, a, lda, x, incx). */
void vek_blas_qj_strsv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const float* a,
    const int64_t* lda, float* x, const int64_t* incx);
void vek_blas_qj_xdtrsv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const double* a,
    const int64_t* lda, double* x, const int64_t* incx);
void vek_blas_qj_ctrsv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const vek_complex8* a,
    const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ztrsv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const vek_complex16* a,
    const int64_t* lda, vek_complex16* x, const int64_t* incx);

/* Kernels of one diagonal block: (n, a, lda, x, incx). */
void vek_blas_qj_strsv_lnn(const int64_t* n, const float* a, const int64_t* lda, float* x, const int64_t* incx);
void vek_blas_qj_strsv_lnu(const int64_t* n, const float* a, const int64_t* lda, float* x, const int64_t* incx);
void vek_blas_qj_strsv_ltn(const int64_t* n, const float* a, const int64_t* lda, float* x, const int64_t* incx);
void vek_blas_qj_strsv_ltu(const int64_t* n, const float* a, const int64_t* lda, float* x, const int64_t* incx);
void vek_blas_qj_strsv_unn(const int64_t* n, const float* a, const int64_t* lda, float* x, const int64_t* incx);
void vek_blas_qj_strsv_unu(const int64_t* n, const float* a, const int64_t* lda, float* x, const int64_t* incx);
void vek_blas_qj_strsv_utn(const int64_t* n, const float* a, const int64_t* lda, float* x, const int64_t* incx);
void vek_blas_qj_strsv_utu(const int64_t* n, const float* a, const int64_t* lda, float* x, const int64_t* incx);
void vek_blas_qj_dtrsv_lnn(const int64_t* n, const double* a, const int64_t* lda, double* x, const int64_t* incx);
void vek_blas_qj_dtrsv_lnu(const int64_t* n, const double* a, const int64_t* lda, double* x, const int64_t* incx);
void vek_blas_qj_dtrsv_ltn(const int64_t* n, const double* a, const int64_t* lda, double* x, const int64_t* incx);
void vek_blas_qj_dtrsv_ltu(const int64_t* n, const double* a, const int64_t* lda, double* x, const int64_t* incx);
void vek_blas_qj_dtrsv_unn(const int64_t* n, const double* a, const int64_t* lda, double* x, const int64_t* incx);
void vek_blas_qj_dtrsv_unu(const int64_t* n, const double* a, const int64_t* lda, double* x, const int64_t* incx);
void vek_blas_qj_dtrsv_utn(const int64_t* n, const double* a, const int64_t* lda, double* x, const int64_t* incx);
void vek_blas_qj_dtrsv_utu(const int64_t* n, const double* a, const int64_t* lda, double* x, const int64_t* incx);
void vek_blas_qj_ctrsv_lnn(const int64_t* n, const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ctrsv_lnu(const int64_t* n, const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ctrsv_ltn(const int64_t* n, const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ctrsv_ltu(const int64_t* n, const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ctrsv_lcn(const int64_t* n, const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ctrsv_lcu(const int64_t* n, const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ctrsv_unn(const int64_t* n, const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ctrsv_unu(const int64_t* n, const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ctrsv_utn(const int64_t* n, const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ctrsv_utu(const int64_t* n, const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ctrsv_ucn(const int64_t* n, const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ctrsv_ucu(const int64_t* n, const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_ztrsv_lnn(const int64_t* n, const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);
void vek_blas_qj_ztrsv_lnu(const int64_t* n, const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);
void vek_blas_qj_ztrsv_ltn(const int64_t* n, const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);
void vek_blas_qj_ztrsv_ltu(const int64_t* n, const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);
void vek_blas_qj_ztrsv_lcn(const int64_t* n, const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);
void vek_blas_qj_ztrsv_lcu(const int64_t* n, const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);
void vek_blas_qj_ztrsv_unn(const int64_t* n, const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);
void vek_blas_qj_ztrsv_unu(const int64_t* n, const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);
void vek_blas_qj_ztrsv_utn(const int64_t* n, const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);
void vek_blas_qj_ztrsv_utu(const int64_t* n, const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);
void vek_blas_qj_ztrsv_ucn(const int64_t* n, const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);
void vek_blas_qj_ztrsv_ucu(const int64_t* n, const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx);

/* The core's general matrix-vector products, which the drivers call for the coupling updates:
   (trans, m, n, alpha, a, lda, x, incx, beta, y, incy) by address and the hidden length of trans. */
void vek_blas_sgemv(const char* trans, const int64_t* m, const int64_t* n, const float* alpha, const float* a,
    const int64_t* lda, const float* x, const int64_t* incx, const float* beta, float* y, const int64_t* incy,
    int64_t trans_len);
void vek_blas_dgemv(const char* trans, const int64_t* m, const int64_t* n, const double* alpha, const double* a,
    const int64_t* lda, const double* x, const int64_t* incx, const double* beta, double* y, const int64_t* incy,
    int64_t trans_len);
void vek_blas_cgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex8* alpha, const vek_complex8* a,
    const int64_t* lda, const vek_complex8* x, const int64_t* incx, const vek_complex8* beta, vek_complex8* y, const int64_t* incy,
    int64_t trans_len);
void vek_blas_zgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex16* alpha, const vek_complex16* a,
    const int64_t* lda, const vek_complex16* x, const int64_t* incx, const vek_complex16* beta, vek_complex16* y, const int64_t* incy,
    int64_t trans_len);

#ifdef __cplusplus
}
#endif

#endif
