// The norms of a general matrix of type vek_complex8: lange in lapack/kernel/norms.hpp.
#include "lapack/kernel/norms.hpp"

VEK_API float vek_lapack_ps_qj_xclange(const char* norm, const vek::i64* m, const vek::i64* n, const vek_complex8* a,
                                       const vek::i64* lda, float* work) {
  return vek::lapack::lange(norm, m, n, a, lda, work);
}
