/* Triangular multiply x := op(A)*x in full storage, four value types.

   vek_blas_qj_x<t>trmv (uplo, trans, diag, n, a, lda, x, incx): the whole product; the triangle is
   cut into diagonal blocks (64 for d and c, 32 for s and z), each multiplied by vek_blas_qj_<t>trmv_in,
   the rectangles between them added by vek_blas_qj_x<t>gemv with alpha = beta = 1, in an order that
   reads every x value before it is overwritten. The trans letter goes on unchanged to both callees.
   vek_blas_qj_x<t>trmv_in_thread (..., slice_width, x_copy): one slice of consecutive result
   entries; every off-diagonal product reads its vector from x_copy, the contiguous copy of the
   input x, so that slices may run at the same time.
   vek_blas_qj_<t>trmv_in (uplo, trans, diag, n, a, lda, x, incx, and three hidden lengths): one
   unblocked triangle. Letters: uplo U upper, else lower; trans N as stored, else transposed (for
   the complex types T transposed, else conjugate transposed); diag U unit, else non-unit.
   Every regular argument by address; sizes 64-bit signed. */
#ifndef VEK_TRMV_H
#define VEK_TRMV_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif
void vek_blas_qj_xstrmv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const float* a,
    const int64_t* lda, float* x, const int64_t* incx);
void vek_blas_qj_xstrmv_in_thread(const char* uplo, const char* trans, const char* diag, const int64_t* n,
    const float* a, const int64_t* lda, float* x, const int64_t* incx, const int64_t* slice_width, const float* x_copy);
void vek_blas_qj_strmv_in(const char* uplo, const char* trans, const char* diag, const int64_t* n, const float* a,
    const int64_t* lda, float* x, const int64_t* incx, int64_t uplo_len, int64_t trans_len, int64_t diag_len);
void vek_blas_qj_xdtrmv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const double* a,
    const int64_t* lda, double* x, const int64_t* incx);
void vek_blas_qj_xdtrmv_in_thread(const char* uplo, const char* trans, const char* diag, const int64_t* n,
    const double* a, const int64_t* lda, double* x, const int64_t* incx, const int64_t* slice_width, const double* x_copy);
void vek_blas_qj_dtrmv_in(const char* uplo, const char* trans, const char* diag, const int64_t* n, const double* a,
    const int64_t* lda, double* x, const int64_t* incx, int64_t uplo_len, int64_t trans_len, int64_t diag_len);
void vek_blas_qj_xctrmv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const vek_complex8* a,
    const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_blas_qj_xctrmv_in_thread(const char* uplo, const char* trans, const char* diag, const int64_t* n,
    const vek_complex8* a, const int64_t* lda, vek_complex8* x, const int64_t* incx, const int64_t* slice_width, const vek_complex8* x_copy);
void vek_blas_qj_ctrmv_in(const char* uplo, const char* trans, const char* diag, const int64_t* n, const vek_complex8* a,
    const int64_t* lda, vek_complex8* x, const int64_t* incx, int64_t uplo_len, int64_t trans_len, int64_t diag_len);
void vek_blas_qj_xztrmv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const vek_complex16* a,
    const int64_t* lda, vek_complex16* x, const int64_t* incx);
void vek_blas_qj_xztrmv_in_thread(const char* uplo, const char* trans, const char* diag, const int64_t* n,
    const vek_complex16* a, const int64_t* lda, vek_complex16* x, const int64_t* incx, const int64_t* slice_width, const vek_complex16* x_copy);
void vek_blas_qj_ztrmv_in(const char* uplo, const char* trans, const char* diag, const int64_t* n, const vek_complex16* a,
    const int64_t* lda, vek_complex16* x, const int64_t* incx, int64_t uplo_len, int64_t trans_len, int64_t diag_len);

#ifdef __cplusplus
}
#endif

#endif
