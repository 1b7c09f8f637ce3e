// Addition kernel tt, single-precision: C(i, j) = a1·X(j, i) + a2·Y(j, i).
#include "trans/kernel/default/omatadd.hpp"

VEK_API void vek_trans_qj_vek_somatadd_tt(uint64_t m, uint64_t n, float a1, const float* x, uint64_t ldx, float a2, const float* y, uint64_t ldy, float* c, uint64_t ldc) {
  vek::trans::omatadd_kernel<float, vek::trans::op::t, vek::trans::op::t>(m, n, a1, x, ldx, a2, y, ldy, c, ldc);
}
