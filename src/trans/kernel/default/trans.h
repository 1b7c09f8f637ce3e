/* Matrix transposition and addition: scaled out-of-place copy and transposition (omatcopy,
   omatcopy2), scaled addition (omatadd), in-place scaled transposition (imatcopy) and the square
   in-place block kernels (sqtrans), for the four value types s, d, c, z.

   Every argument passes by value: option characters as single bytes, sizes, leading dimensions
   and strides as 64-bit unsigned element counts, scalars in the element type (a single-complex
   scalar is one 8-byte pair, a double-complex one two doubles). Nothing returns a status except
   the square kernels (0 done, 6 shape refused) and the threading layer's square entries.

   The declarations are generated per type by the macros below, so that the four families keep
   one signature each. */
#ifndef VEK_TRANS_H
#define VEK_TRANS_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- out-of-place copy and transposition: B := alpha·op(A) ---- */
#define VEK_TRANS_OMATCOPY_DECLS(x, T)                                                                   \
  void vek_trans_qj_vek_##x##omatcopy(char ordering, char trans, uint64_t rows, uint64_t cols, T alpha,   \
                                      const T* a, uint64_t lda, T* b, uint64_t ldb);                      \
  void vek_trans_qj_vek_##x##omatcopy2(char ordering, char trans, uint64_t rows, uint64_t cols, T alpha,  \
                                       const T* a, uint64_t lda, uint64_t stridea, T* b, uint64_t ldb,    \
                                       uint64_t strideb);                                                 \
  void vek_trans_qj_vek_##x##omatcopy2_seq(char ordering, char trans, uint64_t rows, uint64_t cols,       \
                                           T alpha, const T* a, uint64_t lda, uint64_t stridea, T* b,     \
                                           uint64_t ldb, uint64_t strideb);                               \
  void vek_trans_qj_vek_##x##omatcopy2_n(uint64_t m, uint64_t n, T alpha, const T* a, uint64_t lda,       \
                                         uint64_t stridea, T* b, uint64_t ldb, uint64_t strideb);         \
  void vek_trans_qj_vek_##x##omatcopy2_t(uint64_t m, uint64_t n, T alpha, const T* a, uint64_t lda,       \
                                         uint64_t stridea, T* b, uint64_t ldb, uint64_t strideb);         \
  /* threading layer (the core): B := alpha·op(A) on its threads, same arguments as the 2 form */        \
  void vek_trans_vek_##x##omatcopy2_par(char ordering, char trans, uint64_t rows, uint64_t cols, T alpha, \
                                        const T* a, uint64_t lda, uint64_t stridea, T* b, uint64_t ldb,   \
                                        uint64_t strideb);
#define VEK_TRANS_OMATCOPY_CPLX_DECLS(x, T)                                                              \
  void vek_trans_qj_vek_##x##omatcopy2_r(uint64_t m, uint64_t n, T alpha, const T* a, uint64_t lda,       \
                                         uint64_t stridea, T* b, uint64_t ldb, uint64_t strideb);         \
  void vek_trans_qj_vek_##x##omatcopy2_c(uint64_t m, uint64_t n, T alpha, const T* a, uint64_t lda,       \
                                         uint64_t stridea, T* b, uint64_t ldb, uint64_t strideb);

/* ---- scaled addition: C := alpha·op(A) + beta·op(B) ---- */
#define VEK_TRANS_OMATADD_ENTRY(x, T)                                                                    \
  void vek_trans_qj_vek_##x##omatadd(char ordering, char transa, char transb, uint64_t rows,             \
                                     uint64_t cols, T alpha, const T* a, uint64_t lda, T beta,            \
                                     const T* b, uint64_t ldb, T* c, uint64_t ldc);
#define VEK_TRANS_OMATADD_KERNEL(x, T, k)                                                                \
  void vek_trans_qj_vek_##x##omatadd_##k(uint64_t m, uint64_t n, T a1, const T* x_, uint64_t ldx, T a2,  \
                                         const T* y, uint64_t ldy, T* c, uint64_t ldc);
#define VEK_TRANS_OMATADD_DECLS(x, T)                                                                    \
  VEK_TRANS_OMATADD_ENTRY(x, T)                                                                          \
  VEK_TRANS_OMATADD_KERNEL(x, T, nn) VEK_TRANS_OMATADD_KERNEL(x, T, nt) VEK_TRANS_OMATADD_KERNEL(x, T, tt)
#define VEK_TRANS_OMATADD_CPLX_DECLS(x, T)                                                               \
  VEK_TRANS_OMATADD_KERNEL(x, T, nc) VEK_TRANS_OMATADD_KERNEL(x, T, rn) VEK_TRANS_OMATADD_KERNEL(x, T, rr) \
  VEK_TRANS_OMATADD_KERNEL(x, T, rt) VEK_TRANS_OMATADD_KERNEL(x, T, rc) VEK_TRANS_OMATADD_KERNEL(x, T, tc) \
  VEK_TRANS_OMATADD_KERNEL(x, T, cc)

/* ---- in-place scaled transposition: AB := alpha·op(AB), read with lda, written with ldb ---- */
#define VEK_TRANS_IMATCOPY_DECLS(x, T)                                                                   \
  void vek_trans_qj_vek_##x##imatcopy(char ordering, char trans, uint64_t rows, uint64_t cols, T alpha,   \
                                      T* ab, uint64_t lda, uint64_t ldb);                                 \
  void vek_trans_qj_vek_##x##imatcopy_square_n(uint64_t n, T* ab, T alpha);                              \
  void vek_trans_qj_vek_##x##imatcopy_square_t(uint64_t n, T* ab, uint64_t lda, T alpha);                \
  void vek_trans_qj_vek_##x##imatcopy_square_t_team(uint64_t n, T* ab, uint64_t lda, int32_t thread_index, \
                                                    int32_t thread_count);                               \
  void vek_trans_qj_vek_##x##imatcopy_square_t_64x64n(T* p, T* q, uint64_t lda, uint64_t count);         \
  void vek_trans_qj_vek_##x##imatcopy_mipt_n(uint64_t p, uint64_t q, T* ab, uint64_t lda, uint64_t ldb,  \
                                             T alpha);                                                   \
  void vek_trans_qj_vek_##x##imatcopy_mipt_t(uint64_t p, uint64_t q, T* ab, uint64_t lda, uint64_t ldb,  \
                                             T alpha);                                                   \
  /* threading layer (the core): nonzero when the whole n × n square has been transposed, zero when  \
     it is untouched; it runs team once for every index of one thread count */                        \
  int32_t vek_trans_vek_##x##imatcopy_square_t_par(                                                      \
      uint64_t n, T* ab, uint64_t lda, void (*team)(uint64_t, T*, uint64_t, int32_t, int32_t));
#define VEK_TRANS_IMATCOPY_CPLX_DECLS(x, T)                                                              \
  void vek_trans_qj_vek_##x##imatcopy_square_r(uint64_t n, T* ab, T alpha);                              \
  void vek_trans_qj_vek_##x##imatcopy_square_c(uint64_t n, T* ab, T alpha);                              \
  void vek_trans_qj_vek_##x##imatcopy_mipt_r(uint64_t p, uint64_t q, T* ab, uint64_t lda, uint64_t ldb,  \
                                             T alpha);                                                   \
  void vek_trans_qj_vek_##x##imatcopy_mipt_c(uint64_t p, uint64_t q, T* ab, uint64_t lda, uint64_t ldb,  \
                                             T alpha);

/* ---- square in-place block kernels: 0 when transposed, 6 when the shape is refused ---- */
#define VEK_TRANS_SQTRANS_DECLS(x, T)                                                                    \
  int32_t vek_trans_qj_##x##sqtrans(T* a, uint64_t n, uint64_t lda);                                     \
  /* per-thread stub: stores 6 into *status and does nothing else */                                    \
  void vek_trans_qj_##x##sqtrans_team(void* unused1, uint64_t unused2, uint64_t unused3, uint64_t unused4, \
                                      uint64_t unused5, int32_t* status);

VEK_TRANS_OMATCOPY_DECLS(s, float)
VEK_TRANS_OMATCOPY_DECLS(d, double)
VEK_TRANS_OMATCOPY_DECLS(c, vek_complex8)
VEK_TRANS_OMATCOPY_DECLS(z, vek_complex16)
VEK_TRANS_OMATCOPY_CPLX_DECLS(c, vek_complex8)
VEK_TRANS_OMATCOPY_CPLX_DECLS(z, vek_complex16)

VEK_TRANS_OMATADD_DECLS(s, float)
VEK_TRANS_OMATADD_DECLS(d, double)
VEK_TRANS_OMATADD_DECLS(c, vek_complex8)
VEK_TRANS_OMATADD_DECLS(z, vek_complex16)
VEK_TRANS_OMATADD_CPLX_DECLS(c, vek_complex8)
VEK_TRANS_OMATADD_CPLX_DECLS(z, vek_complex16)

VEK_TRANS_IMATCOPY_DECLS(s, float)
VEK_TRANS_IMATCOPY_DECLS(d, double)
VEK_TRANS_IMATCOPY_DECLS(c, vek_complex8)
VEK_TRANS_IMATCOPY_DECLS(z, vek_complex16)
VEK_TRANS_IMATCOPY_CPLX_DECLS(c, vek_complex8)
VEK_TRANS_IMATCOPY_CPLX_DECLS(z, vek_complex16)

VEK_TRANS_SQTRANS_DECLS(s, float)
VEK_TRANS_SQTRANS_DECLS(d, double)
VEK_TRANS_SQTRANS_DECLS(c, vek_complex8)
VEK_TRANS_SQTRANS_DECLS(z, vek_complex16)

/* Initialisation hook of the transposition service; does nothing. */
void vek_trans_qj_dsoi_init(void);

#ifdef __cplusplus
}
#endif

#endif
