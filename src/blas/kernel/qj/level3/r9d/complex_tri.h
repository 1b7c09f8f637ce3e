/* Exports of the complex triangular multiply (TRMM) and solve (TRSM): B := alpha*op(A)*B,
   alpha*B*op(A), alpha*inv(op(A))*B, alpha*B*inv(op(A)), B overwritten. Counts and leading
   dimensions are 64-bit and passed by address; option characters are read by their first
   character. One list declares the set of a value type: p the routine letter (c, z), T the type. */
#ifndef VEK_COMPLEX_TRI_H
#define VEK_COMPLEX_TRI_H

#include <stdint.h>

#include "common/gemm_desc.h"
#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Left-side recursions and column kernels (alpha already in B): diag, m, n, a, lda, b, ldb. */
#define VEK_CTRI_LEFT_ARGS(T) \
  const char *diag, const int64_t *m, const int64_t *n, const T *a, const int64_t *lda, T *b, const int64_t *ldb
/* Right-side kernels, alpha applied here: diag, m, n, alpha, a, lda, b, ldb. */
#define VEK_CTRI_RIGHT_ARGS(T)                                                                              \
  const char *diag, const int64_t *m, const int64_t *n, const T *alpha, const T *a, const int64_t *lda, T *b, \
      const int64_t *ldb
/* Entries and the unblocked solve: side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb. */
#define VEK_CTRI_ENTRY_ARGS(T)                                                                                  \
  const char *side, const char *uplo, const char *transa, const char *diag, const int64_t *m, const int64_t *n, \
      const T *alpha, const T *a, const int64_t *lda, T *b, const int64_t *ldb

/* The members of one operation o (trmm, trsm): the left recursions and leaves, the right kernels
   and their blocked pieces (the kernel arguments and the caller's loaded GEMM descriptor). */
#define VEK_CTRI_MEMBERS(p, o, T)                                                     \
  void vek_blas_qj_##p##o##_lln_r(VEK_CTRI_LEFT_ARGS(T));                             \
  void vek_blas_qj_##p##o##_llt_r(VEK_CTRI_LEFT_ARGS(T));                             \
  void vek_blas_qj_##p##o##_llc_r(VEK_CTRI_LEFT_ARGS(T));                             \
  void vek_blas_qj_##p##o##_lun_r(VEK_CTRI_LEFT_ARGS(T));                             \
  void vek_blas_qj_##p##o##_lut_r(VEK_CTRI_LEFT_ARGS(T));                             \
  void vek_blas_qj_##p##o##_luc_r(VEK_CTRI_LEFT_ARGS(T));                             \
  void vek_blas_qj_##p##o##_lln(VEK_CTRI_LEFT_ARGS(T));                               \
  void vek_blas_qj_##p##o##_llt(VEK_CTRI_LEFT_ARGS(T));                               \
  void vek_blas_qj_##p##o##_llc(VEK_CTRI_LEFT_ARGS(T));                               \
  void vek_blas_qj_##p##o##_lun(VEK_CTRI_LEFT_ARGS(T));                               \
  void vek_blas_qj_##p##o##_lut(VEK_CTRI_LEFT_ARGS(T));                               \
  void vek_blas_qj_##p##o##_luc(VEK_CTRI_LEFT_ARGS(T));                               \
  void vek_blas_qj_##p##o##_rln(VEK_CTRI_RIGHT_ARGS(T));                              \
  void vek_blas_qj_##p##o##_rlt(VEK_CTRI_RIGHT_ARGS(T));                              \
  void vek_blas_qj_##p##o##_rlc(VEK_CTRI_RIGHT_ARGS(T));                              \
  void vek_blas_qj_##p##o##_run(VEK_CTRI_RIGHT_ARGS(T));                              \
  void vek_blas_qj_##p##o##_rut(VEK_CTRI_RIGHT_ARGS(T));                              \
  void vek_blas_qj_##p##o##_ruc(VEK_CTRI_RIGHT_ARGS(T));                              \
  void vek_blas_qj_##p##o##_rln_r(VEK_CTRI_RIGHT_ARGS(T), gemm_kernel_desc *desc);    \
  void vek_blas_qj_##p##o##_rlt_r(VEK_CTRI_RIGHT_ARGS(T), gemm_kernel_desc *desc);    \
  void vek_blas_qj_##p##o##_rlc_r(VEK_CTRI_RIGHT_ARGS(T), gemm_kernel_desc *desc);    \
  void vek_blas_qj_##p##o##_run_r(VEK_CTRI_RIGHT_ARGS(T), gemm_kernel_desc *desc);    \
  void vek_blas_qj_##p##o##_rut_r(VEK_CTRI_RIGHT_ARGS(T), gemm_kernel_desc *desc);    \
  void vek_blas_qj_##p##o##_ruc_r(VEK_CTRI_RIGHT_ARGS(T), gemm_kernel_desc *desc);    \
  /* The entry. */                                                                    \
  void vek_blas_qj_x##p##o(VEK_CTRI_ENTRY_ARGS(T));

VEK_CTRI_MEMBERS(c, trmm, vek_complex8)
VEK_CTRI_MEMBERS(c, trsm, vek_complex8)
VEK_CTRI_MEMBERS(z, trmm, vek_complex16)
VEK_CTRI_MEMBERS(z, trsm, vek_complex16)

/* The plain unblocked solve. */
void vek_blas_qj_ctrsm_pst(VEK_CTRI_ENTRY_ARGS(vek_complex8));
void vek_blas_qj_ztrsm_pst(VEK_CTRI_ENTRY_ARGS(vek_complex16));

#ifdef __cplusplus
}
#endif

#endif
