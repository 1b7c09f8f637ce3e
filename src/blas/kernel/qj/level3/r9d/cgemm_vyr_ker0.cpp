// The single-complex register kernels of the vyr set: aligned C columns (_0_0) and C columns on
// 8-byte boundaries only (_0_1). Both come from complex_kern_vyr.hpp and give the same C.
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/r9d/complex_kern_vyr.hpp"

using vek::cvyr_kern::c_access;
using vek::cvyr_kern::register_kernel;

VEK_API void vek_blas_qj_cgemm_vyr_ker0_0_0(VEK_CGEMM_ARGS(vek_complex8), void* scratch) {
  (void)transa, (void)transb, (void)alpha, (void)beta;
  register_kernel<vek_complex8, c_access::aligned>(m, n, k, a, lda, b, ldb, c, ldc, scratch);
}

VEK_API void vek_blas_qj_cgemm_vyr_ker0_0_1(VEK_CGEMM_ARGS(vek_complex8), void* scratch) {
  (void)transa, (void)transb, (void)alpha, (void)beta;
  register_kernel<vek_complex8, c_access::halves>(m, n, k, a, lda, b, ldb, c, ldc, scratch);
}
