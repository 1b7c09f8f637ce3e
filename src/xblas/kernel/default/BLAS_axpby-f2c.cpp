// The by-reference twins of axpby: sizes, increments, prec and real scalars read from their
// addresses, complex scalars and vectors handed on, the C form called by its exported name.
#include "xblas/kernel/default/xblas.hpp"

#define VEK_XBLAS_TWIN_AXPBY(name, T, X, forms)                                                        \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_AXPBY_REFS(T, X), const int* prec) {             \
    vek_xblas_qj_BLAS_##name##_x(*n, vek::xblas::scalar_from_ref(alpha), x, *incx,                     \
                                 vek::xblas::scalar_from_ref(beta), y, *incy, *prec);                  \
  }                                                                                                     \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_AXPBY_REFS(T, X)) {             \
    vek_xblas_qj_BLAS_##name(*n, vek::xblas::scalar_from_ref(alpha), x, *incx, vek::xblas::scalar_from_ref(beta), \
                             y, *incy);                                                                \
  })
VEK_XBLAS_AXPBY_MEMBERS(VEK_XBLAS_TWIN_AXPBY)
