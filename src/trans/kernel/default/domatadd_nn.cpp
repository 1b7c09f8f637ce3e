// Addition kernel nn, double-precision: C(i, j) = a1·X(i, j) + a2·Y(i, j).
#include "trans/kernel/default/omatadd.hpp"

VEK_API void vek_trans_qj_vek_domatadd_nn(uint64_t m, uint64_t n, double a1, const double* x, uint64_t ldx, double a2, const double* y, uint64_t ldy, double* c, uint64_t ldc) {
  vek::trans::omatadd_kernel<double, vek::trans::op::n, vek::trans::op::n>(m, n, a1, x, ldx, a2, y, ldy, c, ldc);
}
