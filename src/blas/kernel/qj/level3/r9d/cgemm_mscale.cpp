// C := beta*C on a single-complex block; (+0, +0) stored without reading C when beta is zero.
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/r9d/complex_mscale.hpp"

VEK_API void vek_blas_qj_cgemm_mscale(const int64_t* m, const int64_t* n, const vek_complex8* beta, vek_complex8* c,
                                      const int64_t* ldc) {
  vek::complex_scale::mscale(*m, *n, beta, c, *ldc);
}
