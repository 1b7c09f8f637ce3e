/* Exports of the symmetric matrix products (SYMM): the entries, their blocked drivers (the entry's
   twelve arguments with the work block after lda), the plain kernels, and the diagonal-block
   expansion and scaling helpers. Every argument by address; no length argument is read after the
   regular ones. */
#ifndef VEK_SYMM_FAMILY_H
#define VEK_SYMM_FAMILY_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VEK_SYMM_ARGS(T)                                                                                    \
  const char *side, const char *uplo, const int64_t *m, const int64_t *n, const T *alpha, const T *a,    \
      const int64_t *lda, const T *b, const int64_t *ldb, const T *beta, T *c, const int64_t *ldc
#define VEK_SYMM_DRIVER_ARGS(T)                                                                             \
  const char *side, const char *uplo, const int64_t *m, const int64_t *n, const T *alpha, const T *a,    \
      const int64_t *lda, void *work, const T *b, const int64_t *ldb, const T *beta, T *c, const int64_t *ldc

#define VEK_SYMM_DECLS(p, T)                                                                                \
  void vek_blas_qj_x##p##symm(VEK_SYMM_ARGS(T));                                                           \
  void vek_blas_qj_x##p##symm_recursive(VEK_SYMM_DRIVER_ARGS(T));                                          \
  void vek_blas_qj_##p##symm_pst(VEK_SYMM_ARGS(T));                                                        \
  void vek_blas_qj_##p##symm_copyal(const int64_t *nb, const T *a, const int64_t *lda, T *e, const T *alpha); \
  void vek_blas_qj_##p##symm_copyau(const int64_t *nb, const T *a, const int64_t *lda, T *e, const T *alpha); \
  void vek_blas_qj_##p##symm_scal(const int64_t *m, const int64_t *n, const T *beta, T *c, const int64_t *ldc);

VEK_SYMM_DECLS(s, float)
VEK_SYMM_DECLS(d, double)
VEK_SYMM_DECLS(c, vek_complex8)
VEK_SYMM_DECLS(z, vek_complex16)

#ifdef __cplusplus
}
#endif

#endif
