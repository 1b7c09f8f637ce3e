// Exported small-matrix complex GEMM kernels and their dispatchers, generated from one kernel
// template (complex_small_gemm_kernel.hpp) over the element type and the depth K.
#include "blas/kernel/qj/level3/small/complex_small_gemm.h"

#include <cstddef>
#include <utility>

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

template <class R>
using kernel_fn = void(CSMALL_GEMM_PARAMS(vek::complex_t<R>), int64_t, int64_t);

template <class R>
struct kernels;
template <>
struct kernels<float> {
  static constexpr kernel_fn<float>* by_depth[10] = {
      vek_blas_qj_cgemm_sm_01, vek_blas_qj_cgemm_sm_02, vek_blas_qj_cgemm_sm_03, vek_blas_qj_cgemm_sm_04,
      vek_blas_qj_cgemm_sm_05, vek_blas_qj_cgemm_sm_06, vek_blas_qj_cgemm_sm_07, vek_blas_qj_cgemm_sm_08,
      vek_blas_qj_cgemm_sm_09, vek_blas_qj_cgemm_sm_10};
};
template <>
struct kernels<double> {
  static constexpr kernel_fn<double>* by_depth[10] = {
      vek_blas_qj_zgemm_sm_01, vek_blas_qj_zgemm_sm_02, vek_blas_qj_zgemm_sm_03, vek_blas_qj_zgemm_sm_04,
      vek_blas_qj_zgemm_sm_05, vek_blas_qj_zgemm_sm_06, vek_blas_qj_zgemm_sm_07, vek_blas_qj_zgemm_sm_08,
      vek_blas_qj_zgemm_sm_09, vek_blas_qj_zgemm_sm_10};
};

// Calls by_depth[slot]. The table is read only with constant indices, so every call is a direct
// one and the table itself never needs to exist in memory (its addresses would need relocated data).
template <class R, std::size_t... Slot>
inline void call_slot(int64_t slot, CSMALL_GEMM_PARAMS(vek::complex_t<R>), std::index_sequence<Slot...>) {
  ((slot == static_cast<int64_t>(Slot) ? kernels<R>::by_depth[Slot](CSMALL_GEMM_ARGS, 1, 1) : void()), ...);
}

// Depths 1 to 10 run their own kernel. Any other depth runs the kernel for depth 2: for an empty
// depth its rule scales C by beta, and for a depth beyond the table it forms the general product
// over the given k. The kernel's return ends the dispatcher.
template <class R>
void dispatch(CSMALL_GEMM_PARAMS(vek::complex_t<R>)) {
  const int64_t depth = *k;
  const int64_t slot = depth >= 1 && depth <= 10 ? depth - 1 : 1;
  call_slot<R>(slot, CSMALL_GEMM_ARGS, std::make_index_sequence<10>());
}

}  // namespace

// clang-format off
VEK_API void vek_blas_qj_cgemm_sm_01_10(CSMALL_GEMM_PARAMS(vek_complex8)) { dispatch<float>(CSMALL_GEMM_ARGS); }
VEK_API void vek_blas_qj_zgemm_sm_01_10(CSMALL_GEMM_PARAMS(vek_complex16)) { dispatch<double>(CSMALL_GEMM_ARGS); }
// clang-format on
