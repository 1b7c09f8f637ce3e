/* Level-1 kernels of the dense BLAS, sparse-vector kernels and the plain-named complex entries.
   Every argument is passed by address; lengths, increments and indices are 64-bit signed.
   Complex-valued functions deliver their value through the leading result pointer. */
#ifndef VEK_BLAS_LEVEL1_H
#define VEK_BLAS_LEVEL1_H

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the C-linkage entry points for vector operations on real and complex elements of both
   precisions, so C and C++ callers link to the same unmangled names. The signatures show the flow
   of data: a pointer to const is read, a plain pointer is written in place or receives a result,
   and no function returns a status. Calls share no state through this header, but rotations come
   in pairs: the generators write coefficients that the caller stores and passes on to the matching
   apply routine. Sparse routines replace the increment of a strided vector with an index array
   over a packed one. */
typedef int64_t vek_int;

/* ---- real update kernels ---- */
void vek_blas_qj_xsaxpy(const vek_int* n, const float* alpha, const float* x, const vek_int* incx, float* y, const vek_int* incy);
void vek_blas_qj_xdaxpy(const vek_int* n, const double* alpha, const double* x, const vek_int* incx, double* y, const vek_int* incy);
/* Unlike the axpy form, y is scaled as well: y := alpha*x + beta*y. With alpha 2, x 3, beta 10 and
   an old y of 1, the new y is 16. */
void vek_blas_qj_saxpby(const vek_int* n, const float* alpha, const float* x, const vek_int* incx, const float* beta, float* y, const vek_int* incy);
void vek_blas_qj_daxpby(const vek_int* n, const double* alpha, const double* x, const vek_int* incx, const double* beta, double* y, const vek_int* incy);
/* The single vector is both input and output, so a caller that still needs the unscaled values
   must copy them first. */
void vek_blas_qj_sscal(const vek_int* n, const float* alpha, float* x, const vek_int* incx);
void vek_blas_qj_dscal(const vek_int* n, const double* alpha, double* x, const vek_int* incx);

/* ---- real copy, swap, dot, rotation and norms ---- */
void vek_blas_qj_xscopy(const vek_int* n, const float* x, const vek_int* incx, float* y, const vek_int* incy);
void vek_blas_qj_xdcopy(const vek_int* n, const double* x, const vek_int* incx, double* y, const vek_int* incy);
/* Neither vector is const because both are overwritten, each with the other's old contents. */
void vek_blas_qj_xsswap(const vek_int* n, float* x, const vek_int* incx, float* y, const vek_int* incy);
void vek_blas_qj_xdswap(const vek_int* n, double* x, const vek_int* incx, double* y, const vek_int* incy);
float vek_blas_qj_xsdot(const vek_int* n, const float* x, const vek_int* incx, const float* y, const vek_int* incy);
double vek_blas_qj_xddot(const vek_int* n, const double* x, const vek_int* incx, const double* y, const vek_int* incy);
/* The extra float scalar stands between the length and the first vector, so this argument list
   cannot stand in for the one of xsdot. Both the scalar and the result are float. */
float vek_blas_qj_sdsdot(const vek_int* n, const float* sb, const float* x, const vek_int* incx, const float* y, const vek_int* incy);
/* Float vectors in, double out. The product of two floats needs at most 48 significand bits and
   fits the 53 of a double exactly; storing the result in a float gives that precision up. */
double vek_blas_qj_xdsdot(const vek_int* n, const float* x, const vek_int* incx, const float* y, const vek_int* incy);
/* Each pair becomes (c*x + s*y, c*y - s*x), both computed from the old values. With c = 0 and s =
   1 the pair (3, 4) turns into (4, -3), so writing x before y has been worked out would spoil the
   second result. */
void vek_blas_qj_xsrot(const vek_int* n, float* x, const vek_int* incx, float* y, const vek_int* incy, const float* c, const float* s);
void vek_blas_qj_xdrot(const vek_int* n, double* x, const vek_int* incx, double* y, const vek_int* incy, const double* c, const double* s);
float vek_blas_qj_sasum(const vek_int* n, const float* x, const vek_int* incx);
double vek_blas_qj_dasum(const vek_int* n, const double* x, const vek_int* incx);
/* Euclidean length: the elements 3 and 4 give 5, where sasum gives 7. */
float vek_blas_qj_snrm2(const vek_int* n, const float* x, const vek_int* incx);
double vek_blas_qj_dnrm2(const vek_int* n, const double* x, const vek_int* incx);

/* ---- complex update kernels (processor-variant builds) ---- */
void vek_blas_qj_xcaxpy_wep(const vek_int* n, const vek_complex8* alpha, const vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy);
/* The parameter list is identical to that of the entry without _a, so the compiler will not notice
   if one is called in place of the other. */
void vek_blas_qj_xcaxpy_a_wep(const vek_int* n, const vek_complex8* alpha, const vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy);
void vek_blas_qj_xzaxpy_wep(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy);
void vek_blas_qj_xzaxpy_a_wep(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy);
/* The _vyr names exist here for vek_complex16 routines alone; the vek_complex8 ones have just the
   _wep form, so code that builds names by suffix cannot assume both for each type. */
void vek_blas_qj_xzaxpy_vyr(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy);
void vek_blas_qj_xzaxpy_a_vyr(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy);
void vek_blas_qj_caxpby_wep(const vek_int* n, const vek_complex8* alpha, const vek_complex8* x, const vek_int* incx, const vek_complex8* beta, vek_complex8* y, const vek_int* incy);
void vek_blas_qj_zaxpby_wep(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, const vek_complex16* beta, vek_complex16* y, const vek_int* incy);
void vek_blas_qj_zaxpby_vyr(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, const vek_complex16* beta, vek_complex16* y, const vek_int* incy);
void vek_blas_qj_cscal_wep(const vek_int* n, const vek_complex8* alpha, vek_complex8* x, const vek_int* incx);
void vek_blas_qj_zscal_wep(const vek_int* n, const vek_complex16* alpha, vek_complex16* x, const vek_int* incx);
void vek_blas_qj_zscal_vyr(const vek_int* n, const vek_complex16* alpha, vek_complex16* x, const vek_int* incx);

/* ---- complex swap, dot, rotation and norms ---- */
void vek_blas_qj_xcswap(const vek_int* n, vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy);
void vek_blas_qj_xzswap(const vek_int* n, vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy);
void vek_blas_qj_cdotu_wep(vek_complex8* result, const vek_int* n, const vek_complex8* x, const vek_int* incx, const vek_complex8* y, const vek_int* incy);
/* The c form conjugates x before multiplying and the u form does not: for x = y = i, dotu gives -1
   and dotc gives 1. The leading x in this name is missing from zdotc_wep, so the names cannot be
   derived from one another by changing the type letter. */
void vek_blas_qj_xcdotc_wep(vek_complex8* result, const vek_int* n, const vek_complex8* x, const vek_int* incx, const vek_complex8* y, const vek_int* incy);
void vek_blas_qj_zdotu_wep(vek_complex16* result, const vek_int* n, const vek_complex16* x, const vek_int* incx, const vek_complex16* y, const vek_int* incy);
void vek_blas_qj_zdotc_wep(vek_complex16* result, const vek_int* n, const vek_complex16* x, const vek_int* incx, const vek_complex16* y, const vek_int* incy);
void vek_blas_qj_zdotu_vyr(vek_complex16* result, const vek_int* n, const vek_complex16* x, const vek_int* incx, const vek_complex16* y, const vek_int* incy);
void vek_blas_qj_zdotc_vyr(vek_complex16* result, const vek_int* n, const vek_complex16* x, const vek_int* incx, const vek_complex16* y, const vek_int* incy);
/* Both coefficients are real although the vectors are complex, so real and imaginary parts are
   rotated alike. */
void vek_blas_qj_xcsrot(const vek_int* n, vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy, const float* c, const float* s);
void vek_blas_qj_xzdrot(const vek_int* n, vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy, const double* c, const double* s);
/* Here s is complex while c stays real. The update of y uses the conjugate of s, y := c*y -
   conj(s)*x, which keeps the rotation unitary. */
void vek_blas_qj_xcrot(const vek_int* n, vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy, const float* c, const vek_complex8* s);
void vek_blas_qj_xzrot(const vek_int* n, vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy, const double* c, const vek_complex16* s);
/* The norm of a complex vector is real, so it is returned by value and there is no result pointer.
   A single element 3+4i gives 5. */
float vek_blas_qj_scnrm2(const vek_int* n, const vek_complex8* x, const vek_int* incx);
double vek_blas_qj_dznrm2(const vek_int* n, const vek_complex16* x, const vek_int* incx);

/* ---- Givens and modified Givens rotations ---- */
void vek_blas_qj_srotg(float* a, float* b, float* c, float* s);
/* All four arguments are written: a and b are inputs that get overwritten, so save them if they
   are needed later. For a = 3 and b = 4, a becomes 5, c 0.6 and s 0.8, ready to be passed to
   xdrot. */
void vek_blas_qj_drotg(double* a, double* b, double* c, double* s);
/* Unlike the real generators, the second input is const and survives; ca is replaced by the
   rotated value. The real c and complex s match the argument types of xcrot, not those of xcsrot. */
void vek_blas_qj_crotg(vek_complex8* ca, const vek_complex8* cb, float* c, vek_complex8* s);
void vek_blas_qj_zrotg(vek_complex16* ca, const vek_complex16* cb, double* c, vek_complex16* s);
/* The first three arguments are updated in place and dy1 is just read. The caller supplies param
   with room for five elements: a flag followed by the four entries of the 2 by 2 matrix. */
void vek_blas_qj_srotmg(float* dd1, float* dd2, float* dx1, const float* dy1, float* param);
void vek_blas_qj_drotmg(double* dd1, double* dd2, double* dx1, const double* dy1, double* param);
/* Takes the param array filled by srotmg. Its first element says which matrix entries are stored
   and which are implied; a flag of -2 means the identity, leaving x and y as they are. */
void vek_blas_qj_srotm(const vek_int* n, float* x, const vek_int* incx, float* y, const vek_int* incy, const float* param);
void vek_blas_qj_drotm(const vek_int* n, double* x, const vek_int* incx, double* y, const vek_int* incy, const double* param);

/* ---- index of the extreme element ---- */
vek_int vek_blas_qj_isamax(const vek_int* n, const float* x, const vek_int* incx);
vek_int vek_blas_qj_idamax(const vek_int* n, const double* x, const vek_int* incx);
/* Complex elements are ranked by |re| + |im| rather than by modulus. So 3+4i (sum 7) beats 6i (sum
   6), although their moduli are 5 and 6. */
vek_int vek_blas_qj_icamax(const vek_int* n, const vek_complex8* x, const vek_int* incx);
vek_int vek_blas_qj_izamax(const vek_int* n, const vek_complex16* x, const vek_int* incx);
vek_int vek_blas_qj_isamin(const vek_int* n, const float* x, const vek_int* incx);
vek_int vek_blas_qj_idamin(const vek_int* n, const double* x, const vek_int* incx);
vek_int vek_blas_qj_icamin(const vek_int* n, const vek_complex8* x, const vek_int* incx);
vek_int vek_blas_qj_izamin(const vek_int* n, const vek_complex16* x, const vek_int* incx);
/* Gives |re| + |im| of one element, the measure by which icamax compares; 3-4i yields 7. */
float vek_blas_qj_scabs1(const vek_complex8* z);
double vek_blas_qj_dcabs1(const vek_complex16* z);

/* ---- sparse-vector kernels: indx holds one-based positions into the dense y ---- */
void vek_blas_qj_saxpyi(const vek_int* nz, const float* a, const float* x, const vek_int* indx, float* y);
/* Adds a*x[k] to y[indx[k]-1] for each of the nz packed entries; with indx = {2, 5} just y[1] and
   y[4] change. The length of y is not passed, so the caller must keep positions within it, and
   they must be distinct because each update reads and rewrites its target. */
void vek_blas_qj_daxpyi(const vek_int* nz, const double* a, const double* x, const vek_int* indx, double* y);
void vek_blas_qj_caxpyi(const vek_int* nz, const vek_complex8* a, const vek_complex8* x, const vek_int* indx, vek_complex8* y);
void vek_blas_qj_zaxpyi(const vek_int* nz, const vek_complex16* a, const vek_complex16* x, const vek_int* indx, vek_complex16* y);
float vek_blas_qj_sdoti(const vek_int* nz, const float* x, const vek_int* indx, const float* y);
double vek_blas_qj_ddoti(const vek_int* nz, const double* x, const vek_int* indx, const double* y);
void vek_blas_qj_cdotui(vek_complex8* result, const vek_int* nz, const vek_complex8* x, const vek_int* indx, const vek_complex8* y);
void vek_blas_qj_zdotui(vek_complex16* result, const vek_int* nz, const vek_complex16* x, const vek_int* indx, const vek_complex16* y);
/* Conjugates the packed x, as the dense dotc does; cdotui multiplies without conjugating. */
void vek_blas_qj_cdotci(vek_complex8* result, const vek_int* nz, const vek_complex8* x, const vek_int* indx, const vek_complex8* y);
void vek_blas_qj_zdotci(vek_complex16* result, const vek_int* nz, const vek_complex16* x, const vek_int* indx, const vek_complex16* y);
/* Gathers x[k] = y[indx[k]-1]. The source y comes before the destination x here, the reverse of
   the scatter routines. */
void vek_blas_qj_sgthr(const vek_int* nz, const float* y, float* x, const vek_int* indx);
void vek_blas_qj_dgthr(const vek_int* nz, const double* y, double* x, const vek_int* indx);
void vek_blas_qj_cgthr(const vek_int* nz, const vek_complex8* y, vek_complex8* x, const vek_int* indx);
void vek_blas_qj_zgthr(const vek_int* nz, const vek_complex16* y, vek_complex16* x, const vek_int* indx);
/* Here y is not const: each gathered position is set to zero after it is read. Positions must be
   distinct, since a repeated one could be read again after it was cleared. */
void vek_blas_qj_sgthrz(const vek_int* nz, float* y, float* x, const vek_int* indx);
void vek_blas_qj_dgthrz(const vek_int* nz, double* y, double* x, const vek_int* indx);
void vek_blas_qj_cgthrz(const vek_int* nz, vek_complex8* y, vek_complex8* x, const vek_int* indx);
void vek_blas_qj_zgthrz(const vek_int* nz, vek_complex16* y, vek_complex16* x, const vek_int* indx);
/* The inverse of the gather: y[indx[k]-1] = x[k], leaving the other elements of y alone. With a
   repeated position the surviving value would depend on the order of the writes. */
void vek_blas_qj_ssctr(const vek_int* nz, const float* x, const vek_int* indx, float* y);
void vek_blas_qj_dsctr(const vek_int* nz, const double* x, const vek_int* indx, double* y);
void vek_blas_qj_csctr(const vek_int* nz, const vek_complex8* x, const vek_int* indx, vek_complex8* y);
void vek_blas_qj_zsctr(const vek_int* nz, const vek_complex16* x, const vek_int* indx, vek_complex16* y);
/* Rotates the packed x against the listed positions of y. Elements of y outside indx are left
   alone and not scaled by c, unlike a dense rotation against an x holding zeros there. */
void vek_blas_qj_sroti(const vek_int* nz, float* x, const vek_int* indx, float* y, const float* c, const float* s);
void vek_blas_qj_droti(const vek_int* nz, double* x, const vek_int* indx, double* y, const double* c, const double* s);

/* ---- plain-named complex entries ---- */
void vek_blas_qj_caxpby(const vek_int* n, const vek_complex8* alpha, const vek_complex8* x, const vek_int* incx, const vek_complex8* beta, vek_complex8* y, const vek_int* incy);
/* Has the same parameter list as cdotu_wep, so one function pointer type serves both. */
void vek_blas_qj_cdotu(vek_complex8* result, const vek_int* n, const vek_complex8* x, const vek_int* incx, const vek_complex8* y, const vek_int* incy);
void vek_blas_qj_cscal(const vek_int* n, const vek_complex8* alpha, vek_complex8* x, const vek_int* incx);
void vek_blas_qj_xcaxpy(const vek_int* n, const vek_complex8* alpha, const vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy);
void vek_blas_qj_xcaxpy_a(const vek_int* n, const vek_complex8* alpha, const vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy);
void vek_blas_qj_xcdotc(vek_complex8* result, const vek_int* n, const vek_complex8* x, const vek_int* incx, const vek_complex8* y, const vek_int* incy);
void vek_blas_qj_xzaxpy(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy);
void vek_blas_qj_xzaxpy_a(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy);
void vek_blas_qj_zaxpby(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, const vek_complex16* beta, vek_complex16* y, const vek_int* incy);
void vek_blas_qj_zdotc(vek_complex16* result, const vek_int* n, const vek_complex16* x, const vek_int* incx, const vek_complex16* y, const vek_int* incy);
void vek_blas_qj_zdotu(vek_complex16* result, const vek_int* n, const vek_complex16* x, const vek_int* incx, const vek_complex16* y, const vek_int* incy);
void vek_blas_qj_zscal(const vek_int* n, const vek_complex16* alpha, vek_complex16* x, const vek_int* incx);
/* A real factor scales the two parts separately. Passing it to cscal as a complex number with zero
   imaginary part can differ: by the textbook product, inf+1i times 2+0i has a NaN imaginary part
   from inf*0, while scaling by the real 2 gives inf+2i. */
void vek_blas_qj_csscal(const vek_int* n, const float* alpha, vek_complex8* x, const vek_int* incx);
void vek_blas_qj_zdscal(const vek_int* n, const double* alpha, vek_complex16* x, const vek_int* incx);
/* Sums |re| + |im| over the elements, not the moduli: one element 3+4i contributes 7, whereas
   scnrm2 returns 5 for it. */
float vek_blas_qj_scasum(const vek_int* n, const vek_complex8* x, const vek_int* incx);
double vek_blas_qj_dzasum(const vek_int* n, const vek_complex16* x, const vek_int* incx);
void vek_blas_qj_xccopy(const vek_int* n, const vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy);
void vek_blas_qj_xzcopy(const vek_int* n, const vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy);

#ifdef __cplusplus
}
#endif

#endif
