/* The core library's generic BLAS and LAPACK routines that the LAPACK helper kernels call back
   into. The kernel library leaves them undefined; they are bound from the core when it loads the
   library. Every argument by address, integers 64-bit, letters one character; the hidden
   character lengths of gemm, lamch, lascl and lacpy are passed by value. */
#ifndef VEK_LAPACK_CORE_H
#define VEK_LAPACK_CORE_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- BLAS ---- */
void vek_blas_scopy(const int64_t* n, const float* x, const int64_t* incx, float* y, const int64_t* incy);
void vek_blas_dcopy(const int64_t* n, const double* x, const int64_t* incx, double* y, const int64_t* incy);
void vek_blas_ccopy(const int64_t* n, const vek_complex8* x, const int64_t* incx, vek_complex8* y, const int64_t* incy);
/* Both vectors are written, so neither is const; in the copy routines only y is. */
void vek_blas_sswap(const int64_t* n, float* x, const int64_t* incx, float* y, const int64_t* incy);
void vek_blas_dswap(const int64_t* n, double* x, const int64_t* incx, double* y, const int64_t* incy);
void vek_blas_cswap(const int64_t* n, vek_complex8* x, const int64_t* incx, vek_complex8* y, const int64_t* incy);
void vek_blas_zswap(const int64_t* n, vek_complex16* x, const int64_t* incx, vek_complex16* y, const int64_t* incy);
/* The norm comes back by value, and in the real type of the precision even for a complex vector:
   float for scnrm2, double for dznrm2. */
float vek_blas_snrm2(const int64_t* n, const float* x, const int64_t* incx);
double vek_blas_dnrm2(const int64_t* n, const double* x, const int64_t* incx);
float vek_blas_scnrm2(const int64_t* n, const vek_complex8* x, const int64_t* incx);
double vek_blas_dznrm2(const int64_t* n, const vek_complex16* x, const int64_t* incx);
/* x is overwritten with alpha times x. The factor goes by address, so a constant needs a named
   variable to point at. */
void vek_blas_sscal(const int64_t* n, const float* alpha, float* x, const int64_t* incx);
void vek_blas_dscal(const int64_t* n, const double* alpha, double* x, const int64_t* incx);
void vek_blas_cscal(const int64_t* n, const vek_complex8* alpha, vek_complex8* x, const int64_t* incx);
void vek_blas_zscal(const int64_t* n, const vek_complex16* alpha, vek_complex16* x, const int64_t* incx);
/* These two take a real factor for a complex vector: alpha points to one float or double, not to a
   complex pair as in cscal and zscal. */
void vek_blas_csscal(const int64_t* n, const float* alpha, vek_complex8* x, const int64_t* incx);
void vek_blas_zdscal(const int64_t* n, const double* alpha, vek_complex16* x, const int64_t* incx);
/* Rank-one update in place: alpha * x * y^T is added to a, which is stored by columns with lda
   elements between the starts of neighbouring columns. */
void vek_blas_sger(const int64_t* m, const int64_t* n, const float* alpha, const float* x, const int64_t* incx,
                   const float* y, const int64_t* incy, float* a, const int64_t* lda);
void vek_blas_dger(const int64_t* m, const int64_t* n, const double* alpha, const double* x, const int64_t* incx,
                   const double* y, const int64_t* incy, double* a, const int64_t* lda);
/* The u form uses y as it stands, without conjugating it. */
void vek_blas_cgeru(const int64_t* m, const int64_t* n, const vek_complex8* alpha, const vek_complex8* x,
                    const int64_t* incx, const vek_complex8* y, const int64_t* incy, vek_complex8* a,
                    const int64_t* lda);
void vek_blas_zgeru(const int64_t* m, const int64_t* n, const vek_complex16* alpha, const vek_complex16* x,
                    const int64_t* incx, const vek_complex16* y, const int64_t* incy, vek_complex16* a,
                    const int64_t* lda);
/* Both lengths trail the whole list, in the order of the letters they belong to. With beta = 0 the
   old content of c is not used, so c may hold leftovers on entry. */
void vek_blas_sgemm(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k,
                    const float* alpha, const float* a, const int64_t* lda, const float* b, const int64_t* ldb,
                    const float* beta, float* c, const int64_t* ldc, int64_t transa_length, int64_t transb_length);
void vek_blas_dgemm(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k,
                    const double* alpha, const double* a, const int64_t* lda, const double* b, const int64_t* ldb,
                    const double* beta, double* c, const int64_t* ldc, int64_t transa_length, int64_t transb_length);

/* ---- LAPACK ---- */
float vek_lapack_slamch(const char* letter, int64_t length);
/* The value wanted is picked by the first character, so a whole word may be passed as long as the
   length agrees with it: lasd4 passes "Epsilon" with 7. */
double vek_lapack_dlamch(const char* letter, int64_t length);
/* Both arguments are read and may be replaced, so they must be variables holding the limits
   already, not plain outputs. */
void vek_lapack_slabad(float* small, float* large);
void vek_lapack_dlabad(double* small, double* large);
/* Returns the sum of the two. Both pointers may name the same element, as in lasd3, which then
   gets 2x. */
float vek_lapack_slamc3(const float* a, const float* b);
double vek_lapack_dlamc3(const double* a, const double* b);
/* Multiplies a by cto / cfrom, in steps when the plain ratio would overflow or underflow. cfrom
   must not be zero. lasd3 passes the norm of z as cfrom and 1 as cto, which leaves a vector of
   unit length. */
void vek_lapack_slascl(const char* type, const int64_t* kl, const int64_t* ku, const float* cfrom, const float* cto,
                       const int64_t* m, const int64_t* n, float* a, const int64_t* lda, int64_t* info, int64_t length);
void vek_lapack_dlascl(const char* type, const int64_t* kl, const int64_t* ku, const double* cfrom, const double* cto,
                       const int64_t* m, const int64_t* n, double* a, const int64_t* lda, int64_t* info,
                       int64_t length);
/* uplo picks the upper or the lower triangle; a letter that is neither copies the whole block,
   which is what lasd3 wants with "F". */
void vek_lapack_slacpy(const char* uplo, const int64_t* m, const int64_t* n, const float* a, const int64_t* lda,
                       float* b, const int64_t* ldb, int64_t length);
void vek_lapack_dlacpy(const char* uplo, const int64_t* m, const int64_t* n, const double* a, const int64_t* lda,
                       double* b, const int64_t* ldb, int64_t length);
/* d and z hold three entries each, finit is the function value at the present point and tau
   receives the correction. A nonzero info means no usable correction was found; lasd4 then falls
   back to its two-pole step. */
void vek_lapack_slaed6(const int64_t* niter, const int64_t* lower, const float* rho, const float* d, const float* z,
                       const float* finit, float* tau, int64_t* info);
void vek_lapack_dlaed6(const int64_t* niter, const int64_t* lower, const double* rho, const double* d, const double* z,
                       const double* finit, double* tau, int64_t* info);
/* The closed form for two poles, so i is 1 or 2. It has no info argument, and a caller that
   reports one must set it itself. */
void vek_lapack_slasd5(const int64_t* i, const float* d, const float* z, float* delta, const float* rho, float* dsigma,
                       float* work);
void vek_lapack_dlasd5(const int64_t* i, const double* d, const double* z, double* delta, const double* rho,
                       double* dsigma, double* work);
/* scale and sumsq are read as well as written: the sum so far is scale^2 * sumsq, and x is added
   to it. They must therefore be set before the first call, and a long sum can be built over
   several calls. */
void vek_lapack_slassq(const int64_t* n, const float* x, const int64_t* incx, float* scale, float* sumsq);
void vek_lapack_dlassq(const int64_t* n, const double* x, const int64_t* incx, double* scale, double* sumsq);
/* The scale and the sum stay real, since real and imaginary parts count as separate entries. */
void vek_lapack_classq(const int64_t* n, const vek_complex8* x, const int64_t* incx, float* scale, float* sumsq);
void vek_lapack_zlassq(const int64_t* n, const vek_complex16* x, const int64_t* incx, double* scale, double* sumsq);

#ifdef __cplusplus
}
#endif

#endif
