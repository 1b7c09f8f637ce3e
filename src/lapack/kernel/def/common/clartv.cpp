// A vector of plane rotations on a pair of vek_complex8 vectors: lartv in lapack/kernel/small_updates.hpp.
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_clartv(const vek::i64* n, vek_complex8* x, const vek::i64* incx, vek_complex8* y,
                                     const vek::i64* incy, const float* c, const vek_complex8* s,
                                     const vek::i64* incc) {
  vek::lapack::lartv(n, x, incx, y, incy, c, s, incc);
}
