// The by-reference twins of waxpby: sizes, increments, prec and real scalars read from their
// addresses, complex scalars and vectors handed on, the C form called by its exported name.
#include "xblas/kernel/default/xblas.hpp"

#define VEK_XBLAS_TWIN_WAXPBY(name, T, X, Y, forms)                                                      \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_WAXPBY_REFS(T, X, Y), const int* prec) {           \
    vek_xblas_qj_BLAS_##name##_x(*n, vek::xblas::scalar_from_ref(alpha), x, *incx,                       \
                                 vek::xblas::scalar_from_ref(beta), y, *incy, w, *incw, *prec);          \
  }                                                                                                       \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_WAXPBY_REFS(T, X, Y)) {           \
    vek_xblas_qj_BLAS_##name(*n, vek::xblas::scalar_from_ref(alpha), x, *incx, vek::xblas::scalar_from_ref(beta), \
                             y, *incy, w, *incw);                                                        \
  })
VEK_XBLAS_WAXPBY_MEMBERS(VEK_XBLAS_TWIN_WAXPBY)
