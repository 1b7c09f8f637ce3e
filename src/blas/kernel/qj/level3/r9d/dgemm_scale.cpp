// Scaling of an m by n column-major block of C in place: C := beta*C, or +0.0 stored without
// reading C when beta compares equal to zero. Used to apply beta once before a blocked product
// (and by the triangular solvers and multipliers to scale or clear their right-hand side).
#include "blas/kernel/qj/level3/r9d/real_scale.hpp"

VEK_API void vek_blas_qj_dgemm_mscale(const vek_int* m, const vek_int* n, const double* beta, double* c,
                                      const vek_int* ldc) {
  vek::real_scale::scale_block(*m, *n, *beta, c, *ldc);
}
