// A vector of plane rotations on a pair of vek_complex16 vectors: lartv in lapack/kernel/small_updates.hpp.
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_zlartv(const vek::i64* n, vek_complex16* x, const vek::i64* incx, vek_complex16* y,
                                     const vek::i64* incy, const double* c, const vek_complex16* s,
                                     const vek::i64* incc) {
  vek::lapack::lartv(n, x, incx, y, incy, c, s, incc);
}
