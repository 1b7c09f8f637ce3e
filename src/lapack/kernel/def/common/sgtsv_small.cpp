// Small general tridiagonal solver of type float: gtsv_small in lapack/kernel/gtsv_small.hpp.
#include "lapack/kernel/gtsv_small.hpp"

VEK_API void vek_lapack_ps_qj_sgtsv_small(const vek::i64* n, const vek::i64* nrhs, float* dl, float* d, float* du,
                                          float* b, const vek::i64* ldb, vek::i64* info) {
  vek::lapack::gtsv_small(n, nrhs, dl, d, du, b, ldb, info);
}
