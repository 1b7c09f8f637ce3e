/* Exports of the complex GEMM engines, single complex (cgemm, vek_complex8) and double complex
   (zgemm, vek_complex16). Counts and leading dimensions are 64-bit and passed by address; option
   characters are read by their first character. Both sets are declared from one list. */
#ifndef VEK_COMPLEX_GEMM_H
#define VEK_COMPLEX_GEMM_H

#include "common/gemm_desc.h"
#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The thirteen GEMM arguments, all by address. */
#define VEK_CGEMM_ARGS(T)                                                                                       \
  const char *transa, const char *transb, const int64_t *m, const int64_t *n, const int64_t *k, const T *alpha, \
      const T *a, const int64_t *lda, const T *b, const int64_t *ldb, const T *beta, T *c, const int64_t *ldc

/* Expands to the prototypes of one element type. p is pasted into the routine names and x into the
   two table names; the x in vek_blas_qj_x##p##gemm is part of a longer token, so it is literal
   text and not the parameter: p = c gives vek_blas_qj_xcgemm. complex_desc_tables.c casts the
   packers, drivers and extended packers to the table's function types, so changing one of those
   signatures here still compiles there and only breaks the call through the table. The block-size
   and buffer routines are assigned without a cast and stay checked. Notes inside the body must be
   block comments, because a line comment would swallow the continued lines. */
#define VEK_COMPLEX_GEMM_DECLS(p, x, T)                                                                            \
  /* Entry, loop engine, plain GEMM and scaling. */                                                                \
  void vek_blas_qj_x##p##gemm(VEK_CGEMM_ARGS(T));                                                                  \
  int32_t vek_blas_qj_x##p##gemm_par(VEK_CGEMM_ARGS(T), int32_t strategy, gemm_kernel_desc *desc);                 \
  void vek_blas_qj_##p##gemm_pst(VEK_CGEMM_ARGS(T));                                                               \
  void vek_blas_qj_##p##gemm_mscale(const int64_t *m, const int64_t *n, const T *beta, T *c, const int64_t *ldc);  \
                                                                                                                   \
  /* Kernel tables. */                                                                                             \
  extern const gemm_kernel_entry vek_qj_##x##_all_gemm_ker[2];                                                     \
  extern const int32_t vek_qj_##x##_opt_gemm_ker[2];                                                               \
                                                                                                                   \
  /* Descriptor operations. */                                                                                     \
  void vek_blas_qj_##p##gemm_zero_desc(gemm_kernel_desc *desc);                                                    \
  void vek_blas_qj_##p##gemm_get_optimal_kernel(gemm_kernel_desc *desc);                                           \
  int32_t vek_blas_qj_##p##gemm_get_kernel(int32_t index, gemm_kernel_desc *desc);                                 \
  void vek_blas_qj_##p##gemm_num_kernels(int32_t *count);                                                          \
  int32_t vek_blas_qj_##p##gemm_api_support(void);                                                                 \
  void vek_blas_qj_##p##gemm_set_blks_size(int64_t mb, int64_t nb, int64_t kb, gemm_kernel_desc *desc);            \
  int32_t vek_blas_qj_##p##gemm_get_kernel_version(VEK_CGEMM_ARGS(T), gemm_kernel_desc *desc);                     \
  void vek_blas_qj_##p##gemm_get_blks_size(const int64_t *m, const int64_t *n, const int64_t *k,                   \
                                           gemm_kernel_desc *desc);                                                \
  void vek_blas_qj_##p##gemm_get_blks_size_vyr(const int64_t *m, const int64_t *n, const int64_t *k,               \
                                               gemm_kernel_desc *desc);                                            \
  int32_t vek_blas_qj_##p##gemm_get_bufs_size(int32_t set_code, int32_t size_mode, const int64_t *m,               \
                                              const int64_t *n, const int64_t *k, gemm_kernel_desc *desc);         \
  int32_t vek_blas_qj_##p##gemm_get_bufs(int32_t set_code, void **handle, gemm_kernel_desc *desc);                 \
  void vek_blas_qj_##p##gemm_free_bufs(void *handle);                                                              \
  /* The extended packers do no packing in the complex sets: they read only the op code and answer whether it    \
     is known; the rest of the external-packing argument list is accepted and left unread. */                     \
  int32_t vek_blas_qj_##p##gemm_copya_ext(int32_t op, const char *trans, const void *r0, const void *r1,           \
                                          const void *r2, const int64_t *count1, const int64_t *count2,            \
                                          const void *src, const int64_t *ld, void *const *dst, const int64_t *ldp, \
                                          const void *alpha);                                                      \
  int32_t vek_blas_qj_##p##gemm_copyb_ext(int32_t op, const char *trans, const void *r0, const void *r1,           \
                                          const void *r2, const int64_t *count1, const int64_t *count2,            \
                                          const void *src, const int64_t *ld, void *const *dst, const int64_t *ldp, \
                                          const void *alpha);                                                      \
                                                                                                                   \
  /* Panel packing: A packers (rows, depth, a, lda, dst, panel_len, alpha), B packers (depth, cols, b, ldb, dst,  \
     panel_len, unused). */                                                                                        \
  VEK_CGEMM_COPY_A(p, T, copyan);                                                                                  \
  VEK_CGEMM_COPY_A(p, T, copyat);                                                                                  \
  VEK_CGEMM_COPY_A(p, T, copyac);                                                                                  \
  VEK_CGEMM_COPY_A(p, T, copyan_vyr);                                                                              \
  VEK_CGEMM_COPY_A(p, T, copyat_vyr);                                                                              \
  VEK_CGEMM_COPY_A(p, T, copyac_vyr);                                                                              \
  VEK_CGEMM_COPY_B(p, T, copybn);                                                                                  \
  VEK_CGEMM_COPY_B(p, T, copybt);                                                                                  \
  VEK_CGEMM_COPY_B(p, T, copybc);                                                                                  \
  VEK_CGEMM_COPY_B(p, T, copybn_vyr);                                                                              \
  VEK_CGEMM_COPY_B(p, T, copybt_vyr);                                                                              \
  VEK_CGEMM_COPY_B(p, T, copybc_vyr);                                                                              \
                                                                                                                   \
  /* Micro-kernel drivers (fifteen arguments), remainder kernels (thirteen and the B layout), register kernels    \
     (fourteen). */                                                                                                \
  void vek_blas_qj_##p##gemm_ker0(VEK_CGEMM_ARGS(T), void *scratch, int32_t b_layout);                             \
  void vek_blas_qj_##p##gemm_ker0_vyr(VEK_CGEMM_ARGS(T), void *scratch, int32_t b_layout);                         \
  void vek_blas_qj_##p##gemm_ker0_pst(VEK_CGEMM_ARGS(T), int32_t b_layout);                                        \
  void vek_blas_qj_##p##gemm_vyr_ker0_pst(VEK_CGEMM_ARGS(T), int32_t b_layout);                                    \
  void vek_blas_qj_##p##gemm_ker0_full(VEK_CGEMM_ARGS(T), void *scratch);                                          \
  void vek_blas_qj_##p##gemm_ker0_general(VEK_CGEMM_ARGS(T), void *scratch);                                       \
  void vek_blas_qj_##p##gemm_vyr_ker0_0_0(VEK_CGEMM_ARGS(T), void *scratch);                                       \
  void vek_blas_qj_##p##gemm_vyr_ker0_0_1(VEK_CGEMM_ARGS(T), void *scratch);

#define VEK_CGEMM_COPY_A(p, T, name)                                                                      \
  void vek_blas_qj_##p##gemm_##name(const int64_t *m, const int64_t *k, const T *a, const int64_t *lda, \
                                    T *dst, const int64_t *panel_len, const T *alpha)
/* Depth comes first here and the column count second, while the A packers take rows first and
   depth second; all four are const int64_t pointers, so swapped arguments compile without
   complaint. The trailing pointer stands where the A packers take alpha, which gives both kinds
   the same seven-pointer shape, and the table casts both to gemm_copy_fn. The macro leaves out the
   final semicolon, which each use in the list above supplies: (c, vek_complex8, copybt_vyr)
   declares vek_blas_qj_cgemm_copybt_vyr. */
#define VEK_CGEMM_COPY_B(p, T, name)                                                                      \
  void vek_blas_qj_##p##gemm_##name(const int64_t *k, const int64_t *n, const T *b, const int64_t *ldb, \
                                    T *dst, const int64_t *panel_len, const T *unused)

/* The list is expanded only here, after both packer macros are defined: the preprocessor looks up
   the macros named in a body when that body is used, so moving these two lines above them would
   leave VEK_CGEMM_COPY_A and VEK_CGEMM_COPY_B unexpanded. No semicolon follows because the list
   ends with its own. The prefix must differ between the expansions, since names with C linkage
   cannot be overloaded on the element type. The surrounding extern "C" gives the C++ sources that
   define the routines the same symbol names that the C source with the tables refers to. */
VEK_COMPLEX_GEMM_DECLS(c, c, vek_complex8)
VEK_COMPLEX_GEMM_DECLS(z, z, vek_complex16)

#ifdef __cplusplus
}
#endif

#endif
