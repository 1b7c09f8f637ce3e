/* The core's generic BLAS dispatchers: the public routines check their arguments, then call the
   kernels of the loaded library, cutting x-entries into slices for the threading layer. Names
   with lp64 take 32-bit integers, the others 64-bit. */
#ifndef VEK_CORE_BLAS_H
#define VEK_CORE_BLAS_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares three groups of vector routines: axpy adds alpha times x to y in place, dot forms an
   inner product, and copy writes x into y. Arguments go by address in the Fortran manner, lengths,
   increments and scalars included. The letter before the operation gives the element type: s
   float, d double, c and z the two complex types. With alpha 2, x of 1, 2 and y of 10, 20, axpy
   leaves 12, 24 in y. */
void vek_blas_saxpy(const int64_t* n, const float* alpha, const float* x, const int64_t* incx, float* y, const int64_t* incy);
void vek_blas_daxpy(const int64_t* n, const double* alpha, const double* x, const int64_t* incx, double* y, const int64_t* incy);
void vek_blas_caxpy(const int64_t* n, const vek_complex8* alpha, const vek_complex8* x, const int64_t* incx, vek_complex8* y, const int64_t* incy);
void vek_blas_zaxpy(const int64_t* n, const vek_complex16* alpha, const vek_complex16* x, const int64_t* incx, vek_complex16* y, const int64_t* incy);
/* Integer width must match the name: passing the address of a 32-bit count to a form without lp64
   would make it read eight bytes. */
void vek_blas_lp64_saxpy(const int32_t* n, const float* alpha, const float* x, const int32_t* incx, float* y, const int32_t* incy);
void vek_blas_lp64_daxpy(const int32_t* n, const double* alpha, const double* x, const int32_t* incx, double* y, const int32_t* incy);
void vek_blas_lp64_caxpy(const int32_t* n, const vek_complex8* alpha, const vek_complex8* x, const int32_t* incx, vek_complex8* y, const int32_t* incy);
void vek_blas_lp64_zaxpy(const int32_t* n, const vek_complex16* alpha, const vek_complex16* x, const int32_t* incx, vek_complex16* y, const int32_t* incy);
float vek_blas_sdot(const int64_t* n, const float* x, const int64_t* incx, const float* y, const int64_t* incy);
double vek_blas_ddot(const int64_t* n, const double* x, const int64_t* incx, const double* y, const int64_t* incy);
float vek_blas_lp64_sdot(const int32_t* n, const float* x, const int32_t* incx, const float* y, const int32_t* incy);
double vek_blas_lp64_ddot(const int32_t* n, const double* x, const int32_t* incx, const double* y, const int32_t* incy);
/* Unlike the real dots, the complex ones return nothing and write through the leading result
   pointer. The products are summed without conjugating x. */
void vek_blas_lp64_cdotu(vek_complex8* result, const int32_t* n, const vek_complex8* x, const int32_t* incx, const vek_complex8* y, const int32_t* incy);
void vek_blas_lp64_zdotu(vek_complex16* result, const int32_t* n, const vek_complex16* x, const int32_t* incx, const vek_complex16* y, const int32_t* incy);
void vek_blas_dcopy(const int64_t* n, const double* x, const int64_t* incx, double* y, const int64_t* incy);
void vek_blas_zcopy(const int64_t* n, const vek_complex16* x, const int64_t* incx, vek_complex16* y, const int64_t* incy);

#ifdef __cplusplus
}
#endif

#endif
