// The micro-kernel drivers of the two double-precision kernel sets: the rows in multiples of 4
// go to a register kernel, the last 1 to 3 rows to the remainder kernel of the same set.
//
// The register kernel is chosen by the B layout (2: packed, anything else: the caller's B), by
// beta being zero (+0.0 or -0.0; a NaN is not zero) and, in the vyr set, by the alignment of C
// (c a multiple of 16 bytes and ldc even). alpha is never read; beta only compared with zero.
#include "blas/kernel/qj/level3/r9d/dgemm_kern_common.hpp"

namespace {

using vek::i64;
using vek::dgemm_kern::columns_aligned;
using vek::dgemm_kern::is_zero;
using vek::dgemm_kern::split_rows;
using register_fn = decltype(&vek_blas_qj_dgemm_ker0_0);
using remainder_fn = decltype(&vek_blas_qj_dgemm_ker0_pst);

register_fn plain_kernel(bool b_packed, bool beta_zero) {
  if (b_packed) return beta_zero ? vek_blas_qj_dgemm_ker0_0_b0 : vek_blas_qj_dgemm_ker0_0;
  return beta_zero ? vek_blas_qj_dgemm_ker0_1_b0 : vek_blas_qj_dgemm_ker0_1;
}

register_fn vyr_kernel(bool b_packed, bool c_aligned, bool beta_zero) {
  if (b_packed) {
    if (c_aligned) return beta_zero ? vek_blas_qj_dgemm_vyr_ker0_0_0_b0 : vek_blas_qj_dgemm_vyr_ker0_0_0;
    return beta_zero ? vek_blas_qj_dgemm_vyr_ker0_0_1_b0 : vek_blas_qj_dgemm_vyr_ker0_0_1;
  }
  if (c_aligned) return beta_zero ? vek_blas_qj_dgemm_vyr_ker0_1_0_b0 : vek_blas_qj_dgemm_vyr_ker0_1_0;
  return beta_zero ? vek_blas_qj_dgemm_vyr_ker0_1_1_b0 : vek_blas_qj_dgemm_vyr_ker0_1_1;
}

}  // namespace

#define DRIVER_ARGS transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, work, b_layout

VEK_API VEK_DGEMM_DRIVER(vek_blas_qj_dgemm_ker0) {
  split_rows<4>(plain_kernel(b_layout == GEMM_B_PACKED, is_zero(beta)), vek_blas_qj_dgemm_ker0_pst, DRIVER_ARGS);
}

VEK_API VEK_DGEMM_DRIVER(vek_blas_qj_dgemm_ker0_vyr) {
  split_rows<4>(vyr_kernel(b_layout == GEMM_B_PACKED, columns_aligned(c, *ldc), is_zero(beta)),
                vek_blas_qj_dgemm_vyr_ker0_pst, DRIVER_ARGS);
}
