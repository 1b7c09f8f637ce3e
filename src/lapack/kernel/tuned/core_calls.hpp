// The core's BLAS entries as the processor-tuned LAPACK helpers reach them, overloaded by element
// type, and the real-part helpers of their complex members.
#pragma once

#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"
#include "lapack/kernel/lapack_core.h"
#include "lapack/kernel/tuned/tuned_core.h"

namespace vek::lapack::tuned {

template <class T>
VEK_INLINE real_t<T> re_of(T v) {
  if constexpr (is_complex_v<T>)
    return v.re;
  else
    return v;
}
template <class T>
VEK_INLINE T from_real(real_t<T> v) {
  if constexpr (is_complex_v<T>)
    return T{v, real_t<T>(0)};
  else
    return v;
}

// The core's entries by element type.
VEK_INLINE void core_scal(const i64* n, const float* r, float* x, const i64* inc) { vek_blas_sscal(n, r, x, inc); }
VEK_INLINE void core_scal(const i64* n, const double* r, double* x, const i64* inc) { vek_blas_dscal(n, r, x, inc); }
VEK_INLINE void core_scal(const i64* n, const float* r, vek_complex8* x, const i64* inc) {
  vek_blas_csscal(n, r, x, inc);
}
VEK_INLINE void core_scal(const i64* n, const double* r, vek_complex16* x, const i64* inc) {
  vek_blas_zdscal(n, r, x, inc);
}
VEK_INLINE void core_dotc(vek_complex8* res, const i64* n, const vek_complex8* x, const i64* incx,
                          const vek_complex8* y, const i64* incy) {
  vek_blas_cdotc(res, n, x, incx, y, incy);
}
VEK_INLINE void core_dotc(vek_complex16* res, const i64* n, const vek_complex16* x, const i64* incx,
                          const vek_complex16* y, const i64* incy) {
  vek_blas_zdotc(res, n, x, incx, y, incy);
}
template <class T>
VEK_INLINE void core_gemv(const char* trans, const i64* m, const i64* n, const T* alpha, const T* a, const i64* lda,
                          const T* x, const i64* incx, const T* beta, T* y, const i64* incy, i64 length) {
  if constexpr (std::is_same_v<T, double>)
    vek_blas_dgemv(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, length);
  else if constexpr (std::is_same_v<T, vek_complex8>)
    vek_blas_cgemv(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, length);
  else
    vek_blas_zgemv(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, length);
}

// The imaginary parts of n elements at stride inc flip their sign (exact).
template <class T>
VEK_INLINE void conjugate_in_place(T* x, i64 n, i64 inc) {
  for (i64 k = 0; k < n; ++k) x[k * inc].im = -x[k * inc].im;
}

}  // namespace vek::lapack::tuned
