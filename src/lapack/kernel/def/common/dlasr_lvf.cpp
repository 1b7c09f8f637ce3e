// Plane rotations from the left on double, variable pivot, forward: lasr_left in lapack/kernel/lasr.hpp.
#include "lapack/kernel/lasr.hpp"

VEK_API void vek_lapack_ps_qj_dlasr_lvf(const vek::i64* m, const vek::i64* n, const double* c, const double* s,
                                        double* a, const vek::i64* lda) {
  using namespace vek::lapack;
  lasr_left<pivot::variable, direction::forward>(m, n, c, s, a, lda);
}
