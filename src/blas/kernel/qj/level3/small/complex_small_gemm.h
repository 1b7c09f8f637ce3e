/* Small-matrix complex GEMM: C := alpha*op(A)*op(B) + beta*C for very small complex matrices,
   without packing or work buffers. The dispatchers take the thirteen arguments of the BLAS
   routines CGEMM/ZGEMM, all by address; the kernels, one per inner dimension K = 1 .. 10 (the two
   digits of the name), take them followed by the two hidden lengths of the option characters
   (64-bit, by value, not read). Sizes and leading dimensions are 64-bit signed; complex values
   are {re, im} pairs. */
#ifndef VEK_BLAS_COMPLEX_SMALL_GEMM_H
#define VEK_BLAS_COMPLEX_SMALL_GEMM_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif


/* ---- single complex ---- */
void vek_blas_qj_cgemm_sm_01_10(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex8* alpha, const vek_complex8* a, const int64_t* lda, const vek_complex8* b, const int64_t* ldb, const vek_complex8* beta, vek_complex8* c, const int64_t* ldc);
/* Instantiates the shared kernel template with float and depth 1. The definition leaves the two
   trailing lengths unnamed, so their values have no effect, but a caller must still fill both
   argument slots. The dispatcher above has no such slots, so a function pointer type that fits
   these kernels does not fit it. */
void vek_blas_qj_cgemm_sm_01(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex8* alpha, const vek_complex8* a, const int64_t* lda, const vek_complex8* b, const int64_t* ldb, const vek_complex8* beta, vek_complex8* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* Besides depth 2, this instantiation is the dispatcher's default case: *k = 2, *k = 0 and *k = 11
   all end in the same template code. The depth-2 kernel therefore has to consult k itself, and a
   change that hard-wires two terms would break the other depths sent here. */
void vek_blas_qj_cgemm_sm_02(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex8* alpha, const vek_complex8* a, const int64_t* lda, const vek_complex8* b, const int64_t* ldb, const vek_complex8* beta, vek_complex8* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* The dispatcher calls the template for depth 3 directly, so replacing this exported symbol leaves
   calls made through the dispatcher unchanged. */
void vek_blas_qj_cgemm_sm_03(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex8* alpha, const vek_complex8* a, const int64_t* lda, const vek_complex8* b, const int64_t* ldb, const vek_complex8* beta, vek_complex8* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* C linkage keeps parameter types out of the symbol name. If this list and the definition's drift
   apart, a C caller built against the old list can still link and then pass its arguments wrongly. */
void vek_blas_qj_cgemm_sm_04(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex8* alpha, const vek_complex8* a, const int64_t* lda, const vek_complex8* b, const int64_t* ldb, const vek_complex8* beta, vek_complex8* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* The exported wrapper does not compare *k with the 5 in its name; it passes the pointer on.
   Callers who skip the dispatcher must choose the matching depth themselves. */
void vek_blas_qj_cgemm_sm_05(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex8* alpha, const vek_complex8* a, const int64_t* lda, const vek_complex8* b, const int64_t* ldb, const vek_complex8* beta, vek_complex8* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* In the BLAS column-major layout with neither operand transposed, m = 2, n = 3 and k = 6 make A 2
   by 6, B 6 by 3 and C 2 by 3, so lda and ldc are at least 2 and ldb at least 6. */
void vek_blas_qj_cgemm_sm_06(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex8* alpha, const vek_complex8* a, const int64_t* lda, const vek_complex8* b, const int64_t* ldb, const vek_complex8* beta, vek_complex8* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* With A transposed, its stored rows run over the depth: for k = 7, lda must be at least 7
   whatever m is. */
void vek_blas_qj_cgemm_sm_07(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex8* alpha, const vek_complex8* a, const int64_t* lda, const vek_complex8* b, const int64_t* ldb, const vek_complex8* beta, vek_complex8* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
void vek_blas_qj_cgemm_sm_08(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex8* alpha, const vek_complex8* a, const int64_t* lda, const vek_complex8* b, const int64_t* ldb, const vek_complex8* beta, vek_complex8* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* A caller that knows its depth is 9 can call this directly and skip the dispatcher's switch on
   *k. */
void vek_blas_qj_cgemm_sm_09(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex8* alpha, const vek_complex8* a, const int64_t* lda, const vek_complex8* b, const int64_t* ldb, const vek_complex8* beta, vek_complex8* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* Last depth with its own kernel. An eleventh needs a declaration here, an exported wrapper and a
   case in the dispatcher's switch; without that case *k = 11 still takes the default branch. */
void vek_blas_qj_cgemm_sm_10(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex8* alpha, const vek_complex8* a, const int64_t* lda, const vek_complex8* b, const int64_t* ldb, const vek_complex8* beta, vek_complex8* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);

/* ---- double complex ---- */
void vek_blas_qj_zgemm_sm_01_10(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex16* alpha, const vek_complex16* a, const int64_t* lda, const vek_complex16* b, const int64_t* ldb, const vek_complex16* beta, vek_complex16* c, const int64_t* ldc);
/* Same template with double as its real type. Elements are 16 bytes, twice the single-complex
   size, while leading dimensions still count elements: a C of 3 rows and 2 columns with ldc = 3
   spans 96 bytes. */
void vek_blas_qj_zgemm_sm_01(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex16* alpha, const vek_complex16* a, const int64_t* lda, const vek_complex16* b, const int64_t* ldb, const vek_complex16* beta, vek_complex16* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* Also the default for the double-complex dispatcher, which shares one templated switch with the
   single-complex one, so changing a case there affects both precisions. */
void vek_blas_qj_zgemm_sm_02(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex16* alpha, const vek_complex16* a, const int64_t* lda, const vek_complex16* b, const int64_t* ldb, const vek_complex16* beta, vek_complex16* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* Both scalars are complex and passed by address; a real factor of 2 has to be given as the pair
   {2, 0}. */
void vek_blas_qj_zgemm_sm_03(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex16* alpha, const vek_complex16* a, const int64_t* lda, const vek_complex16* b, const int64_t* ldb, const vek_complex16* beta, vek_complex16* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
void vek_blas_qj_zgemm_sm_04(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex16* alpha, const vek_complex16* a, const int64_t* lda, const vek_complex16* b, const int64_t* ldb, const vek_complex16* beta, vek_complex16* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
void vek_blas_qj_zgemm_sm_05(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex16* alpha, const vek_complex16* a, const int64_t* lda, const vek_complex16* b, const int64_t* ldb, const vek_complex16* beta, vek_complex16* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
void vek_blas_qj_zgemm_sm_06(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex16* alpha, const vek_complex16* a, const int64_t* lda, const vek_complex16* b, const int64_t* ldb, const vek_complex16* beta, vek_complex16* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* For complex data the BLAS options T and C differ: C also conjugates the elements, so one cannot
   stand in for the other as it can with real matrices. */
void vek_blas_qj_zgemm_sm_07(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex16* alpha, const vek_complex16* a, const int64_t* lda, const vek_complex16* b, const int64_t* ldb, const vek_complex16* beta, vek_complex16* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
void vek_blas_qj_zgemm_sm_08(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex16* alpha, const vek_complex16* a, const int64_t* lda, const vek_complex16* b, const int64_t* ldb, const vek_complex16* beta, vek_complex16* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
void vek_blas_qj_zgemm_sm_09(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex16* alpha, const vek_complex16* a, const int64_t* lda, const vek_complex16* b, const int64_t* ldb, const vek_complex16* beta, vek_complex16* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* Depths 1 to 10 come from one kernel template in both precisions, so an edit to it reaches all
   twenty exported kernels and both dispatchers. */
void vek_blas_qj_zgemm_sm_10(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const vek_complex16* alpha, const vek_complex16* a, const int64_t* lda, const vek_complex16* b, const int64_t* ldb, const vek_complex16* beta, vek_complex16* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);

#ifdef __cplusplus
}
#endif

#endif
