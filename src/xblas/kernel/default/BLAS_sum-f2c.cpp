// The by-reference twins of the sums: n, incx and prec read from their addresses, x and the
// result handed on, the C form called by its exported name.
#include "xblas/kernel/default/xblas.hpp"

#define VEK_XBLAS_TWIN_SUM(name, T)                                                         \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_SUM_REFS(T), const int* prec) {       \
    vek_xblas_qj_BLAS_##name##_x(*n, x, *incx, sum, *prec);                                  \
  }
VEK_XBLAS_SUM_MEMBERS(VEK_XBLAS_TWIN_SUM)
