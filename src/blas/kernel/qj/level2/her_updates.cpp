// The Hermitian rank-1 and rank-2 updates, full and packed storage (syr_updates.hpp).
#include "blas/kernel/qj/level2/symv_family.h"
#include "blas/kernel/qj/level2/syr_updates.hpp"

namespace {
using namespace vek;
using namespace vek::symv;

// The matrix comes in as a callable, not as a column object, because the packed form needs the
// decoded triangle, which is known only after the quick returns. Alpha has the real part type, as
// a rank-1 update stays Hermitian only with a real factor.
template <class C, class MakeCols>
void her(const char* uplo, const i64* n, const part_t<C>* alpha, const C* x, const i64* incx, MakeCols cols) {
  // The order is tested before alpha, uplo, incx or the matrix arguments are dereferenced here.
  if (*n == 0) return;
  const part_t<C> al = vek::load(alpha);
  // Negative zero also returns here, leaving the matrix untouched, while a NaN compares unequal
  // and goes on to the update.
  if (al == 0) return;
  const opt::uplo u = opt::decode_uplo(uplo);
  hermitian_rank1_entry<C>(u, *n, al, x, *incx, cols(u));
}

// Same order of steps as her, but alpha is complex and a second vector with its own increment is
// passed on.
template <class C, class MakeCols>
void her2(const char* uplo, const i64* n, const C* alpha, const C* x, const i64* incx, const C* y, const i64* incy,
          MakeCols cols) {
  if (*n == 0) return;
  const C al = vek::load(alpha);
  if (is_zero(al)) return;
  const opt::uplo u = opt::decode_uplo(uplo);
  hermitian_rank2_entry<C>(u, *n, al, x, *incx, y, *incy, cols(u));
}

// Captures by value, since the lambda outlives these parameters; lda is dereferenced only when her
// or her2 calls it.
template <class C>
auto full(C* a, const i64* lda) {
  return [=](opt::uplo) { return full_cols<C>{a, *lda}; };
}
// Column starts depend on triangle and order: for order 4, zero-based column 2 starts at element 3
// in upper packed storage but at 7 in lower.
template <class C>
auto packed(C* ap, const i64* n) {
  return [=](opt::uplo u) { return packed_cols<C>{ap, *n, u}; };
}
}  // namespace

#define VEK_HER(name, name2, C)                                                                            \
  VEK_API void name(const char* uplo, const int64_t* n, const part_t<C>* alpha, const C* x,                 \
                    const int64_t* incx, C* a, const int64_t* lda) {                                         \
    her(uplo, n, alpha, x, incx, full(a, lda));                                                              \
  }                                                                                                          \
  VEK_API void name2(const char* uplo, const int64_t* n, const C* alpha, const C* x, const int64_t* incx,   \
                     const C* y, const int64_t* incy, C* a, const int64_t* lda) {                            \
    her2(uplo, n, alpha, x, incx, y, incy, full(a, lda));                                                    \
  }
// With no leading dimension, n serves both as the order and for locating packed columns.
#define VEK_HPR(name, name2, C)                                                                            \
  VEK_API void name(const char* uplo, const int64_t* n, const part_t<C>* alpha, const C* x,                 \
                    const int64_t* incx, C* ap) {                                                            \
    her(uplo, n, alpha, x, incx, packed(ap, n));                                                             \
  }                                                                                                          \
  VEK_API void name2(const char* uplo, const int64_t* n, const C* alpha, const C* x, const int64_t* incx,   \
                     const C* y, const int64_t* incy, C* ap) {                                               \
    her2(uplo, n, alpha, x, incx, y, incy, packed(ap, n));                                                   \
  }

extern "C" {
// Templates cannot have C linkage, so only these expansions stand inside the block.
VEK_HER(vek_blas_qj_cher, vek_blas_qj_cher2, vek_complex8)
VEK_HER(vek_blas_qj_zher, vek_blas_qj_zher2, vek_complex16)
VEK_HPR(vek_blas_qj_chpr, vek_blas_qj_chpr2, vek_complex8)
VEK_HPR(vek_blas_qj_zhpr, vek_blas_qj_zhpr2, vek_complex16)
}
