// The norms of a general matrix of type double: lange in lapack/kernel/norms.hpp.
#include "lapack/kernel/norms.hpp"

VEK_API double vek_lapack_ps_qj_xdlange(const char* norm, const vek::i64* m, const vek::i64* n, const double* a,
                                        const vek::i64* lda, double* work) {
  return vek::lapack::lange(norm, m, n, a, lda, work);
}
