// Two-ended tridiagonal solve driver of type vek_complex16: dtsvb in lapack/kernel/two_ended.hpp.
#include "lapack/kernel/two_ended.hpp"

VEK_API void vek_lapack_ps_qj_zdtsvb(const vek::i64* n, const vek::i64* nrhs, vek_complex16* dl, vek_complex16* d,
                                     const vek_complex16* du, vek_complex16* b, const vek::i64* ldb, vek::i64* info) {
  vek::lapack::dtsvb(n, nrhs, dl, d, du, b, ldb, info);
}
