// The micro-kernel drivers of the plain and vyr kernel sets, double and single precision: the rows
// in multiples of 4 (double) or 8 (single) go to a register kernel, the last rows to the remainder
// kernel of the same set, with A advanced by the whole panels and C by the rows done.
//
// The register kernel is chosen by the B layout (2: packed, anything else: the caller's B), by
// beta being zero (+0.0 or -0.0; a NaN is not zero) and, in the vyr set, by the alignment of C
// (c a multiple of 16 bytes and ldc a multiple of 2 doubles or 4 floats). alpha is never read;
// beta only compared with zero.
#include "blas/kernel/qj/level3/r9d/real_kern.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm.h"

namespace {

using vek::real_kern::columns_aligned;
using vek::real_kern::split_rows;

// The twelve register kernels of one precision, as the drivers choose among them.
template <class F>
struct register_kernels {
  F plain[2][2];   // [b packed][beta zero]
  F vyr[2][2][2];  // [b packed][c aligned][beta zero]
};

template <class F>
F plain_kernel(const register_kernels<F>& r, bool b_packed, bool beta_zero) {
  return r.plain[b_packed][beta_zero];
}

template <class F>
F vyr_kernel(const register_kernels<F>& r, bool b_packed, bool c_aligned, bool beta_zero) {
  return r.vyr[b_packed][c_aligned][beta_zero];
}

#define REGISTER_KERNELS(P)                                                                            \
  register_kernels<decltype(&vek_blas_qj_##P##gemm_ker0_0)> {                                          \
    {{vek_blas_qj_##P##gemm_ker0_1, vek_blas_qj_##P##gemm_ker0_1_b0},                                  \
     {vek_blas_qj_##P##gemm_ker0_0, vek_blas_qj_##P##gemm_ker0_0_b0}},                                 \
    {{{vek_blas_qj_##P##gemm_vyr_ker0_1_1, vek_blas_qj_##P##gemm_vyr_ker0_1_1_b0},                     \
      {vek_blas_qj_##P##gemm_vyr_ker0_1_0, vek_blas_qj_##P##gemm_vyr_ker0_1_0_b0}},                    \
     {{vek_blas_qj_##P##gemm_vyr_ker0_0_1, vek_blas_qj_##P##gemm_vyr_ker0_0_1_b0},                     \
      {vek_blas_qj_##P##gemm_vyr_ker0_0_0, vek_blas_qj_##P##gemm_vyr_ker0_0_0_b0}}}                    \
  }

}  // namespace

#define DRIVER_ARGS transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, work, b_layout

#define KERN_DRIVERS(P, DRIVER, ROWS)                                                                  \
  VEK_API DRIVER(vek_blas_qj_##P##gemm_ker0) {                                                         \
    constexpr auto r = REGISTER_KERNELS(P);                                                            \
    split_rows<ROWS>(plain_kernel(r, b_layout == GEMM_B_PACKED, vek::is_zero(*beta)),                        \
                     vek_blas_qj_##P##gemm_ker0_pst, DRIVER_ARGS);                                     \
  }                                                                                                    \
  VEK_API DRIVER(vek_blas_qj_##P##gemm_ker0_vyr) {                                                     \
    constexpr auto r = REGISTER_KERNELS(P);                                                            \
    split_rows<ROWS>(vyr_kernel(r, b_layout == GEMM_B_PACKED, columns_aligned(c, *ldc), vek::is_zero(*beta)), \
                     vek_blas_qj_##P##gemm_vyr_ker0_pst, DRIVER_ARGS);                                 \
  }

KERN_DRIVERS(d, VEK_DGEMM_DRIVER, 4)
KERN_DRIVERS(s, VEK_SGEMM_DRIVER, 8)

#undef KERN_DRIVERS
#undef DRIVER_ARGS
#undef REGISTER_KERNELS
