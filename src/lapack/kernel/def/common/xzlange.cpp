// The norms of a general matrix of type vek_complex16: lange in lapack/kernel/norms.hpp.
#include "lapack/kernel/norms.hpp"

VEK_API double vek_lapack_ps_qj_xzlange(const char* norm, const vek::i64* m, const vek::i64* n, const vek_complex16* a,
                                        const vek::i64* lda, double* work) {
  return vek::lapack::lange(norm, m, n, a, lda, work);
}
