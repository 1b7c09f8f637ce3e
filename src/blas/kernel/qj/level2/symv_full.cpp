// The full-storage symmetric and Hermitian products y := alpha*A*x + beta*y: groups of four
// columns on both paths (symv_products.hpp, symv_common.hpp).
#include "blas/kernel/qj/level2/symv_family.h"
#include "blas/kernel/qj/level2/symv_products.hpp"

#define VEK_FULL_PRODUCT(name, T)                                                                          \
  VEK_API void name(const char* uplo, const int64_t* n, const T* alpha, const T* a, const int64_t* lda,      \
                    const T* x, const int64_t* incx, const T* beta, T* y, const int64_t* incy) {            \
    vek::symv::full_product<T>(uplo, n, alpha, a, lda, x, incx, beta, y, incy);                              \
  }

extern "C" {
VEK_FULL_PRODUCT(vek_blas_qj_xdsymv, double)
VEK_FULL_PRODUCT(vek_blas_qj_xssymv, float)
VEK_FULL_PRODUCT(vek_blas_qj_chemv, vek_complex8)
VEK_FULL_PRODUCT(vek_blas_qj_zhemv, vek_complex16)
}
