// The real symmetric packed rank-1 and rank-2 updates (syr_updates.hpp): one column at a time on
// both paths.
#include "blas/kernel/qj/level2/symv_family.h"
#include "blas/kernel/qj/level2/syr_updates.hpp"

namespace {
using namespace vek;
using namespace vek::symv;

template <class T>
void spr(const char* uplo, const i64* n, const T* alpha, const T* x, const i64* incx, T* ap) {
  // An empty matrix returns here, before alpha, uplo or the vectors are read.
  if (*n == 0) return;
  const T al = vek::load(alpha);
  // The test is exact: -0.0 counts as zero and leaves ap untouched even when x holds a NaN, while
  // a NaN alpha goes on to the update.
  if (is_zero(al)) return;
  const opt::uplo u = opt::decode_uplo(uplo);
  // Column addresses come from n and u alone, so n must be the order of the whole matrix. Lower
  // with n = 4: col(2) is ap + (8 - 1) - 2 = ap + 5, so its first stored row, 2, is ap[7], after
  // the 4 + 3 elements of columns 0 and 1.
  rank1_entry(u, *n, 0, al, x, *incx, packed_cols<T>{ap, *n, u});
}

template <class T>
void spr2(const char* uplo, const i64* n, const T* alpha, const T* x, const i64* incx, const T* y, const i64* incy,
          T* ap) {
  if (*n == 0) return;
  const T al = vek::load(alpha);
  if (is_zero(al)) return;
  const opt::uplo u = opt::decode_uplo(uplo);
  // In the upper triangle n does not enter the address: column 2 starts at ap + 2*3/2 = ap + 3 and
  // holds rows 0 to 2.
  rank2_entry<pairing::none>(u, *n, 0, al, x, *incx, y, *incy, packed_cols<T>{ap, *n, u});
}
}  // namespace

extern "C" {
// T is deduced from alpha, x and ap together, so their element types must agree.
VEK_API void vek_blas_qj_dspr(const char* uplo, const int64_t* n, const double* alpha, const double* x,
                              const int64_t* incx, double* ap) {
  spr(uplo, n, alpha, x, incx, ap);
}
VEK_API void vek_blas_qj_sspr(const char* uplo, const int64_t* n, const float* alpha, const float* x,
                              const int64_t* incx, float* ap) {
  spr(uplo, n, alpha, x, incx, ap);
}
VEK_API void vek_blas_qj_dspr2(const char* uplo, const int64_t* n, const double* alpha, const double* x,
                               const int64_t* incx, const double* y, const int64_t* incy, double* ap) {
  spr2(uplo, n, alpha, x, incx, y, incy, ap);
}
VEK_API void vek_blas_qj_sspr2(const char* uplo, const int64_t* n, const float* alpha, const float* x,
                               const int64_t* incx, const float* y, const int64_t* incy, float* ap) {
  spr2(uplo, n, alpha, x, incx, y, incy, ap);
}
}
