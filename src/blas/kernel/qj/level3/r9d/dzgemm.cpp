// Exports of the real-by-complex GEMM of both precisions (dz: double, sc: single) from the
// templates of dzgemm.hpp: the entries, the plain product, the complex scaling, the copies of
// alpha*op(B), the merges, the plane interleave and split, and the work-memory routines.
#include "blas/kernel/qj/level3/r9d/dzgemm.hpp"

#include "blas/kernel/qj/level3/r9d/gemm3m.h"

namespace {

using vek::i64;
using vek::opt::trans;
namespace dz = vek::dzgemm;

// Both copy exports below decode the letter for B here, with the same b_rule that gemm and pst
// use, so a copy called on its own reads op(B) exactly as the full product does. The rule does not
// depend on the real type, so one function outside the macro serves both precisions. A letter that
// is neither N nor T selects the conjugate transpose and is not rejected: with alpha 1+0i, an
// entry 3+4i of B is then written as 3 and -4, and it is read from b[col + ldb*r]. The letter for
// A follows another rule, where anything but N means a plain transpose.
trans b_letter(const char* t) { return vek::opt::decode_trans<dz::b_rule>(t); }

}  // namespace

// Two layouts must stay matched between the copies and merges. The gemm1 routines interleave whole
// columns in one array: column col has its real parts at w + 2*col*ld and its imaginary parts at w
// + (2*col + 1)*ld, so with ldw 4 column 1 starts at w + 8 and w + 12. The others use two planes
// with a common ldw, counted in reals. gemm_copyc_bwd overwrites C without beta. gemm_freebufs
// needs the raw pointer from the getbufs routines, not an area pointer, which was rounded up to
// 4096 bytes; the local scratch adopts it and releases it on leaving scope. A line comment inside
// the body would swallow the following continued lines.
#define DZGEMM_EXPORTS(q, R)                                                                                       \
  VEK_API void vek_blas_qj_x##q##gemm(VEK_GEMM3M_ARGS(R, vek::complex_t<R>)) {                                     \
    dz::gemm<R>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);                                     \
  }                                                                                                                \
  VEK_API void vek_blas_qj_##q##gemm_pst(VEK_GEMM3M_ARGS(R, vek::complex_t<R>)) {                                  \
    dz::pst<R>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);                                      \
  }                                                                                                                \
  VEK_API void vek_blas_qj_##q##gemm_mscale(const int64_t* m, const int64_t* n, const vek::complex_t<R>* beta,     \
                                            vek::complex_t<R>* c, const int64_t* ldc) {                            \
    dz::mscale<R>(*m, *n, *beta, c, *ldc);                                                                         \
  }                                                                                                                \
  VEK_API void vek_blas_qj_##q##gemm1_copyb(const char* transb, const int64_t* k, const int64_t* n,               \
                                            const vek::complex_t<R>* b, const int64_t* ldb, R* w,                  \
                                            const int64_t* ldw, const vek::complex_t<R>* alpha) {                  \
    const i64 ld = *ldw;                                                                                           \
    dz::copy_b<R, dz::alpha_one::multiply>(                                                                        \
        b_letter(transb), *k, *n, b, *ldb, *alpha, [&](i64 col) { return w + 2 * col * ld; },                      \
        [&](i64 col) { return w + (2 * col + 1) * ld; });                                                          \
  }                                                                                                                \
  VEK_API void vek_blas_qj_##q##gemm_copyb(const char* transb, const int64_t* k, const int64_t* n,                \
                                           const vek::complex_t<R>* b, const int64_t* ldb, R* wre, R* wim,         \
                                           const int64_t* ldw, const vek::complex_t<R>* alpha) {                   \
    const i64 ld = *ldw;                                                                                           \
    dz::copy_b<R, dz::alpha_one::copy>(                                                                            \
        b_letter(transb), *k, *n, b, *ldb, *alpha, [&](i64 col) { return wre + col * ld; },                        \
        [&](i64 col) { return wim + col * ld; });                                                                  \
  }                                                                                                                \
  VEK_API void vek_blas_qj_##q##gemm1_copyc_b_bwd(const int64_t* m, const int64_t* n, vek::complex_t<R>* c,       \
                                                  const int64_t* ldc, const R* w, const int64_t* ldw,              \
                                                  const vek::complex_t<R>* beta) {                                 \
    const i64 ld = *ldw;                                                                                           \
    dz::merge<R>(                                                                                                  \
        *m, *n, c, *ldc, *beta, [&](i64 j) { return w + 2 * j * ld; }, [&](i64 j) { return w + (2 * j + 1) * ld; }); \
  }                                                                                                                \
  VEK_API void vek_blas_qj_##q##gemm2_copyc_b_bwd(const int64_t* m, const int64_t* n, vek::complex_t<R>* c,       \
                                                  const int64_t* ldc, const R* wre, const R* wim,                  \
                                                  const int64_t* ldw, const vek::complex_t<R>* beta) {             \
    const i64 ld = *ldw;                                                                                           \
    dz::merge<R>(                                                                                                  \
        *m, *n, c, *ldc, *beta, [&](i64 j) { return wre + j * ld; }, [&](i64 j) { return wim + j * ld; });        \
  }                                                                                                                \
  VEK_API void vek_blas_qj_##q##gemm_copyc_bwd(const int64_t* m, const int64_t* n, vek::complex_t<R>* c,          \
                                               const int64_t* ldc, const R* wre, const R* wim, const int64_t* ldw) { \
    if (*m <= 0 || *n <= 0) return;                                                                                \
    for (i64 j = 0; j < *n; ++j)                                                                                   \
      for (i64 i = 0; i < *m; ++i) c[i + *ldc * j] = vek::complex_t<R>{wre[i + *ldw * j], wim[i + *ldw * j]};    \
  }                                                                                                                \
  VEK_API void vek_blas_qj_##q##gemm_copyc_fwd(const int64_t* m, const int64_t* n, const vek::complex_t<R>* c,    \
                                               const int64_t* ldc, R* wre, R* wim, const int64_t* ldw) {           \
    if (*m <= 0 || *n <= 0) return;                                                                                \
    for (i64 j = 0; j < *n; ++j)                                                                                   \
      for (i64 i = 0; i < *m; ++i) {                                                                               \
        wre[i + *ldw * j] = c[i + *ldc * j].re;                                                                    \
        wim[i + *ldw * j] = c[i + *ldc * j].im;                                                                    \
      }                                                                                                            \
  }                                                                                                                \
  VEK_API void vek_blas_qj_##q##gemm_getbufs_c(const int64_t* mb, const int64_t* nb, void** raw, R** wre,         \
                                               R** wim) {                                                          \
    dz::getbufs_c<R>(*mb, *nb, raw, wre, wim);                                                                     \
  }                                                                                                                \
  VEK_API void vek_blas_qj_##q##gemm_getbufs(const void*, const void*, const void*, void** raw, R** area1,        \
                                             R** area2, R** area3, R** area4) {                                    \
    dz::getbufs<R>(raw, area1, area2, area3, area4);                                                               \
  }                                                                                                                \
  VEK_API void vek_blas_qj_##q##gemm_freebufs(void* raw) {                                                         \
    vek::scratch block;                                                                                            \
    block.adopt(raw);                                                                                              \
  }

// The first argument is pasted into the exported names, so this line yields vek_blas_qj_xdzgemm
// and the next vek_blas_qj_xscgemm; a routine added to the macro appears in both precisions. The
// real type also sets sizes in the templates. Row blocks are 500 for double and 1000 for float, so
// a block column takes 4000 bytes either way, and the fixed column-pair result area fits both: 2 *
// 5000 columns * 4000 bytes = 40000000. Changing a block size for one type means checking that
// constant and the ones in getbufs. In mscale a register holds one complex double or two complex
// floats, so for float an odd m leaves one row to the scalar loop.
DZGEMM_EXPORTS(dz, double)
DZGEMM_EXPORTS(sc, float)
