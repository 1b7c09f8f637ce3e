// The single-precision remainder kernels of the two kernel sets (sgemm_kern_remainder.hpp): the
// same operations in the same order, reading packed A in the lane order and the partial packed B
// panel in the width of their own set.
#include "blas/kernel/qj/level3/r9d/sgemm_kern_remainder.hpp"

using vek::sgemm_kern::plain_set;
using vek::sgemm_kern::remainder_kernel;
using vek::sgemm_kern::vyr_set;

VEK_API VEK_SGEMM_REMAINDER(vek_blas_qj_sgemm_ker0_pst) {
  remainder_kernel<plain_set>(transb, m, n, k, a, b, ldb, beta, c, ldc, b_layout);
}
VEK_API VEK_SGEMM_REMAINDER(vek_blas_qj_sgemm_vyr_ker0_pst) {
  remainder_kernel<vyr_set>(transb, m, n, k, a, b, ldb, beta, c, ldc, b_layout);
}
