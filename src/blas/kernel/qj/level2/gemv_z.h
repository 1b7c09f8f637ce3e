/* Double-complex general matrix-vector product y := alpha*op(A)*x + beta*y, op(A) = A, A^T or A^H,
   and the three register kernels behind it.
   Every regular argument is passed by address; sizes, leading dimensions and increments are
   64-bit signed; complex scalars and elements are pairs of doubles, real part first. The driver
   takes one trailing hidden length of the option character (by value, 1 from the library's own
   callers) that it never reads. */
#ifndef VEK_GEMV_Z_H
#define VEK_GEMV_Z_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Driver: 'N' or 'n' selects op(A) = A, 'T' or 't' A^T, every other character A^H. */
void vek_blas_qj_xzgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                        const vek_complex16* a, const int64_t* lda, const vek_complex16* x, const int64_t* incx,
                        const vek_complex16* beta, vek_complex16* y, const int64_t* incy, int64_t trans_len);

/* Register kernels: y += alpha*op(block)*x on an m-by-n block stored by columns (m, n are the
   block's rows and columns for every op), x and y of unit stride, m >= 1, n >= 0.
   zgemv_n: y at a multiple of 8 bytes, and a at a multiple of 8 bytes when y lies 8 bytes past a
   multiple of 16; zgemv_t (A^T) and zgemv_c (A^H): any addresses. */
void vek_blas_qj_zgemv_n(const int64_t* m, const int64_t* n, const vek_complex16* alpha, const vek_complex16* a,
                         const int64_t* lda, const vek_complex16* x, vek_complex16* y);
void vek_blas_qj_zgemv_t(const int64_t* m, const int64_t* n, const vek_complex16* alpha, const vek_complex16* a,
                         const int64_t* lda, const vek_complex16* x, vek_complex16* y);
void vek_blas_qj_zgemv_c(const int64_t* m, const int64_t* n, const vek_complex16* alpha, const vek_complex16* a,
                         const int64_t* lda, const vek_complex16* x, vek_complex16* y);

#ifdef __cplusplus
}
#endif

#endif
