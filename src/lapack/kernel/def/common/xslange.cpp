// The norms of a general matrix of type float: lange in lapack/kernel/norms.hpp.
#include "lapack/kernel/norms.hpp"

VEK_API float vek_lapack_ps_qj_xslange(const char* norm, const vek::i64* m, const vek::i64* n, const float* a,
                                       const vek::i64* lda, float* work) {
  return vek::lapack::lange(norm, m, n, a, lda, work);
}
