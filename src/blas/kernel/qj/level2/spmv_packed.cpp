// The packed symmetric and Hermitian products y := alpha*A*x + beta*y (symv_products.hpp): real
// pairs on the contiguous path and single columns on the general path; complex groups of four,
// except pairs for the double-complex lower triangle on the general path.
#include "blas/kernel/qj/level2/symv_family.h"
#include "blas/kernel/qj/level2/symv_products.hpp"

namespace {
using vek::symv::grouping;
constexpr grouping real_packed{.contiguous_upper = 2, .contiguous_lower = 2, .general_upper = 1, .general_lower = 1};
constexpr grouping single_complex_packed{.contiguous_upper = 4, .contiguous_lower = 4, .general_upper = 4, .general_lower = 4};
constexpr grouping double_complex_packed{.contiguous_upper = 4, .contiguous_lower = 4, .general_upper = 4, .general_lower = 2};
}  // namespace

#define VEK_PACKED_PRODUCT(name, T, rule)                                                                  \
  VEK_API void name(const char* uplo, const int64_t* n, const T* alpha, const T* ap, const T* x,            \
                    const int64_t* incx, const T* beta, T* y, const int64_t* incy) {                        \
    vek::symv::packed_product<rule, T>(uplo, n, alpha, ap, x, incx, beta, y, incy);                          \
  }

extern "C" {
VEK_PACKED_PRODUCT(vek_blas_qj_dspmv, double, real_packed)
VEK_PACKED_PRODUCT(vek_blas_qj_sspmv, float, real_packed)
VEK_PACKED_PRODUCT(vek_blas_qj_chpmv, vek_complex8, single_complex_packed)
VEK_PACKED_PRODUCT(vek_blas_qj_zhpmv, vek_complex16, double_complex_packed)
}
