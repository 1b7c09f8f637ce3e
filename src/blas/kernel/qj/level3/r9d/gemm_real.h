/* The exports of the real GEMM engines, declared once for both types: VEK_REAL_GEMM_DECLS(p, T)
   declares the names of type T with prefix letter p (d: double, s: float). Counts and leading
   dimensions are 64-bit and passed by address; option characters are read by their first
   character. dgemm.h and sgemm.h instantiate it. */
#ifndef VEK_GEMM_REAL_H
#define VEK_GEMM_REAL_H

#include "common/gemm_desc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Builds the C prototypes of the real GEMM routines from macros, so that both element types share
   one set of signatures. The form macros each expand to a single prototype without its semicolon,
   and the declaration macro at the end strings them together with the prefix letter pasted into
   each name. Apart from this index type, nothing is declared until that last macro is expanded.
   The linkage block here closes before the macros, so the prototypes take their linkage from the
   place of expansion. At run time the packers fill the panels, and a driver passes whole row
   panels to a register kernel and leftover rows to a remainder kernel. */
typedef int64_t vek_int;

#ifdef __cplusplus
}
#endif

/* The calling forms of the real routines of element type T. Panel packing: A packers (rows,
   depth, a, lda, dst, panel_len, alpha), B packers (depth, cols, b, ldb, dst, panel_len, unused). */
#define VEK_REAL_COPY_A(T, name)                                                                \
  void name(const vek_int* m, const vek_int* k, const T* a, const vek_int* lda, T* dst,         \
            const vek_int* panel_len, const T* alpha)
/* Depth comes before columns here, while the A form puts its row count first. Both forms have the
   same parameter types, so one function pointer type fits both and the compiler cannot catch
   swapped counts or an A packer used in place of a B packer. The packers read both counts first
   and return with dst untouched when either is zero or negative. The destination must allow for
   the set's last panel width: with n = 7 the plain set writes lanes of 4 and 3, the vyr set 4 and
   4 with one lane of zeros. */
#define VEK_REAL_COPY_B(T, name)                                                                \
  void name(const vek_int* k, const vek_int* n, const T* b, const vek_int* ldb, T* dst,         \
            const vek_int* panel_len, const T* unused)
/* Packing entries for external callers. */
#define VEK_REAL_COPY_EXT(T, name)                                                                                    \
  int32_t name(int32_t op, const char* trans, const void* r0, const void* r1, const void* r2, const vek_int* count1, \
               const vek_int* count2, const T* src, const vek_int* ld, T* const* dst, const vek_int* ldp,            \
               const T* alpha)
/* Micro-kernel drivers (fifteen arguments), remainder kernels (thirteen and the B layout) and the
   register kernels (fourteen). */
#define VEK_REAL_DRIVER(T, name)                                                                               \
  void name(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k,     \
            const T* alpha, const T* a, const vek_int* lda, const T* b, const vek_int* ldb, const T* beta,    \
            T* c, const vek_int* ldc, void* work, int32_t b_layout)
/* Takes the driver's arguments without the work buffer. The layout stays a run-time argument
   because one remainder kernel per set serves both forms of B, and beta is likewise passed on as a
   value instead of being fixed by the choice of kernel. The definitions do not forward transa,
   alpha or lda, so changing these has no effect on the result. The row count is what the register
   kernel left over: with m = 14 the double driver gives 12 rows to the register kernel and 2 to
   this one, the float driver 8 and 6. */
#define VEK_REAL_REMAINDER(T, name)                                                                            \
  void name(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k,     \
            const T* alpha, const T* a, const vek_int* lda, const T* b, const vek_int* ldb, const T* beta,    \
            T* c, const vek_int* ldc, int32_t b_layout)
/* There is no layout argument: the form of B, the zero test of beta and the access to C are fixed
   in each instance, and neither alpha nor beta is forwarded by the definitions. The caller must
   therefore pick the right name, since a _b0 kernel stores C without reading it and would lose the
   old values if beta were not zero. For example, the vyr driver with the caller's B, an aligned C
   and beta = -0.0 reads vyr[0][1][1], which is vyr_ker0_1_0_b0. All twelve need this identical
   signature, because the driver's table has one element type taken from ker0_0. */
#define VEK_REAL_REGISTER(T, name)                                                                             \
  void name(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k,     \
            const T* alpha, const T* a, const vek_int* lda, const T* b, const vek_int* ldb, const T* beta,    \
            T* c, const vek_int* ldc, T* work)
/* The thirteen GEMM arguments. */
#define VEK_REAL_GEMM13(T)                                                                                       \
  const char *transa, const char *transb, const vek_int *m, const vek_int *n, const vek_int *k, const T *alpha, \
      const T *a, const vek_int *lda, const T *b, const vek_int *ldb, const T *beta, T *c, const vek_int *ldc

/* With p = d and T = double, the copybn line becomes vek_blas_qj_dgemm_copybn taking const double*
   b. The last line carries its own semicolon, so an expansion needs none. Notes inside the body
   must stay block comments, as a line comment would swallow every continued line after it. The
   tables are const, which in C++ means internal linkage unless an extern declaration is seen
   first, so the defining file has to see this one, with the same bound of 2. Note that
   set_blks_size takes its three sizes by value, while the get_blks_size pair takes addresses. */
#define VEK_REAL_GEMM_DECLS(p, T)                                                                                \
  /* Entry and loop engine. */                                                                                   \
  void vek_blas_qj_x##p##gemm(VEK_REAL_GEMM13(T));                                                               \
  int32_t vek_blas_qj_x##p##gemm_par(VEK_REAL_GEMM13(T), int32_t strategy, gemm_kernel_desc* desc);             \
  /* Kernel tables. */                                                                                           \
  extern const gemm_kernel_entry vek_qj_##p##_all_gemm_ker[2];                                                   \
  extern const int32_t vek_qj_##p##_opt_gemm_ker[2];                                                             \
  /* Descriptor operations. */                                                                                   \
  void vek_blas_qj_##p##gemm_zero_desc(gemm_kernel_desc* desc);                                                  \
  int32_t vek_blas_qj_##p##gemm_get_kernel(int32_t index, gemm_kernel_desc* desc);                               \
  void vek_blas_qj_##p##gemm_get_optimal_kernel(gemm_kernel_desc* desc);                                         \
  void vek_blas_qj_##p##gemm_set_blks_size(vek_int mb, vek_int nb, vek_int kb, gemm_kernel_desc* desc);          \
  void vek_blas_qj_##p##gemm_get_blks_size(const vek_int* m, const vek_int* n, const vek_int* k,                 \
                                           gemm_kernel_desc* desc);                                              \
  void vek_blas_qj_##p##gemm_get_blks_size_vyr(const vek_int* m, const vek_int* n, const vek_int* k,             \
                                               gemm_kernel_desc* desc);                                          \
  int32_t vek_blas_qj_##p##gemm_get_bufs_size(int32_t set_code, int32_t size_mode, const vek_int* m,             \
                                              const vek_int* n, const vek_int* k, gemm_kernel_desc* desc);      \
  int32_t vek_blas_qj_##p##gemm_get_bufs(int32_t set_code, void** handle, gemm_kernel_desc* desc);               \
  void vek_blas_qj_##p##gemm_free_bufs(void* handle);                                                            \
  int32_t vek_blas_qj_##p##gemm_get_kernel_version(VEK_REAL_GEMM13(T), gemm_kernel_desc* desc);                  \
  int32_t vek_blas_qj_##p##gemm_api_support(void);                                                               \
  void vek_blas_qj_##p##gemm_num_kernels(int32_t* count);                                                        \
  /* Scaling of C and the plain GEMM. */                                                                         \
  void vek_blas_qj_##p##gemm_mscale(const vek_int* m, const vek_int* n, const T* beta, T* c, const vek_int* ldc); \
  void vek_blas_qj_##p##gemm_pst(VEK_REAL_GEMM13(T));                                                            \
  /* Panel packing. */                                                                                           \
  VEK_REAL_COPY_A(T, vek_blas_qj_##p##gemm_copyan);                                                              \
  VEK_REAL_COPY_A(T, vek_blas_qj_##p##gemm_copyan_vyr);                                                          \
  VEK_REAL_COPY_A(T, vek_blas_qj_##p##gemm_copyat);                                                              \
  VEK_REAL_COPY_A(T, vek_blas_qj_##p##gemm_copyat_vyr);                                                          \
  VEK_REAL_COPY_B(T, vek_blas_qj_##p##gemm_copybn);                                                              \
  VEK_REAL_COPY_B(T, vek_blas_qj_##p##gemm_copybn_0);                                                            \
  VEK_REAL_COPY_B(T, vek_blas_qj_##p##gemm_copybn_1);                                                            \
  VEK_REAL_COPY_B(T, vek_blas_qj_##p##gemm_copybn_vyr);                                                          \
  VEK_REAL_COPY_B(T, vek_blas_qj_##p##gemm_copybt);                                                              \
  VEK_REAL_COPY_B(T, vek_blas_qj_##p##gemm_copybt_0);                                                            \
  VEK_REAL_COPY_B(T, vek_blas_qj_##p##gemm_copybt_1);                                                            \
  VEK_REAL_COPY_B(T, vek_blas_qj_##p##gemm_copybt_vyr);                                                          \
  VEK_REAL_COPY_EXT(T, vek_blas_qj_##p##gemm_copya_ext);                                                         \
  VEK_REAL_COPY_EXT(T, vek_blas_qj_##p##gemm_copyb_ext);                                                         \
  VEK_REAL_COPY_EXT(T, vek_blas_qj_##p##gemm_copya_ext_vyr);                                                     \
  VEK_REAL_COPY_EXT(T, vek_blas_qj_##p##gemm_copyb_ext_vyr);                                                     \
  /* Micro-kernel drivers, remainder kernels and register kernels. */                                           \
  VEK_REAL_DRIVER(T, vek_blas_qj_##p##gemm_ker0);                                                                \
  VEK_REAL_DRIVER(T, vek_blas_qj_##p##gemm_ker0_vyr);                                                            \
  VEK_REAL_REMAINDER(T, vek_blas_qj_##p##gemm_ker0_pst);                                                         \
  VEK_REAL_REMAINDER(T, vek_blas_qj_##p##gemm_vyr_ker0_pst);                                                     \
  VEK_REAL_REGISTER(T, vek_blas_qj_##p##gemm_ker0_0);                                                            \
  VEK_REAL_REGISTER(T, vek_blas_qj_##p##gemm_ker0_0_b0);                                                         \
  VEK_REAL_REGISTER(T, vek_blas_qj_##p##gemm_ker0_1);                                                            \
  VEK_REAL_REGISTER(T, vek_blas_qj_##p##gemm_ker0_1_b0);                                                         \
  VEK_REAL_REGISTER(T, vek_blas_qj_##p##gemm_vyr_ker0_0_0);                                                      \
  VEK_REAL_REGISTER(T, vek_blas_qj_##p##gemm_vyr_ker0_0_0_b0);                                                   \
  VEK_REAL_REGISTER(T, vek_blas_qj_##p##gemm_vyr_ker0_0_1);                                                      \
  VEK_REAL_REGISTER(T, vek_blas_qj_##p##gemm_vyr_ker0_0_1_b0);                                                   \
  VEK_REAL_REGISTER(T, vek_blas_qj_##p##gemm_vyr_ker0_1_0);                                                      \
  VEK_REAL_REGISTER(T, vek_blas_qj_##p##gemm_vyr_ker0_1_0_b0);                                                   \
  VEK_REAL_REGISTER(T, vek_blas_qj_##p##gemm_vyr_ker0_1_1);                                                      \
  VEK_REAL_REGISTER(T, vek_blas_qj_##p##gemm_vyr_ker0_1_1_b0);

#endif
