// The twelve double- and twelve single-precision register kernels, all instances of one template
// per precision (dgemm_kern_register.hpp, sgemm_kern_register.hpp). The plain set tests the
// alignment of C itself; the vyr set's name carries the C access that its driver chose.
#include "blas/kernel/qj/level3/r9d/dgemm_kern_register.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm_kern_register.hpp"

namespace {

using vek::real_kern::plain_set;
using vek::real_kern::vyr_set;
using ca = vek::real_kern::c_access;
constexpr bool packed = true, callers = false;  // how B is handed over
constexpr bool b0 = true, add = false;          // beta zero: C stored without being read

}  // namespace

#define REGISTER_KERNEL(P, p, name, set, b_form, beta, c_form)                                                  \
  VEK_API VEK_##P##GEMM_REGISTER(vek_blas_qj_##name) {                                                       \
    vek::p##gemm_kern::register_kernel<set, b_form, beta, c_form>(transb, m, n, k, a, lda, b, ldb, c, ldc, \
                                                                  work);                                   \
  }

// The same table for both precisions; P is the prefix of the kernel names (d or s).
// clang-format off
#define REGISTER_KERNELS(P, p)                                                           \
  /*                    exported name               set        B        beta  C access */   \
  REGISTER_KERNEL(P, p, p##gemm_ker0_0,             plain_set, packed,  add,  ca::tested)   \
  REGISTER_KERNEL(P, p, p##gemm_ker0_0_b0,          plain_set, packed,  b0,   ca::tested)   \
  REGISTER_KERNEL(P, p, p##gemm_ker0_1,             plain_set, callers, add,  ca::tested)   \
  REGISTER_KERNEL(P, p, p##gemm_ker0_1_b0,          plain_set, callers, b0,   ca::tested)   \
  REGISTER_KERNEL(P, p, p##gemm_vyr_ker0_0_0,       vyr_set,   packed,  add,  ca::aligned)  \
  REGISTER_KERNEL(P, p, p##gemm_vyr_ker0_0_0_b0,    vyr_set,   packed,  b0,   ca::aligned)  \
  REGISTER_KERNEL(P, p, p##gemm_vyr_ker0_0_1,       vyr_set,   packed,  add,  ca::halved)   \
  REGISTER_KERNEL(P, p, p##gemm_vyr_ker0_0_1_b0,    vyr_set,   packed,  b0,   ca::halved)   \
  REGISTER_KERNEL(P, p, p##gemm_vyr_ker0_1_0,       vyr_set,   callers, add,  ca::aligned)  \
  REGISTER_KERNEL(P, p, p##gemm_vyr_ker0_1_0_b0,    vyr_set,   callers, b0,   ca::aligned)  \
  REGISTER_KERNEL(P, p, p##gemm_vyr_ker0_1_1,       vyr_set,   callers, add,  ca::halved)   \
  REGISTER_KERNEL(P, p, p##gemm_vyr_ker0_1_1_b0,    vyr_set,   callers, b0,   ca::halved)
// clang-format on

REGISTER_KERNELS(D, d)
REGISTER_KERNELS(S, s)

#undef REGISTER_KERNELS
#undef REGISTER_KERNEL
