// Exported small-matrix real GEMM kernels and their dispatchers, generated from one kernel template
// (small_gemm_kernel.hpp) over the element type and the depth K.
// The tile loops of the kernels keep a whole tile of C and the op(A) vectors of one term in
// registers. GCC's replacement of single-use temporaries at expansion reorders the unrolled terms
// so that the tile no longer fits and is spilled to the stack; without it the code keeps the
// order written. The option is set for the whole file, before any header, so that every inline
// helper carries the same options and is still inlined.
#pragma GCC optimize("no-tree-ter")

#include "blas/kernel/qj/level3/small/small_gemm.h"

#include "blas/kernel/qj/level3/small/small_gemm_kernel.hpp"

using vek::small_gemm::kernel;

// The thirteen by-address arguments of SGEMM/DGEMM.
#define SMALL_GEMM_PARAMS(T)                                                                              \
  const char *transa, const char *transb, const int64_t *m, const int64_t *n, const int64_t *k, const T *alpha, \
      const T *a, const int64_t *lda, const T *b, const int64_t *ldb, const T *beta, T *c, const int64_t *ldc
#define SMALL_GEMM_ARGS transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc

// clang-format off
VEK_API void vek_blas_qj_dgemm_sm_01(SMALL_GEMM_PARAMS(double), int64_t, int64_t) { kernel<double, 1>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_dgemm_sm_02(SMALL_GEMM_PARAMS(double), int64_t, int64_t) { kernel<double, 2>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_dgemm_sm_03(SMALL_GEMM_PARAMS(double), int64_t, int64_t) { kernel<double, 3>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_dgemm_sm_04(SMALL_GEMM_PARAMS(double), int64_t, int64_t) { kernel<double, 4>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_dgemm_sm_05(SMALL_GEMM_PARAMS(double), int64_t, int64_t) { kernel<double, 5>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_dgemm_sm_06(SMALL_GEMM_PARAMS(double), int64_t, int64_t) { kernel<double, 6>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_dgemm_sm_07(SMALL_GEMM_PARAMS(double), int64_t, int64_t) { kernel<double, 7>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_dgemm_sm_08(SMALL_GEMM_PARAMS(double), int64_t, int64_t) { kernel<double, 8>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_dgemm_sm_09(SMALL_GEMM_PARAMS(double), int64_t, int64_t) { kernel<double, 9>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_dgemm_sm_10(SMALL_GEMM_PARAMS(double), int64_t, int64_t) { kernel<double, 10>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_sgemm_sm_01(SMALL_GEMM_PARAMS(float), int64_t, int64_t) { kernel<float, 1>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_sgemm_sm_02(SMALL_GEMM_PARAMS(float), int64_t, int64_t) { kernel<float, 2>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_sgemm_sm_03(SMALL_GEMM_PARAMS(float), int64_t, int64_t) { kernel<float, 3>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_sgemm_sm_04(SMALL_GEMM_PARAMS(float), int64_t, int64_t) { kernel<float, 4>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_sgemm_sm_05(SMALL_GEMM_PARAMS(float), int64_t, int64_t) { kernel<float, 5>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_sgemm_sm_06(SMALL_GEMM_PARAMS(float), int64_t, int64_t) { kernel<float, 6>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_sgemm_sm_07(SMALL_GEMM_PARAMS(float), int64_t, int64_t) { kernel<float, 7>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_sgemm_sm_08(SMALL_GEMM_PARAMS(float), int64_t, int64_t) { kernel<float, 8>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_sgemm_sm_09(SMALL_GEMM_PARAMS(float), int64_t, int64_t) { kernel<float, 9>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_sgemm_sm_10(SMALL_GEMM_PARAMS(float), int64_t, int64_t) { kernel<float, 10>(SMALL_GEMM_ARGS); }
// clang-format on

namespace {

// Depths 1 to 10 run their own kernel. Any other depth runs the kernel for depth 2: for an empty
// depth its rule scales C by beta, and for a depth beyond the table it forms the general product
// over the given k. The kernel is entered directly, not through the exported name, and its return
// ends the dispatcher.
template <class T>
void dispatch(SMALL_GEMM_PARAMS(T)) {
  switch (*k) {
    case 1: return kernel<T, 1>(SMALL_GEMM_ARGS);
    case 3: return kernel<T, 3>(SMALL_GEMM_ARGS);
    case 4: return kernel<T, 4>(SMALL_GEMM_ARGS);
    case 5: return kernel<T, 5>(SMALL_GEMM_ARGS);
    case 6: return kernel<T, 6>(SMALL_GEMM_ARGS);
    case 7: return kernel<T, 7>(SMALL_GEMM_ARGS);
    case 8: return kernel<T, 8>(SMALL_GEMM_ARGS);
    case 9: return kernel<T, 9>(SMALL_GEMM_ARGS);
    case 10: return kernel<T, 10>(SMALL_GEMM_ARGS);
    default: return kernel<T, 2>(SMALL_GEMM_ARGS);
  }
}

}  // namespace

// clang-format off
VEK_API void vek_blas_qj_dgemm_sm_01_10(SMALL_GEMM_PARAMS(double)) { dispatch<double>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_sgemm_sm_01_10(SMALL_GEMM_PARAMS(float)) { dispatch<float>(SMALL_GEMM_ARGS); }
// clang-format on
