// The by-reference twins of the dot products: each reads its enumerations, sizes, increments and
// real scalars from their addresses, hands complex scalars, vectors and r on unchanged, and calls
// the C form by its exported name; it checks nothing itself.
#include "xblas/kernel/default/xblas.hpp"

#define VEK_XBLAS_TWIN_DOT(name, T, X, Y, forms)                                                     \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_DOT_REFS(T, X, Y), const int* prec) {          \
    vek_xblas_qj_BLAS_##name##_x(*conj, *n, vek::xblas::scalar_from_ref(alpha), x, *incx,            \
                                 vek::xblas::scalar_from_ref(beta), y, *incy, r, *prec);             \
  }                                                                                                   \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_DOT_REFS(T, X, Y)) {           \
    vek_xblas_qj_BLAS_##name(*conj, *n, vek::xblas::scalar_from_ref(alpha), x, *incx,                 \
                             vek::xblas::scalar_from_ref(beta), y, *incy, r);                         \
  })
VEK_XBLAS_DOT_MEMBERS(VEK_XBLAS_TWIN_DOT)
