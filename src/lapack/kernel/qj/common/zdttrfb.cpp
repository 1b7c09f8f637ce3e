// Two-ended tridiagonal LU of type vek_complex16: dttrfb in lapack/kernel/two_ended.hpp.
#include "lapack/kernel/two_ended.hpp"

VEK_API void vek_lapack_ps_qj_zdttrfb(const vek::i64* n, vek_complex16* dl, vek_complex16* d, const vek_complex16* du,
                                      vek::i64* info) {
  vek::lapack::dttrfb(n, dl, d, du, info);
}
