// Plane rotations from the left on float, variable pivot, forward: lasr_left in lapack/kernel/lasr.hpp.
#include "lapack/kernel/lasr.hpp"

VEK_API void vek_lapack_ps_qj_slasr_lvf(const vek::i64* m, const vek::i64* n, const float* c, const float* s, float* a,
                                        const vek::i64* lda) {
  using namespace vek::lapack;
  lasr_left<pivot::variable, direction::forward>(m, n, c, s, a, lda);
}
