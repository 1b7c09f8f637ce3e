// The by-reference twins of the ge_sum_mv members: each reads the sizes, the leading dimensions,
// the increments, prec and real scalars from their addresses, hands complex scalars and the
// arrays on unchanged, and calls the C form by its exported name with column-major order; it
// checks nothing itself.
#include "xblas/kernel/default/matvec2_api.hpp"
#include "xblas/kernel/default/xblas.hpp"

#define VEK_XBLAS_TWIN_GE_SUM_MV(name, T, A, X, forms, O)                                                     \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_GE_SUM_MV_REFS(T, A, X), const int* prec) {             \
    vek_xblas_qj_BLAS_##name##_x(vek::xblas::order_col, *m, *n, vek::xblas::scalar_from_ref(alpha), a, *lda, x, \
                                 *incx, vek::xblas::scalar_from_ref(beta), b, *ldb, y, *incy, *prec);          \
  }                                                                                                           \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_GE_SUM_MV_REFS(T, A, X)) {             \
    vek_xblas_qj_BLAS_##name(vek::xblas::order_col, *m, *n, vek::xblas::scalar_from_ref(alpha), a, *lda, x,     \
                             *incx, vek::xblas::scalar_from_ref(beta), b, *ldb, y, *incy);                     \
  })
VEK_XBLAS_GE_SUM_MV_MEMBERS(VEK_XBLAS_TWIN_GE_SUM_MV)
