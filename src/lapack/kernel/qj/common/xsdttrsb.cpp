// Solves with the two-ended tridiagonal factors of type float: dttrsb in lapack/kernel/two_ended.hpp.
#include "lapack/kernel/two_ended.hpp"

VEK_API void vek_lapack_ps_qj_xsdttrsb(const char* trans, const vek::i64* n, const vek::i64* nrhs, const float* dl,
                                       const float* d, const float* du, float* b, const vek::i64* ldb, vek::i64* info) {
  vek::lapack::dttrsb(trans, n, nrhs, dl, d, du, b, ldb, info);
}
