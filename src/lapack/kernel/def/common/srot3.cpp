// A reflector of order 3 from the right on rows of three float vectors: rot3 in
// lapack/kernel/small_updates.hpp (the increments are not read).
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_srot3(const vek::i64* n, float* x, const vek::i64*, float* y, const vek::i64*, float* z,
                                    const vek::i64*, const float* tau, const float* v2, const float* v3) {
  vek::lapack::rot3(n, x, y, z, tau, v2, v3);
}
