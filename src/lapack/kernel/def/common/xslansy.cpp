// The norms of a symmetric matrix of type float from one triangle: lansy in lapack/kernel/norms.hpp.
#include "lapack/kernel/norms.hpp"

VEK_API float vek_lapack_ps_qj_xslansy(const char* norm, const char* uplo, const vek::i64* n, const float* a,
                                       const vek::i64* lda, float* work) {
  return vek::lapack::lansy<vek::lapack::matrix_kind::symmetric>(norm, uplo, n, a, lda, work);
}
