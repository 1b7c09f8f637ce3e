// The by-reference twins of the gbmv2 members: each reads trans, the sizes, the increments, prec
// and real scalars from their addresses, hands complex scalars and the arrays on unchanged, and
// calls the C form by its exported name with column-major order; it checks nothing itself.
#include "xblas/kernel/default/matvec2_api.hpp"
#include "xblas/kernel/default/xblas.hpp"

#define VEK_XBLAS_TWIN_GBMV2(name, T, A, X, forms, O)                                                         \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_GBMV2_REFS(T, A, X), const int* prec) {                 \
    vek_xblas_qj_BLAS_##name##_x(vek::xblas::order_col, *trans, *m, *n, *kl, *ku,                              \
                                 vek::xblas::scalar_from_ref(alpha), a, *lda, head_x, tail_x, *incx,           \
                                 vek::xblas::scalar_from_ref(beta), y, *incy, *prec);                          \
  }                                                                                                           \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_GBMV2_REFS(T, A, X)) {                 \
    vek_xblas_qj_BLAS_##name(vek::xblas::order_col, *trans, *m, *n, *kl, *ku, vek::xblas::scalar_from_ref(alpha), \
                             a, *lda, head_x, tail_x, *incx, vek::xblas::scalar_from_ref(beta), y, *incy);     \
  })
VEK_XBLAS_GBMV2_MEMBERS(VEK_XBLAS_TWIN_GBMV2)
