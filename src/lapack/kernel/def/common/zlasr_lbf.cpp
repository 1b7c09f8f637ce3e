// Plane rotations from the left on vek_complex16, bottom pivot, forward: lasr_left in lapack/kernel/lasr.hpp.
#include "lapack/kernel/lasr.hpp"

VEK_API void vek_lapack_ps_qj_zlasr_lbf(const vek::i64* m, const vek::i64* n, const double* c, const double* s,
                                        vek_complex16* a, const vek::i64* lda) {
  using namespace vek::lapack;
  lasr_left<pivot::bottom, direction::forward>(m, n, c, s, a, lda);
}
