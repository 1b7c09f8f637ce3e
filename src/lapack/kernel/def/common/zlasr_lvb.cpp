// Plane rotations from the left on vek_complex16, variable pivot, backward: lasr_left in lapack/kernel/lasr.hpp.
#include "lapack/kernel/lasr.hpp"

VEK_API void vek_lapack_ps_qj_zlasr_lvb(const vek::i64* m, const vek::i64* n, const double* c, const double* s,
                                        vek_complex16* a, const vek::i64* lda) {
  using namespace vek::lapack;
  lasr_left<pivot::variable, direction::backward>(m, n, c, s, a, lda);
}
