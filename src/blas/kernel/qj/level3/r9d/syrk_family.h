/* Exports of the symmetric and Hermitian level-3 family: the rank-k updates (SYRK, HERK: entries,
   two-level recursion routines, plain and four-column kernels, the standalone double kernel and
   its work-buffer pair), the products (SYMM with drivers, plain kernels, expansion and scaling
   helpers; HEMM) and the rank-2k updates (SYR2K, HER2K). Every argument is passed by address in
   the order of the reference routine; no length argument is read after the regular ones. In C++,
   the GEMM entry and scaling of each value type that every member builds on. */
#ifndef VEK_SYRK_FAMILY_H
#define VEK_SYRK_FAMILY_H

#include <stddef.h>
#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#endif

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


/* ---- symmetric and Hermitian products (SYMM, HEMM) ---- */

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


void vek_blas_qj_xchemm(VEK_SYMM_ARGS(vek_complex8));
void vek_blas_qj_xzhemm(VEK_SYMM_ARGS(vek_complex16));
void vek_blas_qj_zhemm_nobufs(VEK_SYMM_ARGS(vek_complex16));


/* ---- symmetric and Hermitian rank-2k updates (SYR2K, HER2K) ---- */

/* A the type of alpha, S of beta, T of the elements. */
#define VEK_SYR2K_ARGS(A, S, T)                                                                          \
  const char *uplo, const char *trans, const int64_t *n, const int64_t *k, const A *alpha, const T *a, \
      const int64_t *lda, const T *b, const int64_t *ldb, const S *beta, T *c, const int64_t *ldc

void vek_blas_qj_xssyr2k(VEK_SYR2K_ARGS(float, float, float));
void vek_blas_qj_xdsyr2k(VEK_SYR2K_ARGS(double, double, double));
void vek_blas_qj_xcsyr2k(VEK_SYR2K_ARGS(vek_complex8, vek_complex8, vek_complex8));
void vek_blas_qj_xzsyr2k(VEK_SYR2K_ARGS(vek_complex16, vek_complex16, vek_complex16));
void vek_blas_qj_xcher2k(VEK_SYR2K_ARGS(vek_complex8, float, vek_complex8));
void vek_blas_qj_xzher2k(VEK_SYR2K_ARGS(vek_complex16, double, vek_complex16));

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace vek::syrk_family {

/* The GEMM entry and the block scaling (+0 unread for beta 0, one rounded or four-product complex
   multiply otherwise) of value type T. */
template <class T>
struct engine;
#define VEK_SYRK_ENGINE(T, p)                                   \
  template <>                                                   \
  struct engine<T> {                                            \
    static constexpr auto gemm = vek_blas_qj_x##p##gemm;        \
    static constexpr auto mscale = vek_blas_qj_##p##gemm_mscale; \
  };
VEK_SYRK_ENGINE(float, s)
VEK_SYRK_ENGINE(double, d)
VEK_SYRK_ENGINE(vek_complex8, c)
VEK_SYRK_ENGINE(vek_complex16, z)
#undef VEK_SYRK_ENGINE

}  // namespace vek::syrk_family
#endif

#endif
