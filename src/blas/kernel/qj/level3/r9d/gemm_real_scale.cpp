// Scaling of an m by n column-major block of C in place, for both real types: C := beta*C, or
// +0.0 stored without reading C when beta compares equal to zero. Used to apply beta once before a
// blocked product (and by the triangular solvers and multipliers to scale or clear their
// right-hand side). One walk (real_scale.hpp), two or four lanes to a register.
#include "blas/kernel/qj/level3/r9d/real_scale.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm.h"

#define REAL_MSCALE(p, T)                                                                                  \
  VEK_API void vek_blas_qj_##p##gemm_mscale(const vek_int* m, const vek_int* n, const T* beta, T* c,       \
                                            const vek_int* ldc) {                                          \
    vek::real_scale::scale_block(*m, *n, *beta, c, *ldc);                                                  \
  }

REAL_MSCALE(d, double)  // vek_blas_qj_dgemm_mscale
REAL_MSCALE(s, float)   // vek_blas_qj_sgemm_mscale

#undef REAL_MSCALE
