// Two-ended tridiagonal solve driver of type vek_complex8: dtsvb in lapack/kernel/two_ended.hpp.
#include "lapack/kernel/two_ended.hpp"

VEK_API void vek_lapack_ps_qj_cdtsvb(const vek::i64* n, const vek::i64* nrhs, vek_complex8* dl, vek_complex8* d,
                                     const vek_complex8* du, vek_complex8* b, const vek::i64* ldb, vek::i64* info) {
  vek::lapack::dtsvb(n, nrhs, dl, d, du, b, ldb, info);
}
