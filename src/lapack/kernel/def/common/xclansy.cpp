// The norms of a symmetric matrix of type vek_complex8 from one triangle: lansy in lapack/kernel/norms.hpp.
#include "lapack/kernel/norms.hpp"

VEK_API float vek_lapack_ps_qj_xclansy(const char* norm, const char* uplo, const vek::i64* n, const vek_complex8* a,
                                       const vek::i64* lda, float* work) {
  return vek::lapack::lansy<vek::lapack::matrix_kind::symmetric>(norm, uplo, n, a, lda, work);
}
