// The real symmetric rank-1 and rank-2 updates in full storage and their slice bodies
// (syr_updates.hpp): a whole entry is the slice of offset 0 and full width.
#include "blas/kernel/qj/level2/symv_family.h"
#include "blas/kernel/qj/level2/syr_updates.hpp"

namespace {
using namespace vek;
using namespace vek::symv;

// Here n is the number of columns updated, and x must hold n + offset elements. With n = 3 and
// offset = 2, an upper call scales by x(2), x(3), x(4) and updates rows 0..2, 0..3 and 0..4 of the
// columns a points at.
template <class T>
void syr(const char* uplo, i64 n, i64 offset, const T* alpha, const T* x, const i64* incx, T* a, const i64* lda) {
  // Leaves before uplo, alpha, incx or lda is dereferenced.
  if (n == 0) return;
  const T al = vek::load(alpha);
  // A zero alpha leaves a untouched, so a NaN or infinity in x does not reach it.
  if (is_zero(al)) return;
  rank1_entry(opt::decode_uplo(uplo), n, offset, al, x, *incx, full_cols<T>{a, *lda});
}

template <class T>
void syr2(const char* uplo, i64 n, i64 offset, const T* alpha, const T* x, const i64* incx, const T* y,
          const i64* incy, T* a, const i64* lda) {
  if (n == 0) return;
  const T al = vek::load(alpha);
  if (is_zero(al)) return;
  // The paired form takes effect only when both increments are 1; otherwise rank2_entry falls back
  // to the plain formula. The parity tested is that of n, not n + offset: a lower slice with n = 3
  // and offset = 2 gives its column 2 the separate diagonal formula at row 2.
  rank2_entry<pairing::paired>(opt::decode_uplo(uplo), n, offset, al, x, *incx, y, *incy, full_cols<T>{a, *lda});
}
}  // namespace

// The slice form takes column_offset last, by pointer like the other arguments, and its n is the
// slice width, not the matrix order.
#define VEK_SYR(name, slice, T)                                                                            \
  VEK_API void name(const char* uplo, const int64_t* n, const T* alpha, const T* x, const int64_t* incx,    \
                    T* a, const int64_t* lda) {                                                              \
    syr<T>(uplo, *n, 0, alpha, x, incx, a, lda);                                                             \
  }                                                                                                          \
  VEK_API void slice(const char* uplo, const int64_t* n, const T* alpha, const T* x, const int64_t* incx,   \
                     T* a, const int64_t* lda, const int64_t* column_offset) {                               \
    syr<T>(uplo, *n, *column_offset, alpha, x, incx, a, lda);                                                \
  }
#define VEK_SYR2(name, slice, T)                                                                           \
  VEK_API void name(const char* uplo, const int64_t* n, const T* alpha, const T* x, const int64_t* incx,    \
                    const T* y, const int64_t* incy, T* a, const int64_t* lda) {                             \
    syr2<T>(uplo, *n, 0, alpha, x, incx, y, incy, a, lda);                                                   \
  }                                                                                                          \
  VEK_API void slice(const char* uplo, const int64_t* n, const T* alpha, const T* x, const int64_t* incx,   \
                     const T* y, const int64_t* incy, T* a, const int64_t* lda, const int64_t* column_offset) { \
    syr2<T>(uplo, *n, *column_offset, alpha, x, incx, y, incy, a, lda);                                      \
  }

extern "C" {
// Each use defines two complete functions, hence no semicolon.
VEK_SYR(vek_blas_qj_xdsyr, vek_blas_qj_xdsyr_in_thread, double)
VEK_SYR(vek_blas_qj_xssyr, vek_blas_qj_xssyr_in_thread, float)
VEK_SYR2(vek_blas_qj_xdsyr2, vek_blas_qj_xdsyr2_in_thread, double)
VEK_SYR2(vek_blas_qj_xssyr2, vek_blas_qj_xssyr2_in_thread, float)
}
