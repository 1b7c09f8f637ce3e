// Two-ended tridiagonal LU of type double: dttrfb in lapack/kernel/two_ended.hpp.
#include "lapack/kernel/two_ended.hpp"

VEK_API void vek_lapack_ps_qj_ddttrfb(const vek::i64* n, double* dl, double* d, const double* du, vek::i64* info) {
  vek::lapack::dttrfb(n, dl, d, du, info);
}
