// Solves with the two-ended tridiagonal factors of type vek_complex16: dttrsb in lapack/kernel/two_ended.hpp.
#include "lapack/kernel/two_ended.hpp"

VEK_API void vek_lapack_ps_qj_xzdttrsb(const char* trans, const vek::i64* n, const vek::i64* nrhs,
                                       const vek_complex16* dl, const vek_complex16* d, const vek_complex16* du,
                                       vek_complex16* b, const vek::i64* ldb, vek::i64* info) {
  vek::lapack::dttrsb(trans, n, nrhs, dl, d, du, b, ldb, info);
}
