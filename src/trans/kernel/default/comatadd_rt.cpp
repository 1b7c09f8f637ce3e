// Addition kernel rt, single-complex: C(i, j) = a1·conj(X(i, j)) + a2·Y(j, i).
#include "trans/kernel/default/omatadd.hpp"

VEK_API void vek_trans_qj_vek_comatadd_rt(uint64_t m, uint64_t n, vek_complex8 a1, const vek_complex8* x, uint64_t ldx, vek_complex8 a2, const vek_complex8* y, uint64_t ldy, vek_complex8* c, uint64_t ldc) {
  vek::trans::omatadd_kernel<vek_complex8, vek::trans::op::r, vek::trans::op::t>(m, n, a1, x, ldx, a2, y, ldy, c, ldc);
}
