// A reflector of order 2 from the right on rows of two float vectors: rot2 in
// lapack/kernel/small_updates.hpp (the increments are not read).
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_srot2(const vek::i64* n, float* x, const vek::i64*, float* y, const vek::i64*,
                                    const float* tau, const float* v) {
  vek::lapack::rot2(n, x, y, tau, v);
}
