/* Small-matrix real GEMM: C := alpha*op(A)*op(B) + beta*C for very small matrices, without
   packing or work buffers. The dispatchers take the thirteen arguments of the BLAS routines
   SGEMM/DGEMM, all by address; the kernels, one per inner dimension K = 1 .. 10 (the two digits
   of the name), take them followed by the two hidden lengths of the option characters (64-bit,
   by value, not read). Sizes and leading dimensions are 64-bit signed. */
#ifndef VEK_BLAS_SMALL_GEMM_H
#define VEK_BLAS_SMALL_GEMM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- double ---- */
void vek_blas_qj_dgemm_sm_01_10(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const double* alpha, const double* a, const int64_t* lda, const double* b, const int64_t* ldb, const double* beta, double* c, const int64_t* ldc);
/* The digits in the name fix K when the template is instantiated, while the depth to compute still
   arrives through k, so the name and the value are two separate inputs. The definition only
   forwards its thirteen named arguments to kernel<double, 1>. */
void vek_blas_qj_dgemm_sm_01(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const double* alpha, const double* a, const int64_t* lda, const double* b, const int64_t* ldb, const double* beta, double* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* Besides k = 2, this depth's kernel is the default of the double dispatcher: k = 0, a negative k
   and k = 11 all end in kernel<double, 2>. A change to how that kernel treats a depth other than
   its own therefore changes the dispatcher's result for those calls too. */
void vek_blas_qj_dgemm_sm_02(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const double* alpha, const double* a, const int64_t* lda, const double* b, const int64_t* ldb, const double* beta, double* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* The dispatcher reaches the same template instance for k = 3, so a change to the template shows
   through both entries. Their signatures still differ, thirteen parameters there and fifteen here,
   so pointers to the two are not interchangeable. */
void vek_blas_qj_dgemm_sm_03(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const double* alpha, const double* a, const int64_t* lda, const double* b, const int64_t* ldb, const double* beta, double* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
void vek_blas_qj_dgemm_sm_04(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const double* alpha, const double* a, const int64_t* lda, const double* b, const int64_t* ldb, const double* beta, double* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* With two doubles per vector, small::row_tiles cuts m = 5 into one tile of two vectors (rows 0 to
   3) and then row 4 alone in a partly filled vector. */
void vek_blas_qj_dgemm_sm_05(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const double* alpha, const double* a, const int64_t* lda, const double* b, const int64_t* ldb, const double* beta, double* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
void vek_blas_qj_dgemm_sm_06(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const double* alpha, const double* a, const int64_t* lda, const double* b, const int64_t* ldb, const double* beta, double* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* With blocking on, small::column_blocks cuts n = 7 into blocks of 4 and 3, and n = 5 into a block
   of 4 and a single column. */
void vek_blas_qj_dgemm_sm_07(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const double* alpha, const double* a, const int64_t* lda, const double* b, const int64_t* ldb, const double* beta, double* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
void vek_blas_qj_dgemm_sm_08(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const double* alpha, const double* a, const int64_t* lda, const double* b, const int64_t* ldb, const double* beta, double* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
void vek_blas_qj_dgemm_sm_09(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const double* alpha, const double* a, const int64_t* lda, const double* b, const int64_t* ldb, const double* beta, double* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* The deepest double kernel in the table. A further depth needs its declaration, its exported
   definition and a case in dispatch; without the case the dispatcher would keep sending that depth
   to kernel<double, 2>. */
void vek_blas_qj_dgemm_sm_10(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const double* alpha, const double* a, const int64_t* lda, const double* b, const int64_t* ldb, const double* beta, double* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);

/* ---- float ---- */
void vek_blas_qj_sgemm_sm_01_10(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const float* alpha, const float* a, const int64_t* lda, const float* b, const int64_t* ldb, const float* beta, float* c, const int64_t* ldc);
/* C linkage allows no overloading, so the element type has to be part of the name. It applies to
   the scalars as well: alpha and beta are read through float pointers here. */
void vek_blas_qj_sgemm_sm_01(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const float* alpha, const float* a, const int64_t* lda, const float* b, const int64_t* ldb, const float* beta, float* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* Also the target of the float dispatcher for every k outside 1 to 10, by the same default case. */
void vek_blas_qj_sgemm_sm_02(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const float* alpha, const float* a, const int64_t* lda, const float* b, const int64_t* ldb, const float* beta, float* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
void vek_blas_qj_sgemm_sm_03(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const float* alpha, const float* a, const int64_t* lda, const float* b, const int64_t* ldb, const float* beta, float* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* With four floats per vector the row cut has one more step than for double: small::row_tiles
   takes m = 15 as rows 0 to 7, 8 to 11, 12 to 13 and then 14. */
void vek_blas_qj_sgemm_sm_04(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const float* alpha, const float* a, const int64_t* lda, const float* b, const int64_t* ldb, const float* beta, float* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
void vek_blas_qj_sgemm_sm_05(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const float* alpha, const float* a, const int64_t* lda, const float* b, const int64_t* ldb, const float* beta, float* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* Matrices are stored by columns, and lda counts elements, not bytes. With lda = 8, op(A)(2, 3)
   from index 0 lies at a + 2 + 3*8 = a + 26 untransposed, and at a + 3 + 2*8 = a + 19 transposed. */
void vek_blas_qj_sgemm_sm_06(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const float* alpha, const float* a, const int64_t* lda, const float* b, const int64_t* ldb, const float* beta, float* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
void vek_blas_qj_sgemm_sm_07(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const float* alpha, const float* a, const int64_t* lda, const float* b, const int64_t* ldb, const float* beta, float* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* In small::general_product a zero beta stores alpha*s without loading C, so a NaN already in C
   does not reach the result. */
void vek_blas_qj_sgemm_sm_08(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const float* alpha, const float* a, const int64_t* lda, const float* b, const int64_t* ldb, const float* beta, float* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
void vek_blas_qj_sgemm_sm_09(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const float* alpha, const float* a, const int64_t* lda, const float* b, const int64_t* ldb, const float* beta, float* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);
/* Both element types share one dispatch template, so a case added for float beyond this depth also
   instantiates the double kernel of that depth. */
void vek_blas_qj_sgemm_sm_10(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, const float* alpha, const float* a, const int64_t* lda, const float* b, const int64_t* ldb, const float* beta, float* c, const int64_t* ldc, int64_t transa_len, int64_t transb_len);

#ifdef __cplusplus
}
#endif

#endif
