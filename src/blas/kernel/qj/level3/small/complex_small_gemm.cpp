// Exported small-matrix complex GEMM kernels and their dispatchers, generated from one kernel
// template (complex_small_gemm_kernel.hpp) over the element type and the depth K.
// The tile loops of the kernels keep a whole tile of C and the op(A) vectors of one term in
// registers. GCC's replacement of single-use temporaries at expansion reorders the unrolled terms
// so that the tile no longer fits and is spilled to the stack; without it the code keeps the
// order written. The option is set for the whole file, before any header, so that every inline
// helper carries the same options and is still inlined.
#pragma GCC optimize("no-tree-ter")

#include "blas/kernel/qj/level3/small/complex_small_gemm.h"

#include "blas/kernel/qj/level3/small/complex_small_gemm_kernel.hpp"

using vek::complex_small_gemm::kernel;

// The thirteen by-address arguments of CGEMM/ZGEMM.
#define CSMALL_GEMM_PARAMS(C)                                                                           \
  const char *transa, const char *transb, const int64_t *m, const int64_t *n, const int64_t *k, const C *alpha, \
      const C *a, const int64_t *lda, const C *b, const int64_t *ldb, const C *beta, C *c, const int64_t *ldc
#define CSMALL_GEMM_ARGS transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc

// clang-format off
VEK_API void vek_blas_qj_cgemm_sm_01(CSMALL_GEMM_PARAMS(vek_complex8), int64_t, int64_t) { kernel<float, 1>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_cgemm_sm_02(CSMALL_GEMM_PARAMS(vek_complex8), int64_t, int64_t) { kernel<float, 2>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_cgemm_sm_03(CSMALL_GEMM_PARAMS(vek_complex8), int64_t, int64_t) { kernel<float, 3>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_cgemm_sm_04(CSMALL_GEMM_PARAMS(vek_complex8), int64_t, int64_t) { kernel<float, 4>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_cgemm_sm_05(CSMALL_GEMM_PARAMS(vek_complex8), int64_t, int64_t) { kernel<float, 5>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_cgemm_sm_06(CSMALL_GEMM_PARAMS(vek_complex8), int64_t, int64_t) { kernel<float, 6>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_cgemm_sm_07(CSMALL_GEMM_PARAMS(vek_complex8), int64_t, int64_t) { kernel<float, 7>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_cgemm_sm_08(CSMALL_GEMM_PARAMS(vek_complex8), int64_t, int64_t) { kernel<float, 8>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_cgemm_sm_09(CSMALL_GEMM_PARAMS(vek_complex8), int64_t, int64_t) { kernel<float, 9>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_cgemm_sm_10(CSMALL_GEMM_PARAMS(vek_complex8), int64_t, int64_t) { kernel<float, 10>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_zgemm_sm_01(CSMALL_GEMM_PARAMS(vek_complex16), int64_t, int64_t) { kernel<double, 1>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_zgemm_sm_02(CSMALL_GEMM_PARAMS(vek_complex16), int64_t, int64_t) { kernel<double, 2>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_zgemm_sm_03(CSMALL_GEMM_PARAMS(vek_complex16), int64_t, int64_t) { kernel<double, 3>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_zgemm_sm_04(CSMALL_GEMM_PARAMS(vek_complex16), int64_t, int64_t) { kernel<double, 4>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_zgemm_sm_05(CSMALL_GEMM_PARAMS(vek_complex16), int64_t, int64_t) { kernel<double, 5>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_zgemm_sm_06(CSMALL_GEMM_PARAMS(vek_complex16), int64_t, int64_t) { kernel<double, 6>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_zgemm_sm_07(CSMALL_GEMM_PARAMS(vek_complex16), int64_t, int64_t) { kernel<double, 7>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_zgemm_sm_08(CSMALL_GEMM_PARAMS(vek_complex16), int64_t, int64_t) { kernel<double, 8>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_zgemm_sm_09(CSMALL_GEMM_PARAMS(vek_complex16), int64_t, int64_t) { kernel<double, 9>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_zgemm_sm_10(CSMALL_GEMM_PARAMS(vek_complex16), int64_t, int64_t) { kernel<double, 10>(CSMALL_GEMM_ARGS); }
// clang-format on

namespace {

// Depths 1 to 10 run their own kernel. Any other depth runs the kernel for depth 2: for an empty
// depth its rule scales C by beta, and for a depth beyond the table it forms the general product
// over the given k. The kernel is entered directly, not through the exported name, and its return
// ends the dispatcher.
template <class R>
void dispatch(CSMALL_GEMM_PARAMS(vek::complex_t<R>)) {
  switch (*k) {
    case 1: return kernel<R, 1>(CSMALL_GEMM_ARGS);
    case 3: return kernel<R, 3>(CSMALL_GEMM_ARGS);
    case 4: return kernel<R, 4>(CSMALL_GEMM_ARGS);
    case 5: return kernel<R, 5>(CSMALL_GEMM_ARGS);
    case 6: return kernel<R, 6>(CSMALL_GEMM_ARGS);
    case 7: return kernel<R, 7>(CSMALL_GEMM_ARGS);
    case 8: return kernel<R, 8>(CSMALL_GEMM_ARGS);
    case 9: return kernel<R, 9>(CSMALL_GEMM_ARGS);
    case 10: return kernel<R, 10>(CSMALL_GEMM_ARGS);
    default: return kernel<R, 2>(CSMALL_GEMM_ARGS);
  }
}

}  // namespace

// clang-format off
VEK_API void vek_blas_qj_cgemm_sm_01_10(CSMALL_GEMM_PARAMS(vek_complex8)) { dispatch<float>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_zgemm_sm_01_10(CSMALL_GEMM_PARAMS(vek_complex16)) { dispatch<double>(CSMALL_GEMM_ARGS); }
// clang-format on
