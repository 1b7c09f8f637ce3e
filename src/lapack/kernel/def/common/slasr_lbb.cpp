// Plane rotations from the left on float, bottom pivot, backward: lasr_left in lapack/kernel/lasr.hpp.
#include "lapack/kernel/lasr.hpp"

VEK_API void vek_lapack_ps_qj_slasr_lbb(const vek::i64* m, const vek::i64* n, const float* c, const float* s, float* a,
                                        const vek::i64* lda) {
  using namespace vek::lapack;
  lasr_left<pivot::bottom, direction::backward>(m, n, c, s, a, lda);
}
