// Two-ended tridiagonal solve driver of type float: dtsvb in lapack/kernel/two_ended.hpp.
#include "lapack/kernel/two_ended.hpp"

VEK_API void vek_lapack_ps_qj_sdtsvb(const vek::i64* n, const vek::i64* nrhs, float* dl, float* d, const float* du,
                                     float* b, const vek::i64* ldb, vek::i64* info) {
  vek::lapack::dtsvb(n, nrhs, dl, d, du, b, ldb, info);
}
