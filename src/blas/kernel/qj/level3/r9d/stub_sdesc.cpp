// Placeholder definitions that keep the library loadable while the real routines are written.
// Delete a line when its routine is defined elsewhere; delete the file when it is empty.
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "common/vek_types.hpp"

// Descriptor, block-size and buffer entries of the single-precision product, all with fixed
// results. No argument is read or written, so a descriptor holds the same bytes after any of these
// calls, and those that return a value return 0.
VEK_API void vek_blas_qj_sgemm_zero_desc(gemm_kernel_desc* desc) {  }
VEK_API int32_t vek_blas_qj_sgemm_get_kernel(int32_t index, gemm_kernel_desc* desc) { return 0; }
VEK_API void vek_blas_qj_sgemm_get_optimal_kernel(gemm_kernel_desc* desc) {  }
VEK_API void vek_blas_qj_sgemm_set_blks_size(vek_int mb, vek_int nb, vek_int kb, gemm_kernel_desc* desc) {  }
VEK_API void vek_blas_qj_sgemm_get_blks_size(const vek_int* m, const vek_int* n, const vek_int* k, gemm_kernel_desc* desc) {  }
VEK_API void vek_blas_qj_sgemm_get_blks_size_vyr(const vek_int* m, const vek_int* n, const vek_int* k, gemm_kernel_desc* desc) {  }
VEK_API int32_t vek_blas_qj_sgemm_get_bufs_size(int32_t set_code, int32_t size_mode, const vek_int* m, const vek_int* n, const vek_int* k, gemm_kernel_desc* desc) { return 0; }
// *handle is not assigned, so a caller that reads it afterwards sees its own earlier value.
VEK_API int32_t vek_blas_qj_sgemm_get_bufs(int32_t set_code, void** handle, gemm_kernel_desc* desc) { return 0; }
VEK_API void vek_blas_qj_sgemm_free_bufs(void* handle) {  }
VEK_API int32_t vek_blas_qj_sgemm_get_kernel_version(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k, const float* alpha, const float* a, const vek_int* lda, const float* b, const vek_int* ldb, const float* beta, float* c, const vek_int* ldc, gemm_kernel_desc* desc) { return 0; }
VEK_API int32_t vek_blas_qj_sgemm_api_support(void) { return 0; }
// *count is left as it was; it has a defined value only if the caller set one.
VEK_API void vek_blas_qj_sgemm_num_kernels(int32_t* count) {  }
