/* Real general matrix-vector products y := alpha*op(A)*x + beta*y, op(A) = A or A^T, in double and
   single precision, and the double-precision register kernels behind the double driver.
   Every regular argument is passed by address; sizes, leading dimensions and increments are
   64-bit signed. The drivers take one trailing hidden length of the option character (passed by
   value, 1 from the library's own callers) that they never read. */
#ifndef VEK_GEMV_REAL_H
#define VEK_GEMV_REAL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Drivers: the option character 'N' or 'n' selects op(A) = A, every other character A^T. */
void vek_blas_qj_xdgemv(const char* trans, const int64_t* m, const int64_t* n, const double* alpha,
                        const double* a, const int64_t* lda, const double* x, const int64_t* incx,
                        const double* beta, double* y, const int64_t* incy, int64_t trans_len);
void vek_blas_qj_xsgemv(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,
                        const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                        const float* beta, float* y, const int64_t* incy, int64_t trans_len);

/* Register kernels of the double driver: y += alpha*op(block)*x on an m-by-n block stored by
   columns, x and y of unit stride, m >= 1, n >= 0, every array at a multiple of 8 bytes. The _even
   kernels serve an even lda, the _odd kernels an odd one. */
void vek_blas_qj_dgemv_n_even(const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                              const int64_t* lda, const double* x, double* y);
void vek_blas_qj_dgemv_n_odd(const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                             const int64_t* lda, const double* x, double* y);
void vek_blas_qj_dgemv_t_even(const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                              const int64_t* lda, const double* x, double* y);
void vek_blas_qj_dgemv_t_odd(const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                             const int64_t* lda, const double* x, double* y);

#ifdef __cplusplus
}
#endif

#endif
