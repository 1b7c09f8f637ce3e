// Plane rotations from the left on vek_complex8, bottom pivot, backward: lasr_left in lapack/kernel/lasr.hpp.
#include "lapack/kernel/lasr.hpp"

VEK_API void vek_lapack_ps_qj_clasr_lbb(const vek::i64* m, const vek::i64* n, const float* c, const float* s,
                                        vek_complex8* a, const vek::i64* lda) {
  using namespace vek::lapack;
  lasr_left<pivot::bottom, direction::backward>(m, n, c, s, a, lda);
}
