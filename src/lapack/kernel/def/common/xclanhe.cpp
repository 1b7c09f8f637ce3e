// The norms of a Hermitian matrix of type vek_complex8 from one triangle: lansy in lapack/kernel/norms.hpp,
// the diagonal counted by its real part.
#include "lapack/kernel/norms.hpp"

VEK_API float vek_lapack_ps_qj_xclanhe(const char* norm, const char* uplo, const vek::i64* n, const vek_complex8* a,
                                       const vek::i64* lda, float* work) {
  return vek::lapack::lansy<vek::lapack::matrix_kind::hermitian>(norm, uplo, n, a, lda, work);
}
