/* The core's generic BLAS entries that the processor-tuned LAPACK helper kernels call back into,
   besides the scal family and dger of lapack/kernel/lapack_core.h. Every argument by address,
   integers 64-bit; an option is one letter (only the first is read) followed by the length of the
   literal passed, by value. cdotc and zdotc return their value through the leading pointer. */
#ifndef VEK_LAPACK_TUNED_CORE_H
#define VEK_LAPACK_TUNED_CORE_H

#include <stddef.h>
#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

void vek_blas_dgemv(const char* trans, const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                    const int64_t* lda, const double* x, const int64_t* incx, const double* beta, double* y,
                    const int64_t* incy, int64_t trans_length);
void vek_blas_cgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                    const vek_complex8* a, const int64_t* lda, const vek_complex8* x, const int64_t* incx,
                    const vek_complex8* beta, vek_complex8* y, const int64_t* incy, int64_t trans_length);
void vek_blas_zgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                    const vek_complex16* a, const int64_t* lda, const vek_complex16* x, const int64_t* incx,
                    const vek_complex16* beta, vek_complex16* y, const int64_t* incy, int64_t trans_length);
void vek_blas_cgerc(const int64_t* m, const int64_t* n, const vek_complex8* alpha, const vek_complex8* x,
                    const int64_t* incx, const vek_complex8* y, const int64_t* incy, vek_complex8* a,
                    const int64_t* lda);
void vek_blas_cdotc(vek_complex8* result, const int64_t* n, const vek_complex8* x, const int64_t* incx,
                    const vek_complex8* y, const int64_t* incy);
void vek_blas_zdotc(vek_complex16* result, const int64_t* n, const vek_complex16* x, const int64_t* incx,
                    const vek_complex16* y, const int64_t* incy);
void vek_blas_ssyr(const char* uplo, const int64_t* n, const float* alpha, const float* x, const int64_t* incx,
                   float* a, const int64_t* lda, size_t uplo_length);
void vek_blas_zher(const char* uplo, const int64_t* n, const double* alpha, const vek_complex16* x, const int64_t* incx,
                   vek_complex16* a, const int64_t* lda, size_t uplo_length);

#ifdef __cplusplus
}
#endif

#endif
