// Addition kernel tt, double-complex: C(i, j) = a1·X(j, i) + a2·Y(j, i).
#include "trans/kernel/default/omatadd.hpp"

VEK_API void vek_trans_qj_vek_zomatadd_tt(uint64_t m, uint64_t n, vek_complex16 a1, const vek_complex16* x, uint64_t ldx, vek_complex16 a2, const vek_complex16* y, uint64_t ldy, vek_complex16* c, uint64_t ldc) {
  vek::trans::omatadd_kernel<vek_complex16, vek::trans::op::t, vek::trans::op::t>(m, n, a1, x, ldx, a2, y, ldy, c, ldc);
}
