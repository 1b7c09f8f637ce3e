// The norms of a symmetric matrix of type vek_complex16 from one triangle: lansy in lapack/kernel/norms.hpp.
#include "lapack/kernel/norms.hpp"

VEK_API double vek_lapack_ps_qj_xzlansy(const char* norm, const char* uplo, const vek::i64* n, const vek_complex16* a,
                                        const vek::i64* lda, double* work) {
  return vek::lapack::lansy<vek::lapack::matrix_kind::symmetric>(norm, uplo, n, a, lda, work);
}
