/* Exports of the symmetric and Hermitian rank-k updates (SYRK, HERK): the entries, the two-level
   recursion routines, the plain kernels, the four-column kernels and the standalone double
   kernel with its work-buffer pair. Every argument is passed by address in the order of the
   reference routine; no length argument is read after the regular ones. */
#ifndef VEK_SYRK_FAMILY_H
#define VEK_SYRK_FAMILY_H

#include <stddef.h>
#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* uplo, trans, n, k, alpha, a, lda, beta, c, ldc: S the scalar type of alpha and beta, T the
   element type of A and C. */
#define VEK_SYRK_ARGS(S, T)                                                                              \
  const char *uplo, const char *trans, const int64_t *n, const int64_t *k, const S *alpha, const T *a, \
      const int64_t *lda, const S *beta, T *c, const int64_t *ldc

#define VEK_SYRK_REAL_DECLS(p, T)                       \
  void vek_blas_qj_x##p##syrk(VEK_SYRK_ARGS(T, T));     \
  void vek_blas_qj_##p##syrk_l_1(VEK_SYRK_ARGS(T, T));  \
  void vek_blas_qj_##p##syrk_l_2(VEK_SYRK_ARGS(T, T));  \
  void vek_blas_qj_##p##syrk_u_1(VEK_SYRK_ARGS(T, T));  \
  void vek_blas_qj_##p##syrk_u_2(VEK_SYRK_ARGS(T, T));  \
  void vek_blas_qj_##p##syrk_pst(VEK_SYRK_ARGS(T, T));  \
  void vek_blas_qj_##p##syrk_4k(VEK_SYRK_ARGS(T, T));

VEK_SYRK_REAL_DECLS(d, double)
VEK_SYRK_REAL_DECLS(s, float)

/* Complex: SYRK with complex alpha and beta, HERK with real ones. */
#define VEK_SYRK_COMPLEX_DECLS(p, S, T)                 \
  void vek_blas_qj_x##p(VEK_SYRK_ARGS(S, T));           \
  void vek_blas_qj_##p##_l_1(VEK_SYRK_ARGS(S, T));      \
  void vek_blas_qj_##p##_l_2(VEK_SYRK_ARGS(S, T));      \
  void vek_blas_qj_##p##_u_1(VEK_SYRK_ARGS(S, T));      \
  void vek_blas_qj_##p##_u_2(VEK_SYRK_ARGS(S, T));      \
  void vek_blas_qj_##p##_pst(VEK_SYRK_ARGS(S, T));

VEK_SYRK_COMPLEX_DECLS(csyrk, vek_complex8, vek_complex8)
VEK_SYRK_COMPLEX_DECLS(zsyrk, vek_complex16, vek_complex16)
VEK_SYRK_COMPLEX_DECLS(cherk, float, vek_complex8)
VEK_SYRK_COMPLEX_DECLS(zherk, double, vek_complex16)
void vek_blas_qj_zsyrk_nobufs(VEK_SYRK_ARGS(vek_complex16, vek_complex16));

/* The standalone double kernel and the work-buffer pair. */
void vek_blas_qj_dsyrk_n4(VEK_SYRK_ARGS(double, double));
void* vek_blas_qj_dsyrk_getbufs(void** aligned, void** raw, uint64_t bytes);
void vek_blas_qj_dsyrk_freebufs(void* raw);

#ifdef __cplusplus
}
#endif

#endif
