// Addition kernel cc, double-complex: C(i, j) = a1·conj(X(j, i)) + a2·conj(Y(j, i)).
#include "trans/kernel/default/omatadd.hpp"

VEK_API void vek_trans_qj_vek_zomatadd_cc(uint64_t m, uint64_t n, vek_complex16 a1, const vek_complex16* x, uint64_t ldx, vek_complex16 a2, const vek_complex16* y, uint64_t ldy, vek_complex16* c, uint64_t ldc) {
  vek::trans::omatadd_kernel<vek_complex16, vek::trans::op::c, vek::trans::op::c>(m, n, a1, x, ldx, a2, y, ldy, c, ldc);
}
