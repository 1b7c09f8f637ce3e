// Descriptor operations of the double-precision GEMM engine: the shared descriptor code of
// gemm_desc_ops.hpp bound to the double table, 8-byte elements and the double block limits.
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/gemm_desc_ops.hpp"
#include "common/vek_types.hpp"

namespace gd = vek::gemm_desc;
using gd::kernel_set;

namespace {

constexpr int elem = sizeof(double);

// 512 rows per block in the plain set; the vyr set takes 448 with a cache of at most 3 MiB and
// 1000 otherwise; at most 10000 columns.
constexpr gd::block_limits limits{512, 448, 1000, 10000};

}  // namespace

VEK_API void vek_blas_qj_dgemm_zero_desc(gemm_kernel_desc* d) { gd::zero(d); }
VEK_API int32_t vek_blas_qj_dgemm_get_kernel(int32_t i, gemm_kernel_desc* d) { return gd::get_kernel(vek_qj_d_all_gemm_ker, i, d); }
VEK_API void vek_blas_qj_dgemm_get_optimal_kernel(gemm_kernel_desc* d) { gd::get_optimal_kernel(vek_qj_d_all_gemm_ker, vek_qj_d_opt_gemm_ker, d); }
VEK_API void vek_blas_qj_dgemm_set_blks_size(vek_int mb, vek_int nb, vek_int kb, gemm_kernel_desc* d) { gd::set_blocks(mb, nb, kb, d); }
VEK_API int32_t vek_blas_qj_dgemm_api_support(void) { return gd::api_support(); }
VEK_API void vek_blas_qj_dgemm_num_kernels(int32_t* count) { gd::num_kernels(count); }

VEK_API void vek_blas_qj_dgemm_get_blks_size(const vek_int*, const vek_int* n, const vek_int* k, gemm_kernel_desc* d) { gd::choose_blocks<kernel_set::plain>(limits, n, k, d); }
VEK_API void vek_blas_qj_dgemm_get_blks_size_vyr(const vek_int*, const vek_int* n, const vek_int* k, gemm_kernel_desc* d) { gd::choose_blocks<kernel_set::vyr>(limits, n, k, d); }

VEK_API int32_t vek_blas_qj_dgemm_get_bufs_size(int32_t code, int32_t mode, const vek_int* m, const vek_int* n, const vek_int* k, gemm_kernel_desc* d) { return gd::size_buffers<elem>(code, mode, m, n, k, d); }
VEK_API int32_t vek_blas_qj_dgemm_get_bufs(int32_t code, void** handle, gemm_kernel_desc* d) { return gd::carve_buffers(code, handle, d); }
VEK_API void vek_blas_qj_dgemm_free_bufs(void* handle) { gd::release_buffers(handle); }

VEK_API int32_t vek_blas_qj_dgemm_get_kernel_version(const char*, const char*, const vek_int*, const vek_int* n, const vek_int* k, const double*, const double*, const vek_int*, const double*, const vek_int*, const double*, double*, const vek_int*, gemm_kernel_desc* d) {
  return gd::loop_strategy<elem>(n, k, d);
}
