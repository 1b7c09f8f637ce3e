// The by-reference twins of the hemm members: each reads side, uplo, the sizes, the leading
// dimensions, prec and real scalars from their addresses, hands complex scalars and the arrays on
// unchanged, and calls the C form by its exported name with column-major order; it checks
// nothing itself.
#include "xblas/kernel/default/matmul.hpp"

#define VEK_XBLAS_TWIN_HEMM(name, T, A, B, forms, F)                                                            \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_HEMM_REFS(T, A, B), const int* prec) {                  \
    vek_xblas_qj_BLAS_##name##_x(vek::xblas::order_col, *side, *uplo, *m, *n, vek::xblas::scalar_from_ref(alpha), \
                                 a, *lda, b, *ldb, vek::xblas::scalar_from_ref(beta), c, *ldc, *prec);        \
  }                                                                                                           \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_HEMM_REFS(T, A, B)) {                  \
    vek_xblas_qj_BLAS_##name(vek::xblas::order_col, *side, *uplo, *m, *n, vek::xblas::scalar_from_ref(alpha), a, \
                             *lda, b, *ldb, vek::xblas::scalar_from_ref(beta), c, *ldc);                      \
  })
VEK_XBLAS_HEMM_MEMBERS(VEK_XBLAS_TWIN_HEMM)
