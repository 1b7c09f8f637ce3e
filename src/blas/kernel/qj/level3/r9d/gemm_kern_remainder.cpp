// The remainder kernels of both real types and both kernel sets: the shell of real_kern.hpp on the
// order of each precision (dgemm_kern_remainder.hpp: the double group and single-column schemes;
// sgemm_kern_remainder.hpp: the register kernels' order), each set reading packed A in its lane
// order and the partial packed B panel in its own width.
#include "blas/kernel/qj/level3/r9d/dgemm_kern_remainder.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm_kern_remainder.hpp"

using vek::real_kern::plain_set;
using vek::real_kern::remainder_kernel;
using vek::real_kern::vyr_set;
using vek::dgemm_kern::double_remainder;
using vek::sgemm_kern::single_remainder;

#define REMAINDER_ARGS transb, m, n, k, a, b, ldb, beta, c, ldc, b_layout

// clang-format off
VEK_API VEK_DGEMM_REMAINDER(vek_blas_qj_dgemm_ker0_pst)     { remainder_kernel<double_remainder, plain_set>(REMAINDER_ARGS); }
VEK_API VEK_DGEMM_REMAINDER(vek_blas_qj_dgemm_vyr_ker0_pst) { remainder_kernel<double_remainder, vyr_set>(REMAINDER_ARGS); }
VEK_API VEK_SGEMM_REMAINDER(vek_blas_qj_sgemm_ker0_pst)     { remainder_kernel<single_remainder, plain_set>(REMAINDER_ARGS); }
VEK_API VEK_SGEMM_REMAINDER(vek_blas_qj_sgemm_vyr_ker0_pst) { remainder_kernel<single_remainder, vyr_set>(REMAINDER_ARGS); }
// clang-format on

#undef REMAINDER_ARGS
