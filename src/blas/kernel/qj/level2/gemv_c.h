/* Single-complex general matrix-vector product y := alpha*op(A)*x + beta*y, op(A) = A, A^T or A^H,
   and the six register kernels behind it.
   Every regular argument is passed by address; sizes, leading dimensions and increments are
   64-bit signed; complex scalars and elements are pairs of floats, real part first. The driver
   takes one trailing hidden length of the option character (by value, 1 from the library's own
   callers) that it never reads. */
#ifndef VEK_GEMV_C_H
#define VEK_GEMV_C_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Driver: 'N' or 'n' selects op(A) = A, 'T' or 't' A^T, every other character A^H. */
void vek_blas_qj_xcgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                        const vek_complex8* a, const int64_t* lda, const vek_complex8* x, const int64_t* incx,
                        const vek_complex8* beta, vek_complex8* y, const int64_t* incy, int64_t trans_len);

/* Register kernels: y += alpha*op(block)*x on an m-by-n block stored by columns (m, n are the
   block's rows and columns for every op), x and y of unit stride, m >= 1, n >= 0, a, x and y at
   multiples of 8 bytes. The _even kernels serve an even lda, the _odd kernels an odd one. */
void vek_blas_qj_cgemv_n_even(const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                              const vek_complex8* a, const int64_t* lda, const vek_complex8* x, vek_complex8* y);
void vek_blas_qj_cgemv_n_odd(const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                             const vek_complex8* a, const int64_t* lda, const vek_complex8* x, vek_complex8* y);
void vek_blas_qj_cgemv_t_even(const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                              const vek_complex8* a, const int64_t* lda, const vek_complex8* x, vek_complex8* y);
void vek_blas_qj_cgemv_t_odd(const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                             const vek_complex8* a, const int64_t* lda, const vek_complex8* x, vek_complex8* y);
void vek_blas_qj_cgemv_c_even(const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                              const vek_complex8* a, const int64_t* lda, const vek_complex8* x, vek_complex8* y);
void vek_blas_qj_cgemv_c_odd(const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                             const vek_complex8* a, const int64_t* lda, const vek_complex8* x, vek_complex8* y);

#ifdef __cplusplus
}
#endif

#endif
