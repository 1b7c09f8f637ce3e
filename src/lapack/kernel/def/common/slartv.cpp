// A vector of plane rotations on a pair of float vectors: lartv in lapack/kernel/small_updates.hpp.
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_slartv(const vek::i64* n, float* x, const vek::i64* incx, float* y, const vek::i64* incy,
                                     const float* c, const float* s, const vek::i64* incc) {
  vek::lapack::lartv(n, x, incx, y, incy, c, s, incc);
}
