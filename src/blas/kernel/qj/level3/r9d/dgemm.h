/* Exports of the double-precision GEMM engine. Counts and leading dimensions are 64-bit and
   passed by address; option characters are read by their first character. */
#ifndef VEK_DGEMM_H
#define VEK_DGEMM_H

#include "common/gemm_desc.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int64_t vek_int;

/* Entry and loop engine. */
void vek_blas_qj_xdgemm(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k,
                        const double* alpha, const double* a, const vek_int* lda, const double* b, const vek_int* ldb,
                        const double* beta, double* c, const vek_int* ldc);
int32_t vek_blas_qj_xdgemm_par(const char* transa, const char* transb, const vek_int* m, const vek_int* n,
                               const vek_int* k, const double* alpha, const double* a, const vek_int* lda,
                               const double* b, const vek_int* ldb, const double* beta, double* c, const vek_int* ldc,
                               int32_t strategy, gemm_kernel_desc* desc);

/* Kernel tables. */
extern const gemm_kernel_entry vek_qj_d_all_gemm_ker[2];
extern const int32_t vek_qj_d_opt_gemm_ker[2];

/* Descriptor operations. */
void vek_blas_qj_dgemm_zero_desc(gemm_kernel_desc* desc);
int32_t vek_blas_qj_dgemm_get_kernel(int32_t index, gemm_kernel_desc* desc);
void vek_blas_qj_dgemm_get_optimal_kernel(gemm_kernel_desc* desc);
void vek_blas_qj_dgemm_set_blks_size(vek_int mb, vek_int nb, vek_int kb, gemm_kernel_desc* desc);
void vek_blas_qj_dgemm_get_blks_size(const vek_int* m, const vek_int* n, const vek_int* k, gemm_kernel_desc* desc);
void vek_blas_qj_dgemm_get_blks_size_vyr(const vek_int* m, const vek_int* n, const vek_int* k, gemm_kernel_desc* desc);
int32_t vek_blas_qj_dgemm_get_bufs_size(int32_t set_code, int32_t size_mode, const vek_int* m, const vek_int* n,
                                        const vek_int* k, gemm_kernel_desc* desc);
int32_t vek_blas_qj_dgemm_get_bufs(int32_t set_code, void** handle, gemm_kernel_desc* desc);
void vek_blas_qj_dgemm_free_bufs(void* handle);
int32_t vek_blas_qj_dgemm_get_kernel_version(const char* transa, const char* transb, const vek_int* m, const vek_int* n,
                                             const vek_int* k, const double* alpha, const double* a, const vek_int* lda,
                                             const double* b, const vek_int* ldb, const double* beta, double* c,
                                             const vek_int* ldc, gemm_kernel_desc* desc);
int32_t vek_blas_qj_dgemm_api_support(void);
void vek_blas_qj_dgemm_num_kernels(int32_t* count);

/* Entry points of other editions that return at once. */
void vek_blas_qj_dgemm_blk_info_0_zuf(void);
void vek_blas_qj_dgemm_blk_info_1_zuf(void);
void vek_blas_qj_xdgemm0_1_zuf(void);
void vek_blas_qj_xdgemm1_1_zuf(void);
void vek_blas_qj_xdgemm0_zuf(void);
void vek_blas_qj_dgemm_mscale_zuf(void);
void vek_blas_qj_xsgemm0_zuf(void);
void vek_blas_qj_dgemm_getbufs(void);
void vek_blas_qj_dgemm_freebufs(void);
void vek_blas_qj_xdgemm_oxm(void);
void vek_blas_qj_xdgemm_hi_thr_oxm(void);
void vek_blas_qj_dgemm_blk_info_oxm(void);
void vek_blas_qj_dgemm_blk_info_hi_thr_oxm(void);

/* Scaling of C and the plain GEMM. */
void vek_blas_qj_dgemm_mscale(const vek_int* m, const vek_int* n, const double* beta, double* c, const vek_int* ldc);
void vek_blas_qj_dgemm_pst(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k,
                           const double* alpha, const double* a, const vek_int* lda, const double* b,
                           const vek_int* ldb, const double* beta, double* c, const vek_int* ldc);

/* Panel packing: A packers (rows, depth, a, lda, dst, panel_len, alpha), B packers (depth, cols, b,
   ldb, dst, panel_len, unused). */
#define VEK_DGEMM_COPY_A(name)                                                                            \
  void name(const vek_int* m, const vek_int* k, const double* a, const vek_int* lda, double* dst, \
            const vek_int* panel_len, const double* alpha)
#define VEK_DGEMM_COPY_B(name)                                                                            \
  void name(const vek_int* k, const vek_int* n, const double* b, const vek_int* ldb, double* dst, \
            const vek_int* panel_len, const double* unused)
VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyan);
VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyan_vyr);
VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyat);
VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyat_vyr);
VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyan_ker0);
VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyan_vyr_ker0);
VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybn);
VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybn_0);
VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybn_1);
VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybn_vyr);
VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybt);
VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybt_0);
VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybt_1);
VEK_DGEMM_COPY_B(vek_blas_qj_dgemm_copybt_vyr);

/* Packing entries for external callers. */
#define VEK_DGEMM_COPY_EXT(name)                                                                               \
  int32_t name(int32_t op, const char* trans, const void* r0, const void* r1, const void* r2, const vek_int* count1, \
               const vek_int* count2, const double* src, const vek_int* ld, double* const* dst, const vek_int* ldp, \
               const double* alpha)
VEK_DGEMM_COPY_EXT(vek_blas_qj_dgemm_copya_ext);
VEK_DGEMM_COPY_EXT(vek_blas_qj_dgemm_copyb_ext);
VEK_DGEMM_COPY_EXT(vek_blas_qj_dgemm_copya_ext_vyr);
VEK_DGEMM_COPY_EXT(vek_blas_qj_dgemm_copyb_ext_vyr);

/* Micro-kernel drivers (fifteen arguments), remainder kernels (thirteen and the B layout) and the
   register kernels (fourteen). */
#define VEK_DGEMM_DRIVER(name)                                                                                   \
  void name(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k,       \
            const double* alpha, const double* a, const vek_int* lda, const double* b, const vek_int* ldb,     \
            const double* beta, double* c, const vek_int* ldc, void* work, int32_t b_layout)
#define VEK_DGEMM_REMAINDER(name)                                                                                \
  void name(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k,       \
            const double* alpha, const double* a, const vek_int* lda, const double* b, const vek_int* ldb,     \
            const double* beta, double* c, const vek_int* ldc, int32_t b_layout)
#define VEK_DGEMM_REGISTER(name)                                                                                 \
  void name(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k,       \
            const double* alpha, const double* a, const vek_int* lda, const double* b, const vek_int* ldb,     \
            const double* beta, double* c, const vek_int* ldc, double* work)
VEK_DGEMM_DRIVER(vek_blas_qj_dgemm_ker0);
VEK_DGEMM_DRIVER(vek_blas_qj_dgemm_ker0_vyr);
VEK_DGEMM_REMAINDER(vek_blas_qj_dgemm_ker0_pst);
VEK_DGEMM_REMAINDER(vek_blas_qj_dgemm_vyr_ker0_pst);
VEK_DGEMM_REGISTER(vek_blas_qj_dgemm_ker0_0);
VEK_DGEMM_REGISTER(vek_blas_qj_dgemm_ker0_0_b0);
VEK_DGEMM_REGISTER(vek_blas_qj_dgemm_ker0_1);
VEK_DGEMM_REGISTER(vek_blas_qj_dgemm_ker0_1_b0);
VEK_DGEMM_REGISTER(vek_blas_qj_dgemm_vyr_ker0_0_0);
VEK_DGEMM_REGISTER(vek_blas_qj_dgemm_vyr_ker0_0_0_b0);
VEK_DGEMM_REGISTER(vek_blas_qj_dgemm_vyr_ker0_0_1);
VEK_DGEMM_REGISTER(vek_blas_qj_dgemm_vyr_ker0_0_1_b0);
VEK_DGEMM_REGISTER(vek_blas_qj_dgemm_vyr_ker0_1_0);
VEK_DGEMM_REGISTER(vek_blas_qj_dgemm_vyr_ker0_1_0_b0);
VEK_DGEMM_REGISTER(vek_blas_qj_dgemm_vyr_ker0_1_1);
VEK_DGEMM_REGISTER(vek_blas_qj_dgemm_vyr_ker0_1_1_b0);

#ifdef __cplusplus
}
#endif

#endif
