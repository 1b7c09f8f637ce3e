// A vector of plane rotations on a pair of double vectors: lartv in lapack/kernel/small_updates.hpp.
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_dlartv(const vek::i64* n, double* x, const vek::i64* incx, double* y,
                                     const vek::i64* incy, const double* c, const double* s, const vek::i64* incc) {
  vek::lapack::lartv(n, x, incx, y, incy, c, s, incc);
}
