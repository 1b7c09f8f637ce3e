// Descriptor operations of the single-precision GEMM engine: the shared descriptor code of
// gemm_desc_ops.hpp bound to the single table, 4-byte elements and the single block limits.
#include "blas/kernel/qj/level3/r9d/gemm_desc_ops.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "common/vek_types.hpp"

namespace gd = vek::gemm_desc;
using gd::kernel_set;

namespace {

constexpr int elem = sizeof(float);

// 1024 rows per block in the plain set; the vyr set takes 1024 with a cache of at most 3 MiB and
// 2000 otherwise; at most 5000 columns. With depth blocks of at most 256 one packed B block
// stays within 5,120,000 bytes.
constexpr gd::block_limits limits{1024, 1024, 2000, 5000};

}  // namespace

VEK_API void vek_blas_qj_sgemm_zero_desc(gemm_kernel_desc* d) { gd::zero(d); }
VEK_API int32_t vek_blas_qj_sgemm_get_kernel(int32_t i, gemm_kernel_desc* d) { return gd::get_kernel(vek_qj_s_all_gemm_ker, i, d); }
VEK_API void vek_blas_qj_sgemm_get_optimal_kernel(gemm_kernel_desc* d) { gd::get_optimal_kernel(vek_qj_s_all_gemm_ker, vek_qj_s_opt_gemm_ker, d); }
VEK_API void vek_blas_qj_sgemm_set_blks_size(vek_int mb, vek_int nb, vek_int kb, gemm_kernel_desc* d) { gd::set_blocks(mb, nb, kb, d); }
VEK_API int32_t vek_blas_qj_sgemm_api_support(void) { return gd::api_support(); }
VEK_API void vek_blas_qj_sgemm_num_kernels(int32_t* count) { gd::num_kernels(count); }

VEK_API void vek_blas_qj_sgemm_get_blks_size(const vek_int*, const vek_int* n, const vek_int* k, gemm_kernel_desc* d) { gd::choose_blocks<kernel_set::plain>(limits, n, k, d); }
VEK_API void vek_blas_qj_sgemm_get_blks_size_vyr(const vek_int*, const vek_int* n, const vek_int* k, gemm_kernel_desc* d) { gd::choose_blocks<kernel_set::vyr>(limits, n, k, d); }

VEK_API int32_t vek_blas_qj_sgemm_get_bufs_size(int32_t code, int32_t mode, const vek_int* m, const vek_int* n, const vek_int* k, gemm_kernel_desc* d) { return gd::size_buffers<elem>(code, mode, m, n, k, d); }
VEK_API int32_t vek_blas_qj_sgemm_get_bufs(int32_t code, void** handle, gemm_kernel_desc* d) { return gd::carve_buffers(code, handle, d); }
VEK_API void vek_blas_qj_sgemm_free_bufs(void* handle) { gd::release_buffers(handle); }

VEK_API int32_t vek_blas_qj_sgemm_get_kernel_version(const char*, const char*, const vek_int*, const vek_int* n, const vek_int* k, const float*, const float*, const vek_int*, const float*, const vek_int*, const float*, float*, const vek_int*, gemm_kernel_desc* d) {
  return gd::loop_strategy<elem>(n, k, d);
}
