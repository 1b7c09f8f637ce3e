/* Exports of the single-precision GEMM engine. Counts and leading dimensions are 64-bit and
   passed by address; option characters are read by their first character. */
#ifndef VEK_SGEMM_H
#define VEK_SGEMM_H

#include "common/gemm_desc.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int64_t vek_int;

/* Entry and loop engine. */
void vek_blas_qj_xsgemm(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k,
                        const float* alpha, const float* a, const vek_int* lda, const float* b, const vek_int* ldb,
                        const float* beta, float* c, const vek_int* ldc);
int32_t vek_blas_qj_xsgemm_par(const char* transa, const char* transb, const vek_int* m, const vek_int* n,
                               const vek_int* k, const float* alpha, const float* a, const vek_int* lda,
                               const float* b, const vek_int* ldb, const float* beta, float* c, const vek_int* ldc,
                               int32_t strategy, gemm_kernel_desc* desc);

/* Kernel tables. */
extern const gemm_kernel_entry vek_qj_s_all_gemm_ker[2];
extern const int32_t vek_qj_s_opt_gemm_ker[2];

/* Descriptor operations. */
void vek_blas_qj_sgemm_zero_desc(gemm_kernel_desc* desc);
int32_t vek_blas_qj_sgemm_get_kernel(int32_t index, gemm_kernel_desc* desc);
void vek_blas_qj_sgemm_get_optimal_kernel(gemm_kernel_desc* desc);
void vek_blas_qj_sgemm_set_blks_size(vek_int mb, vek_int nb, vek_int kb, gemm_kernel_desc* desc);
void vek_blas_qj_sgemm_get_blks_size(const vek_int* m, const vek_int* n, const vek_int* k, gemm_kernel_desc* desc);
void vek_blas_qj_sgemm_get_blks_size_vyr(const vek_int* m, const vek_int* n, const vek_int* k, gemm_kernel_desc* desc);
int32_t vek_blas_qj_sgemm_get_bufs_size(int32_t set_code, int32_t size_mode, const vek_int* m, const vek_int* n,
                                        const vek_int* k, gemm_kernel_desc* desc);
int32_t vek_blas_qj_sgemm_get_bufs(int32_t set_code, void** handle, gemm_kernel_desc* desc);
void vek_blas_qj_sgemm_free_bufs(void* handle);
int32_t vek_blas_qj_sgemm_get_kernel_version(const char* transa, const char* transb, const vek_int* m, const vek_int* n,
                                             const vek_int* k, const float* alpha, const float* a, const vek_int* lda,
                                             const float* b, const vek_int* ldb, const float* beta, float* c,
                                             const vek_int* ldc, gemm_kernel_desc* desc);
int32_t vek_blas_qj_sgemm_api_support(void);
void vek_blas_qj_sgemm_num_kernels(int32_t* count);

/* Scaling of C and the plain GEMM. */
void vek_blas_qj_sgemm_mscale(const vek_int* m, const vek_int* n, const float* beta, float* c, const vek_int* ldc);
void vek_blas_qj_sgemm_pst(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k,
                           const float* alpha, const float* a, const vek_int* lda, const float* b,
                           const vek_int* ldb, const float* beta, float* c, const vek_int* ldc);

/* Panel packing: A packers (rows, depth, a, lda, dst, panel_len, alpha), B packers (depth, cols, b,
   ldb, dst, panel_len, unused). */
#define VEK_SGEMM_COPY_A(name)                                                                            \
  void name(const vek_int* m, const vek_int* k, const float* a, const vek_int* lda, float* dst, \
            const vek_int* panel_len, const float* alpha)
#define VEK_SGEMM_COPY_B(name)                                                                            \
  void name(const vek_int* k, const vek_int* n, const float* b, const vek_int* ldb, float* dst, \
            const vek_int* panel_len, const float* unused)
VEK_SGEMM_COPY_A(vek_blas_qj_sgemm_copyan);
VEK_SGEMM_COPY_A(vek_blas_qj_sgemm_copyan_vyr);
VEK_SGEMM_COPY_A(vek_blas_qj_sgemm_copyat);
VEK_SGEMM_COPY_A(vek_blas_qj_sgemm_copyat_vyr);
VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybn);
VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybn_0);
VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybn_1);
VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybn_vyr);
VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybt);
VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybt_0);
VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybt_1);
VEK_SGEMM_COPY_B(vek_blas_qj_sgemm_copybt_vyr);

/* Packing entries for external callers. */
#define VEK_SGEMM_COPY_EXT(name)                                                                               \
  int32_t name(int32_t op, const char* trans, const void* r0, const void* r1, const void* r2, const vek_int* count1, \
               const vek_int* count2, const float* src, const vek_int* ld, float* const* dst, const vek_int* ldp, \
               const float* alpha)
VEK_SGEMM_COPY_EXT(vek_blas_qj_sgemm_copya_ext);
VEK_SGEMM_COPY_EXT(vek_blas_qj_sgemm_copyb_ext);
VEK_SGEMM_COPY_EXT(vek_blas_qj_sgemm_copya_ext_vyr);
VEK_SGEMM_COPY_EXT(vek_blas_qj_sgemm_copyb_ext_vyr);

/* Micro-kernel drivers (fifteen arguments), remainder kernels (thirteen and the B layout) and the
   register kernels (fourteen). */
#define VEK_SGEMM_DRIVER(name)                                                                                   \
  void name(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k,       \
            const float* alpha, const float* a, const vek_int* lda, const float* b, const vek_int* ldb,     \
            const float* beta, float* c, const vek_int* ldc, void* work, int32_t b_layout)
#define VEK_SGEMM_REMAINDER(name)                                                                                \
  void name(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k,       \
            const float* alpha, const float* a, const vek_int* lda, const float* b, const vek_int* ldb,     \
            const float* beta, float* c, const vek_int* ldc, int32_t b_layout)
#define VEK_SGEMM_REGISTER(name)                                                                                 \
  void name(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k,       \
            const float* alpha, const float* a, const vek_int* lda, const float* b, const vek_int* ldb,     \
            const float* beta, float* c, const vek_int* ldc, float* work)
VEK_SGEMM_DRIVER(vek_blas_qj_sgemm_ker0);
VEK_SGEMM_DRIVER(vek_blas_qj_sgemm_ker0_vyr);
VEK_SGEMM_REMAINDER(vek_blas_qj_sgemm_ker0_pst);
VEK_SGEMM_REMAINDER(vek_blas_qj_sgemm_vyr_ker0_pst);
VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_ker0_0);
VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_ker0_0_b0);
VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_ker0_1);
VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_ker0_1_b0);
VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_0_0);
VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_0_0_b0);
VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_0_1);
VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_0_1_b0);
VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_1_0);
VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_1_0_b0);
VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_1_1);
VEK_SGEMM_REGISTER(vek_blas_qj_sgemm_vyr_ker0_1_1_b0);

#ifdef __cplusplus
}
#endif

#endif
