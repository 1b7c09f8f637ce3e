// Two-ended tridiagonal solve driver of type double: dtsvb in lapack/kernel/two_ended.hpp.
#include "lapack/kernel/two_ended.hpp"

VEK_API void vek_lapack_ps_qj_ddtsvb(const vek::i64* n, const vek::i64* nrhs, double* dl, double* d, const double* du,
                                     double* b, const vek::i64* ldb, vek::i64* info) {
  vek::lapack::dtsvb(n, nrhs, dl, d, du, b, ldb, info);
}
