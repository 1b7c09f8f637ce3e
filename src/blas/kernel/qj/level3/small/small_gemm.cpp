// Exported small-matrix real GEMM kernels and their dispatchers, generated from one kernel template
// (small_gemm_kernel.hpp) over the element type and the depth K.
#include "blas/kernel/qj/level3/small/small_gemm.h"

#include "blas/kernel/qj/level3/small/small_gemm_kernel.hpp"

#include <cstddef>
#include <utility>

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

template <class T>
using kernel_fn = void(SMALL_GEMM_PARAMS(T), int64_t, int64_t);

template <class T>
struct kernels;
template <>
struct kernels<double> {
  static constexpr kernel_fn<double>* by_depth[10] = {
      vek_blas_qj_dgemm_sm_01, vek_blas_qj_dgemm_sm_02, vek_blas_qj_dgemm_sm_03, vek_blas_qj_dgemm_sm_04,
      vek_blas_qj_dgemm_sm_05, vek_blas_qj_dgemm_sm_06, vek_blas_qj_dgemm_sm_07, vek_blas_qj_dgemm_sm_08,
      vek_blas_qj_dgemm_sm_09, vek_blas_qj_dgemm_sm_10};
};
template <>
struct kernels<float> {
  static constexpr kernel_fn<float>* by_depth[10] = {
      vek_blas_qj_sgemm_sm_01, vek_blas_qj_sgemm_sm_02, vek_blas_qj_sgemm_sm_03, vek_blas_qj_sgemm_sm_04,
      vek_blas_qj_sgemm_sm_05, vek_blas_qj_sgemm_sm_06, vek_blas_qj_sgemm_sm_07, vek_blas_qj_sgemm_sm_08,
      vek_blas_qj_sgemm_sm_09, vek_blas_qj_sgemm_sm_10};
};

// Calls by_depth[slot]. The table is read only with constant indices, so every call is a direct
// one and the table itself never needs to exist in memory (its addresses would need relocated data).
template <class T, std::size_t... Slot>
inline void call_slot(int64_t slot, SMALL_GEMM_PARAMS(T), std::index_sequence<Slot...>) {
  ((slot == static_cast<int64_t>(Slot) ? kernels<T>::by_depth[Slot](SMALL_GEMM_ARGS, 1, 1) : void()), ...);
}

// Depths 1 to 10 run their own kernel. Any other depth runs the kernel for depth 2: for an empty
// depth its rule scales C by beta, and for a depth beyond the table it forms the general product
// over the given k. The kernel's return ends the dispatcher.
template <class T>
void dispatch(SMALL_GEMM_PARAMS(T)) {
  const int64_t depth = *k;
  const int64_t slot = depth >= 1 && depth <= 10 ? depth - 1 : 1;
  call_slot<T>(slot, SMALL_GEMM_ARGS, std::make_index_sequence<10>());
}

}  // namespace

// clang-format off
VEK_API void vek_blas_qj_dgemm_sm_01_10(SMALL_GEMM_PARAMS(double)) { dispatch<double>(SMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_sgemm_sm_01_10(SMALL_GEMM_PARAMS(float)) { dispatch<float>(SMALL_GEMM_ARGS); }
// clang-format on
