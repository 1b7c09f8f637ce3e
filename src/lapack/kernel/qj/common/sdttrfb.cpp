// Two-ended tridiagonal LU of type float: dttrfb in lapack/kernel/two_ended.hpp.
#include "lapack/kernel/two_ended.hpp"

VEK_API void vek_lapack_ps_qj_sdttrfb(const vek::i64* n, float* dl, float* d, const float* du, vek::i64* info) {
  vek::lapack::dttrfb(n, dl, d, du, info);
}
