/* Exports of the double-precision triangular multiply (TRMM): B := op(A)*B or B := B*op(A) on
   B in place. Counts and leading dimensions are 64-bit; option letters are read by their first
   character; a diag letter 'U' or 'u' is a unit diagonal, any other letter a non-unit one. */
#ifndef VEK_DTRMM_H
#define VEK_DTRMM_H

#include <stdint.h>

#include "common/gemm_desc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Packs the diagonal block of a left-side leaf (order m, a multiple of 4 up to 64) in walk
   order for the register kernels: uplo, transa, diag, m, a, lda, a_buf, three unread lengths. */
void vek_blas_qj_dtrmm_copya(const char* uplo, const char* transa, const char* diag, const int64_t* m,
                             const double* a, const int64_t* lda, double* a_buf, int64_t uplo_len,
                             int64_t transa_len, int64_t diag_len);

/* Left-side register kernels on a packed block: m, n, a_buf, scratch_buf, b (walk row 0 of the
   first column), ldb, unit flag (0 non-unit). lu walks the rows top-down, ll bottom-up. */
#define VEK_DTRMM_KERNEL_ARGS                                                                      \
  const int64_t *m, const int64_t *n, const double *a_buf, void *scratch_buf, double *b, const int64_t *ldb, \
      const int64_t *unit_flag
void vek_blas_qj_dtrmm_lu(VEK_DTRMM_KERNEL_ARGS);
void vek_blas_qj_dtrmm_ll(VEK_DTRMM_KERNEL_ARGS);

/* Unblocked multiply without alpha: side, uplo, transa, diag, m, n, a, lda, b, ldb, four unread
   lengths. */
void vek_blas_qj_dtrmm_pst(const char* side, const char* uplo, const char* transa, const char* diag,
                           const int64_t* m, const int64_t* n, const double* a, const int64_t* lda, double* b,
                           const int64_t* ldb, int64_t side_len, int64_t uplo_len, int64_t transa_len,
                           int64_t diag_len);

/* Left-side recursions, B := op(A)*B with B already scaled: diag, m, n, a, lda, b, ldb, a_buf (a
   leaf's packed block), b_buf (unused), scratch_buf (the kernels' strip copy), and the unread
   length of diag. lln: lower, no transpose; llt: lower, transposed; lun, lut: upper. */
#define VEK_DTRMM_LEFT_ARGS                                                                                    \
  const char *diag, const int64_t *m, const int64_t *n, const double *a, const int64_t *lda, double *b,       \
      const int64_t *ldb, double *a_buf, void *b_buf, void *scratch_buf, int64_t diag_len
void vek_blas_qj_dtrmm_lln_r(VEK_DTRMM_LEFT_ARGS);
void vek_blas_qj_dtrmm_llt_r(VEK_DTRMM_LEFT_ARGS);
void vek_blas_qj_dtrmm_lun_r(VEK_DTRMM_LEFT_ARGS);
void vek_blas_qj_dtrmm_lut_r(VEK_DTRMM_LEFT_ARGS);

/* Triangles of order 1 to 8 in one pass, alpha included: side, uplo, transa, diag, m, n, alpha,
   lda by value, a, ldb by value, b. */
void vek_blas_qj_dtrmm_sm_01_08(const char* side, const char* uplo, const char* transa, const char* diag,
                                const int64_t* m, const int64_t* n, const double* alpha, int64_t lda,
                                const double* a, int64_t ldb, double* b);

/* Right-side small-n kernels, any n, alpha applied here (B := alpha*B*op(A)): diag, m, n, alpha,
   a, lda, b, ldb. rln: lower, no transpose; rlt: lower, transposed; run, rut: upper. */
#define VEK_DTRMM_RIGHT_ARGS                                                                                      \
  const char *diag, const int64_t *m, const int64_t *n, const double *alpha, const double *a, const int64_t *lda, \
      double *b, const int64_t *ldb
void vek_blas_qj_dtrmm_rln(VEK_DTRMM_RIGHT_ARGS);
void vek_blas_qj_dtrmm_rlt(VEK_DTRMM_RIGHT_ARGS);
void vek_blas_qj_dtrmm_run(VEK_DTRMM_RIGHT_ARGS);
void vek_blas_qj_dtrmm_rut(VEK_DTRMM_RIGHT_ARGS);

/* Right-side blocked pieces of one diagonal block of at most 128 columns: the kernel arguments and
   the caller's GEMM descriptor, loaded with kernel-table entry 0 and holding the A buffer. */
void vek_blas_qj_dtrmm_rln_r(VEK_DTRMM_RIGHT_ARGS, gemm_kernel_desc* desc);
void vek_blas_qj_dtrmm_rlt_r(VEK_DTRMM_RIGHT_ARGS, gemm_kernel_desc* desc);
void vek_blas_qj_dtrmm_run_r(VEK_DTRMM_RIGHT_ARGS, gemm_kernel_desc* desc);
void vek_blas_qj_dtrmm_rut_r(VEK_DTRMM_RIGHT_ARGS, gemm_kernel_desc* desc);

/* Entry, B := alpha*op(A)*B or alpha*B*op(A): side, uplo, transa, diag, m, n, alpha, a, lda, b,
   ldb. */
void vek_blas_qj_xdtrmm(const char* side, const char* uplo, const char* transa, const char* diag, const int64_t* m,
                        const int64_t* n, const double* alpha, const double* a, const int64_t* lda, double* b,
                        const int64_t* ldb);

#ifdef __cplusplus
}
#endif

#endif
