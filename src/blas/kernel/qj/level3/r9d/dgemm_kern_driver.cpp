// The micro-kernel drivers of the two double-precision kernel sets: the rows in multiples of 4
// go to a register kernel, the last 1 to 3 rows to the remainder kernel of the same set.
//
// The register kernel is chosen by the B layout (2: packed, anything else: the caller's B), by
// beta being zero (+0.0 or -0.0; a NaN is not zero) and, in the vyr set, by the alignment of C
// (c a multiple of 16 bytes and ldc even). alpha is never read; beta only compared with zero.
#include "blas/kernel/qj/level3/r9d/dgemm_kern_common.hpp"

namespace {

using vek::i64;
using vek::dgemm_kern::is_zero;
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

// Rows 0 .. mq-1 (mq the largest multiple of 4 not above m) to the register kernel, then the rest
// to the remainder kernel with A advanced by mq/4 panels and C by mq rows. The two touch disjoint
// rows of C.
void split_rows(register_fn kernel, remainder_fn remainder, const char* transa, const char* transb, const i64* m,
                const i64* n, const i64* k, const double* alpha, const double* a, const i64* lda, const double* b,
                const i64* ldb, const double* beta, double* c, const i64* ldc, void* work, std::int32_t b_layout) {
  const i64 rows = *m;
  const i64 mq = 4 * (rows / 4);
  const i64 rm = rows - mq;
  if (mq != 0) kernel(transa, transb, &mq, n, k, alpha, a, lda, b, ldb, beta, c, ldc, static_cast<double*>(work));
  if (rm != 0)
    remainder(transa, transb, &rm, n, k, alpha, a + (mq / 4) * *lda, lda, b, ldb, beta, c + mq, ldc, b_layout);
}

}  // namespace

#define DRIVER_ARGS transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, work, b_layout

VEK_API VEK_DGEMM_DRIVER(vek_blas_qj_dgemm_ker0) {
  split_rows(plain_kernel(b_layout == GEMM_B_PACKED, is_zero(beta)), vek_blas_qj_dgemm_ker0_pst, DRIVER_ARGS);
}

VEK_API VEK_DGEMM_DRIVER(vek_blas_qj_dgemm_ker0_vyr) {
  const bool c_aligned = reinterpret_cast<std::uintptr_t>(c) % 16 == 0 && *ldc == 2 * (*ldc / 2);
  split_rows(vyr_kernel(b_layout == GEMM_B_PACKED, c_aligned, is_zero(beta)), vek_blas_qj_dgemm_vyr_ker0_pst,
             DRIVER_ARGS);
}
