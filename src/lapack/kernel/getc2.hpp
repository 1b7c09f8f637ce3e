// LU with complete pivoting, A = P*L*U*Q, small pivots replaced by a threshold (?GETC2).
//
// Magnitude: |x| (real) or |re| + |im| (complex), in the real type. EPS = lamch("P"), SMLNUM =
// lamch("S") / EPS adjusted by labad; SMIN = max(EPS * XMAX, SMLNUM) from the first search. The
// search visits the trailing block column by column, each column top to bottom, and takes every
// magnitude >= XMAX (a NaN never passes), so among ties the last visited wins; a block of NaN
// magnitudes leaves the pivot on the diagonal. Multipliers are true divisions by the pivot
// (complex: the unscaled quotient of trsv_quotient.hpp); interchanges and the rank-1 update with
// alpha = -1 (complex: -1 - 0i) go to the core's BLAS.
//
// N = 1 takes the threshold as well: |A(1,1)| < SMLNUM gives INFO = 1 and A(1,1) = SMLNUM, so a
// zero matrix of order 1 is reported as singular and never left as a zero pivot.
#pragma once

#include <cmath>

#include "blas/kernel/qj/level2/trsv_quotient.hpp"
#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"
#include "lapack/kernel/lapack_core.h"

namespace vek::lapack {

VEK_INLINE float measure(float x) { return std::fabs(x); }
VEK_INLINE double measure(double x) { return std::fabs(x); }
template <class C, std::enable_if_t<is_complex_v<C>, int> = 0>
VEK_INLINE part_t<C> measure(C x) {
  return std::fabs(x.re) + std::fabs(x.im);
}

VEK_INLINE float lamch(float, const char* letter) { return vek_lapack_slamch(letter, 1); }
VEK_INLINE double lamch(double, const char* letter) { return vek_lapack_dlamch(letter, 1); }
VEK_INLINE void labad(float* s, float* l) { vek_lapack_slabad(s, l); }
VEK_INLINE void labad(double* s, double* l) { vek_lapack_dlabad(s, l); }
VEK_INLINE void swap(const i64* n, float* x, const i64* ix, float* y, const i64* iy) {
  vek_blas_sswap(n, x, ix, y, iy);
}
VEK_INLINE void swap(const i64* n, double* x, const i64* ix, double* y, const i64* iy) {
  vek_blas_dswap(n, x, ix, y, iy);
}
VEK_INLINE void swap(const i64* n, vek_complex8* x, const i64* ix, vek_complex8* y, const i64* iy) {
  vek_blas_cswap(n, x, ix, y, iy);
}
VEK_INLINE void swap(const i64* n, vek_complex16* x, const i64* ix, vek_complex16* y, const i64* iy) {
  vek_blas_zswap(n, x, ix, y, iy);
}
template <class... A>
VEK_INLINE void rank1(const i64* m, const i64* n, const float* alpha, A... rest) {
  vek_blas_sger(m, n, alpha, rest...);
}
template <class... A>
VEK_INLINE void rank1(const i64* m, const i64* n, const double* alpha, A... rest) {
  vek_blas_dger(m, n, alpha, rest...);
}
template <class... A>
VEK_INLINE void rank1(const i64* m, const i64* n, const vek_complex8* alpha, A... rest) {
  vek_blas_cgeru(m, n, alpha, rest...);
}
template <class... A>
VEK_INLINE void rank1(const i64* m, const i64* n, const vek_complex16* alpha, A... rest) {
  vek_blas_zgeru(m, n, alpha, rest...);
}

template <class T>
VEK_INLINE T real_value(real_t<T> x) {
  if constexpr (is_complex_v<T>)
    return T{x, 0};
  else
    return x;
}

template <class T>
VEK_INLINE T divide(T a, T p) {
  if constexpr (is_complex_v<T>)
    return quotient(a, p);
  else
    return a / p;
}

template <class T>
void getc2(const i64* n_, T* a, const i64* lda_, i64* ipiv, i64* jpiv, i64* info) {
  using R = real_t<T>;
  const i64 n = *n_, lda = *lda_;
  *info = 0;
  if (n <= 0) return;
  const R eps = lamch(R(0), "P");
  R smlnum = lamch(R(0), "S") / eps;
  R bignum = R(1) / smlnum;
  labad(&smlnum, &bignum);
  const auto at = [&](i64 i, i64 j) -> T& { return a[i + j * lda]; };
  if (n == 1) {
    ipiv[0] = jpiv[0] = 1;
    if (measure(at(0, 0)) < smlnum) {
      *info = 1;
      at(0, 0) = real_value<T>(smlnum);
    }
    return;
  }
  R smin = 0;
  const i64 one = 1;
  T minus_one;
  if constexpr (is_complex_v<T>)
    minus_one = T{R(-1), R(-0.0)};
  else
    minus_one = R(-1);
  for (i64 i = 0; i + 1 < n; ++i) {
    R xmax = 0;
    i64 ipv = i, jpv = i;
    for (i64 jp = i; jp < n; ++jp)
      for (i64 ip = i; ip < n; ++ip) {
        const R t = measure(at(ip, jp));
        if (t >= xmax) {
          xmax = t;
          ipv = ip;
          jpv = jp;
        }
      }
    if (i == 0) smin = eps * xmax > smlnum ? eps * xmax : smlnum;
    if (ipv != i) swap(n_, &at(ipv, 0), lda_, &at(i, 0), lda_);
    ipiv[i] = ipv + 1;
    if (jpv != i) swap(n_, &at(0, jpv), &one, &at(0, i), &one);
    jpiv[i] = jpv + 1;
    if (measure(at(i, i)) < smin) {
      *info = i + 1;
      at(i, i) = real_value<T>(smin);
    }
    const T p = at(i, i);
    for (i64 j = i + 1; j < n; ++j) at(j, i) = divide(at(j, i), p);
    const i64 rest = n - i - 1;
    rank1(&rest, &rest, &minus_one, &at(i + 1, i), &one, &at(i, i + 1), lda_, &at(i + 1, i + 1), lda_);
  }
  if (measure(at(n - 1, n - 1)) < smin) {
    *info = n;
    at(n - 1, n - 1) = real_value<T>(smin);
  }
  ipiv[n - 1] = n;
  jpiv[n - 1] = n;
}

}  // namespace vek::lapack
