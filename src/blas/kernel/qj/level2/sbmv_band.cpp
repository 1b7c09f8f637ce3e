// The symmetric and Hermitian band products y := alpha*A*x + beta*y (symv_products.hpp): real
// column pairs in two ranges on the contiguous path, single columns elsewhere.
#include "blas/kernel/qj/level2/symv_family.h"
#include "blas/kernel/qj/level2/symv_products.hpp"

#define VEK_BAND_PRODUCT(name, T, ...)                                                               \
  VEK_API void name(const char* uplo, const int64_t* n, const int64_t* k, const T* alpha, const T* a,        \
                    const int64_t* lda, const T* x, const int64_t* incx, const T* beta, T* y,               \
                    const int64_t* incy __VA_ARGS__) {                                                       \
    vek::symv::band_product<T>(uplo, n, k, alpha, a, lda, x, incx, beta, y, incy);                                   \
  }

extern "C" {
VEK_BAND_PRODUCT(vek_blas_qj_dsbmv, double)
VEK_BAND_PRODUCT(vek_blas_qj_ssbmv, float)
VEK_BAND_PRODUCT(vek_blas_qj_chbmv, vek_complex8, , int64_t)
VEK_BAND_PRODUCT(vek_blas_qj_zhbmv, vek_complex16, , int64_t)
}
