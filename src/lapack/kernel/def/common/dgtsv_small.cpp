// Small general tridiagonal solver of type double: gtsv_small in lapack/kernel/gtsv_small.hpp.
#include "lapack/kernel/gtsv_small.hpp"

VEK_API void vek_lapack_ps_qj_dgtsv_small(const vek::i64* n, const vek::i64* nrhs, double* dl, double* d, double* du,
                                          double* b, const vek::i64* ldb, vek::i64* info) {
  vek::lapack::gtsv_small(n, nrhs, dl, d, du, b, ldb, info);
}
