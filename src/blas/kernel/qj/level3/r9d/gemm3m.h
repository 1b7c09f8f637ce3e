/* Exports of the three-multiplication complex GEMM and of the real-by-complex GEMM, both
   precisions: the entries, the plane-triple packers, the real-by-complex copy, merge and buffer
   routines, the plain real-by-complex product and the complex scaling. Counts are 64-bit. */
#ifndef VEK_GEMM3M_H
#define VEK_GEMM3M_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The thirteen GEMM arguments by address; A of type TA, B and C of type TC. */
#define VEK_GEMM3M_ARGS(TA, TC)                                                                                  \
  const char *transa, const char *transb, const int64_t *m, const int64_t *n, const int64_t *k, const TC *alpha, \
      const TA *a, const int64_t *lda, const TC *b, const int64_t *ldb, const TC *beta, TC *c, const int64_t *ldc

/* Plane-triple packers: (rows, cols, x, ldx, r0, c0, real plane, imaginary plane, sum plane). */
#define VEK_GEMM3M_PACKER(R, C, name)                                                                           \
  void name(int64_t rows, int64_t cols, const C *x, int64_t ldx, int64_t r0, int64_t c0, R *re, R *im, R *sum)

/* Here p names the complex-by-complex family and q the real-by-complex one, where A has the real
   type R, hence the two argument lists. The packers take counts and offsets by value, while the
   entries take theirs by address. Each plane needs room for rows*cols elements, packed with
   leading dimension rows: a 3 by 2 block fills 6, with element (1, 1) at 1 + 3*1 = 4. A source
   element 2+3i gives 2, 3 and 5 through copyan, but 2, -3 and -1 through copyac, since the sum is
   taken after conjugation. With rows or cols at zero or below, nothing is written. */
#define VEK_GEMM3M_DECLS(p, q, R, C)                                                                             \
  void vek_blas_qj_x##p##gemm3m(VEK_GEMM3M_ARGS(C, C));                                                          \
  VEK_GEMM3M_PACKER(R, C, vek_blas_qj_##p##gemm3m_copyan);                                                       \
  VEK_GEMM3M_PACKER(R, C, vek_blas_qj_##p##gemm3m_copyat);                                                       \
  VEK_GEMM3M_PACKER(R, C, vek_blas_qj_##p##gemm3m_copyac);                                                       \
  VEK_GEMM3M_PACKER(R, C, vek_blas_qj_##p##gemm3m_copybn);                                                       \
  VEK_GEMM3M_PACKER(R, C, vek_blas_qj_##p##gemm3m_copybt);                                                       \
  VEK_GEMM3M_PACKER(R, C, vek_blas_qj_##p##gemm3m_copybc);                                                       \
  void vek_blas_qj_x##q##gemm(VEK_GEMM3M_ARGS(R, C));                                                            \
  void vek_blas_qj_##q##gemm_pst(VEK_GEMM3M_ARGS(R, C));                                                         \
  void vek_blas_qj_##q##gemm_mscale(const int64_t *m, const int64_t *n, const C *beta, C *c, const int64_t *ldc); \
  void vek_blas_qj_##q##gemm1_copyb(const char *transb, const int64_t *k, const int64_t *n, const C *b,          \
                                    const int64_t *ldb, R *w, const int64_t *ldw, const C *alpha);               \
  void vek_blas_qj_##q##gemm1_copyc_b_bwd(const int64_t *m, const int64_t *n, C *c, const int64_t *ldc,          \
                                          const R *w, const int64_t *ldw, const C *beta);                        \
  void vek_blas_qj_##q##gemm2_copyc_b_bwd(const int64_t *m, const int64_t *n, C *c, const int64_t *ldc,          \
                                          const R *wre, const R *wim, const int64_t *ldw, const C *beta);        \
  void vek_blas_qj_##q##gemm_getbufs_c(const int64_t *mb, const int64_t *nb, void **raw, R **wre, R **wim);      \
  void vek_blas_qj_##q##gemm_copyb(const char *transb, const int64_t *k, const int64_t *n, const C *b,           \
                                   const int64_t *ldb, R *wre, R *wim, const int64_t *ldw, const C *alpha);      \
  void vek_blas_qj_##q##gemm_copyc_bwd(const int64_t *m, const int64_t *n, C *c, const int64_t *ldc,             \
                                       const R *wre, const R *wim, const int64_t *ldw);                          \
  void vek_blas_qj_##q##gemm_copyc_fwd(const int64_t *m, const int64_t *n, const C *c, const int64_t *ldc,       \
                                       R *wre, R *wim, const int64_t *ldw);                                      \
  void vek_blas_qj_##q##gemm_getbufs(const void *u0, const void *u1, const void *u2, void **raw, R **area1,      \
                                     R **area2, R **area3, R **area4);                                           \
  void vek_blas_qj_##q##gemm_freebufs(void *raw);

/* Token pasting turns z and dz into names such as vek_blas_qj_xzgemm3m, vek_blas_qj_zgemm3m_copyan
   and vek_blas_qj_xdzgemm; the next line does the same for float with c and sc. R has to be the
   component type of C, because the packers read x as consecutive pairs of R. The definitions in
   gemm3m.cpp spell the complex type vek::complex_t<R>, so in C++ it must be the same type as the
   one passed here, or they would not match these declarations. The macro body ends in its own
   semicolon, so none follows the call. A declaration added to the macro appears in both precisions
   and needs a definition for each one that is used. */
VEK_GEMM3M_DECLS(z, dz, double, vek_complex16)
VEK_GEMM3M_DECLS(c, sc, float, vek_complex8)

#ifdef __cplusplus
}
#endif

#endif
