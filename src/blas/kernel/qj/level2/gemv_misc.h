/* Rank-1 updates, the two-product matrix-vector routines and the product of a real matrix with
   complex vectors.
   Every argument is passed by address; sizes, leading dimensions and increments are 64-bit
   signed; complex scalars and elements are pairs of reals, real part first. Matrices are stored
   by columns: element (i, j), 0-based, at a[i + j*lda]. Vectors with an increment follow the
   strided-vector walk (a negative increment starts at the highest address). */
#ifndef VEK_GEMV_MISC_H
#define VEK_GEMV_MISC_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- rank-1 updates: A := alpha*x*y^T + A (ger, geru), A := alpha*x*y^H + A (gerc) ---- */
void vek_blas_qj_dger(const int64_t* m, const int64_t* n, const double* alpha, const double* x, const int64_t* incx,
                      const double* y, const int64_t* incy, double* a, const int64_t* lda);
void vek_blas_qj_sger(const int64_t* m, const int64_t* n, const float* alpha, const float* x, const int64_t* incx,
                      const float* y, const int64_t* incy, float* a, const int64_t* lda);
void vek_blas_qj_cgerc(const int64_t* m, const int64_t* n, const vek_complex8* alpha, const vek_complex8* x,
                       const int64_t* incx, const vek_complex8* y, const int64_t* incy, vek_complex8* a,
                       const int64_t* lda);
void vek_blas_qj_cgeru(const int64_t* m, const int64_t* n, const vek_complex8* alpha, const vek_complex8* x,
                       const int64_t* incx, const vek_complex8* y, const int64_t* incy, vek_complex8* a,
                       const int64_t* lda);
void vek_blas_qj_zgerc(const int64_t* m, const int64_t* n, const vek_complex16* alpha, const vek_complex16* x,
                       const int64_t* incx, const vek_complex16* y, const int64_t* incy, vek_complex16* a,
                       const int64_t* lda);
void vek_blas_qj_zgeru(const int64_t* m, const int64_t* n, const vek_complex16* alpha, const vek_complex16* x,
                       const int64_t* incx, const vek_complex16* y, const int64_t* incy, vek_complex16* a,
                       const int64_t* lda);

/* ---- two products with one matrix: y1 := alpha*A*x1 + beta*y1 and y2 := alpha*op(A)*x2 + beta*y2,
   op(A) = A^T for the real routines (gem2vu), A^H for the complex ones (gem2vc). x1 and y2 have n
   elements, x2 and y1 have m. ---- */
void vek_blas_qj_dgem2vu(const int64_t* m, const int64_t* n, const double* alpha, const double* a, const int64_t* lda,
                         const double* x1, const int64_t* incx1, const double* x2, const int64_t* incx2,
                         const double* beta, double* y1, const int64_t* incy1, double* y2, const int64_t* incy2);
void vek_blas_qj_sgem2vu(const int64_t* m, const int64_t* n, const float* alpha, const float* a, const int64_t* lda,
                         const float* x1, const int64_t* incx1, const float* x2, const int64_t* incx2,
                         const float* beta, float* y1, const int64_t* incy1, float* y2, const int64_t* incy2);
void vek_blas_qj_cgem2vc(const int64_t* m, const int64_t* n, const vek_complex8* alpha, const vek_complex8* a,
                         const int64_t* lda, const vek_complex8* x1, const int64_t* incx1, const vek_complex8* x2,
                         const int64_t* incx2, const vek_complex8* beta, vek_complex8* y1, const int64_t* incy1,
                         vek_complex8* y2, const int64_t* incy2);
void vek_blas_qj_zgem2vc(const int64_t* m, const int64_t* n, const vek_complex16* alpha, const vek_complex16* a,
                         const int64_t* lda, const vek_complex16* x1, const int64_t* incx1, const vek_complex16* x2,
                         const int64_t* incx2, const vek_complex16* beta, vek_complex16* y1, const int64_t* incy1,
                         vek_complex16* y2, const int64_t* incy2);

/* Complete complex two-product routines with their own loops (the same fourteen arguments). */
void vek_blas_qj_cgem2vc_f(const int64_t* m, const int64_t* n, const vek_complex8* alpha, const vek_complex8* a,
                           const int64_t* lda, const vek_complex8* x1, const int64_t* incx1, const vek_complex8* x2,
                           const int64_t* incx2, const vek_complex8* beta, vek_complex8* y1, const int64_t* incy1,
                           vek_complex8* y2, const int64_t* incy2);
void vek_blas_qj_zgem2vc_f(const int64_t* m, const int64_t* n, const vek_complex16* alpha, const vek_complex16* a,
                           const int64_t* lda, const vek_complex16* x1, const int64_t* incx1, const vek_complex16* x2,
                           const int64_t* incx2, const vek_complex16* beta, vek_complex16* y1, const int64_t* incy1,
                           vek_complex16* y2, const int64_t* incy2);

/* Real two-product kernels: y1 += alpha*A*x1 and y2 += alpha*A^T*x2, unit-stride vectors, every
   array at a multiple of its element size; beta is the caller's business. The _even kernels serve
   an lda that keeps every column at the alignment of the first (even for double, a multiple of 4
   for float), the _odd kernels any other lda. */
void vek_blas_qj_dgem2vu_even(const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                              const int64_t* lda, const double* x1, const double* x2, double* y1, double* y2);
void vek_blas_qj_dgem2vu_odd(const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                             const int64_t* lda, const double* x1, const double* x2, double* y1, double* y2);
void vek_blas_qj_sgem2vu_even(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                              const int64_t* lda, const float* x1, const float* x2, float* y1, float* y2);
void vek_blas_qj_sgem2vu_odd(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                             const int64_t* lda, const float* x1, const float* x2, float* y1, float* y2);

/* ---- real matrix times complex vectors: y := alpha*op(A)*x + beta*y, A real, op(A) = A for 'N'
   or 'n' and A^T for every other character; x has n elements for op(A) = A and m otherwise, y
   the other count. ---- */
void vek_blas_qj_dzgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                        const double* a, const int64_t* lda, const vek_complex16* x, const int64_t* incx,
                        const vek_complex16* beta, vek_complex16* y, const int64_t* incy);
void vek_blas_qj_scgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                        const float* a, const int64_t* lda, const vek_complex8* x, const int64_t* incx,
                        const vek_complex8* beta, vek_complex8* y, const int64_t* incy);
/* The same product without work buffers; y += alpha*op(A)*x, beta is not read. */
void vek_blas_qj_dzgemv_pst(const char* trans, const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                            const double* a, const int64_t* lda, const vek_complex16* x, const int64_t* incx,
                            const vek_complex16* beta, vek_complex16* y, const int64_t* incy);
void vek_blas_qj_scgemv_pst(const char* trans, const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                            const float* a, const int64_t* lda, const vek_complex8* x, const int64_t* incx,
                            const vek_complex8* beta, vek_complex8* y, const int64_t* incy);
/* Split copies between a strided complex vector and two unit-stride real arrays (real parts,
   imaginary parts): copyx stores alpha*x, copyy_fwd stores y, copyy_bwd merges the arrays back
   into y. Nothing happens for a count below 1. */
void vek_blas_qj_dzgemv_copyx(const int64_t* count, const vek_complex16* x, const int64_t* incx, double* re,
                              double* im, const vek_complex16* alpha);
void vek_blas_qj_scgemv_copyx(const int64_t* count, const vek_complex8* x, const int64_t* incx, float* re,
                              float* im, const vek_complex8* alpha);
void vek_blas_qj_dzgemv_copyy_fwd(const int64_t* count, const vek_complex16* y, const int64_t* incy, double* re,
                                  double* im);
void vek_blas_qj_scgemv_copyy_fwd(const int64_t* count, const vek_complex8* y, const int64_t* incy, float* re,
                                  float* im);
void vek_blas_qj_dzgemv_copyy_bwd(const int64_t* count, vek_complex16* y, const int64_t* incy, const double* re,
                                  const double* im);
void vek_blas_qj_scgemv_copyy_bwd(const int64_t* count, vek_complex8* y, const int64_t* incy, const float* re,
                                  const float* im);

#ifdef __cplusplus
}
#endif

#endif
