/* Exports of the double-precision triangular solve with many right-hand sides (TRSM):
   op(A)*X = alpha*B or X*op(A) = alpha*B, B overwritten by X. Counts and leading dimensions are
   64-bit and passed by address; option characters are read by their first character. */
#ifndef VEK_DTRSM_H
#define VEK_DTRSM_H

#include <stdint.h>

#include "common/gemm_desc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One level of the two-level blocking table: nine 64-bit words. */
typedef struct trsm_blocking_level {
  int64_t block_rows;      /* left: rows per diagonal block; right: rows of B per chunk (-1 = all) */
  int64_t block_cols;      /* left: columns of B per chunk; right: columns per diagonal block */
  int64_t update_order;    /* 1: updates read a block row of the stored triangle; 0: a block column */
  double* packed_triangle; /* area of one packed triangle of order at most 32 */
  int64_t reserved0;
  double* solve_work_area; /* work panels of the register kernels */
  int64_t work_stride;     /* right side, upper no-transpose: stride of the kernel's work slices */
  int64_t reserved1;
  int64_t reserved2;
} trsm_blocking_level;

/* Bytes of one packed triangle of order 32 (528 pairs of doubles). */
#define VEK_DTRSM_PACKED_BYTES 8448

/* Entry: side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb. */
void vek_blas_qj_xdtrsm(const char* side, const char* uplo, const char* transa, const char* diag, const int64_t* m,
                        const int64_t* n, const double* alpha, const double* a, const int64_t* lda, double* b,
                        const int64_t* ldb);

/* Recursion levels and leaves: the upper, no-transpose and transpose flags, diag, m, n, alpha, a,
   lda, b, ldb, the table level by value, the last level, the table and the GEMM descriptor. */
#define VEK_DTRSM_LEVEL_ARGS                                                                                    \
  const uint8_t *upper, const uint8_t *notrans, const uint8_t *trans, const char *diag, const int64_t *m,       \
      const int64_t *n, const double *alpha, const double *a, const int64_t *lda, double *b, const int64_t *ldb, \
      int64_t level, const int64_t *last_level, const trsm_blocking_level *table, gemm_kernel_desc *desc
void vek_blas_qj_dtrsm_left(VEK_DTRSM_LEVEL_ARGS);
void vek_blas_qj_dtrsm_left_ker(VEK_DTRSM_LEVEL_ARGS);
void vek_blas_qj_dtrsm_right(VEK_DTRSM_LEVEL_ARGS);
void vek_blas_qj_dtrsm_right_ker(VEK_DTRSM_LEVEL_ARGS);

/* Packs one diagonal triangle of order k (1 to 32) in solve order, entries doubled, reciprocal
   diagonal: side, uplo, transa, diag, k, a, lda, packed area. */
void vek_blas_qj_dtrsm_copya(const char* side, const char* uplo, const char* transa, const char* diag,
                             const int64_t* k, const double* a, const int64_t* lda, double* packed);

/* Unblocked solve: side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb. */
void vek_blas_qj_dtrsm_pst(const char* side, const char* uplo, const char* transa, const char* diag,
                           const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                           const int64_t* lda, double* b, const int64_t* ldb);

/* Register kernels: m4, n, packed triangle, work area, work stride (doubles), b, ldb, nonunit flag
   (1 = non-unit diagonal). ll/lu: left side, forward/backward; rl/ru: right side, forward/backward. */
#define VEK_DTRSM_KERNEL_ARGS                                                                         \
  const int64_t *m4, const int64_t *n, const double *packed_triangle, double *solve_work_area,        \
      const int64_t *work_stride, double *b, const int64_t *ldb, const int64_t *nonunit_flag
void vek_blas_qj_dtrsm_ll(VEK_DTRSM_KERNEL_ARGS);
void vek_blas_qj_dtrsm_lu(VEK_DTRSM_KERNEL_ARGS);
void vek_blas_qj_dtrsm_rl(VEK_DTRSM_KERNEL_ARGS);
void vek_blas_qj_dtrsm_ru(VEK_DTRSM_KERNEL_ARGS);

/* Older left-side routines (B already scaled): diag, m, n, a, lda, b, ldb and a descriptor whose
   a_buf (packed triangle), b_buf (kernel work area) and b_panel_len (work stride) the caller set. */
#define VEK_DTRSM_OLD_ARGS                                                                                       \
  const char *diag, const int64_t *m, const int64_t *n, const double *a, const int64_t *lda, double *b,         \
      const int64_t *ldb, gemm_kernel_desc *desc
void vek_blas_qj_dtrsm_lln_r(VEK_DTRSM_OLD_ARGS);
void vek_blas_qj_dtrsm_llt_r(VEK_DTRSM_OLD_ARGS);
void vek_blas_qj_dtrsm_lun_r(VEK_DTRSM_OLD_ARGS);
void vek_blas_qj_dtrsm_lut_r(VEK_DTRSM_OLD_ARGS);

#ifdef __cplusplus
}
static_assert(sizeof(trsm_blocking_level) == 72, "a blocking level is nine 64-bit words");
#endif

#endif
