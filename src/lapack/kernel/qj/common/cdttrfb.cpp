// Two-ended tridiagonal LU of type vek_complex8: dttrfb in lapack/kernel/two_ended.hpp.
#include "lapack/kernel/two_ended.hpp"

VEK_API void vek_lapack_ps_qj_cdttrfb(const vek::i64* n, vek_complex8* dl, vek_complex8* d, const vek_complex8* du,
                                      vek::i64* info) {
  vek::lapack::dttrfb(n, dl, d, du, info);
}
