// Solves with the two-ended tridiagonal factors of type vek_complex8: dttrsb in lapack/kernel/two_ended.hpp.
#include "lapack/kernel/two_ended.hpp"

VEK_API void vek_lapack_ps_qj_xcdttrsb(const char* trans, const vek::i64* n, const vek::i64* nrhs,
                                       const vek_complex8* dl, const vek_complex8* d, const vek_complex8* du,
                                       vek_complex8* b, const vek::i64* ldb, vek::i64* info) {
  vek::lapack::dttrsb(trans, n, nrhs, dl, d, du, b, ldb, info);
}
