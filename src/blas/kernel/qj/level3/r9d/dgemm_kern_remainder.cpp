// The remainder kernels of the two kernel sets (dgemm_kern_remainder.hpp): the same operations in
// the same order, reading the partial packed B panel in the width of their own set.
#include "blas/kernel/qj/level3/r9d/dgemm_kern_remainder.hpp"

using vek::real_kern::plain_set;
using vek::dgemm_kern::remainder_kernel;
using vek::real_kern::vyr_set;

VEK_API VEK_DGEMM_REMAINDER(vek_blas_qj_dgemm_ker0_pst) {
  remainder_kernel<plain_set>(transb, m, n, k, a, b, ldb, beta, c, ldc, b_layout);
}
VEK_API VEK_DGEMM_REMAINDER(vek_blas_qj_dgemm_vyr_ker0_pst) {
  remainder_kernel<vyr_set>(transb, m, n, k, a, b, ldb, beta, c, ldc, b_layout);
}
