// Element-wise kernels of one pass: vectors of plane rotations (lartv), reflectors of order 2 and 3
// applied from the right to rows held as separate vectors (rot2, rot3), scaled triangle updates in
// full and packed storage (lacpy2, lacpy3) and the packed complex symmetric rank-1 update (cspr).
//
// Orders (every product rounded, complex products (ac - bd) + i(ad + bc), a real times a complex
// part by part, no conjugation unless written):
// - lartv: x := c*x + s*y; y := c*y - conj(s)*x, with the old x and y.
// - rot2: w := x + v*y; t := tau*w; x := x - t; y := y - conj(v)*t.
//   rot3: w := (x + v2*y) + v3*z; t := tau*w; x := x - t; y := y - conj(v2)*t; z := z - conj(v3)*t.
// - lacpy2, lacpy3: target := target*beta + a*alpha, both products first; beta = 0 is not special.
// - cspr: temp := alpha*x(j); ap := ap + x(i)*temp; a zero x(j) skips column j.
#pragma once

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/serv.h"
#include "common/vek_types.hpp"

namespace vek::lapack {

// c times x, c real: part by part for a complex x.
template <class T>
VEK_INLINE T scaled(real_t<T> c, T x) {
  if constexpr (is_complex_v<T>)
    return T{c * x.re, c * x.im};
  else
    return c * x;
}

template <class T>
VEK_INLINE void rotate_pair(T& x, T& y, real_t<T> c, T s) {
  const T xo = x, yo = y;
  x = add(scaled(c, xo), mul(s, yo));
  y = sub(scaled(c, yo), mul(conj(s), xo));
}

template <class T>
void lartv(const i64* n_, T* x, const i64* incx_, T* y, const i64* incy_, const real_t<T>* c, const T* s,
           const i64* incc_) {
  const i64 n = *n_, incx = *incx_, incy = *incy_, incc = *incc_;
  if (n <= 0) return;
  if (incx == 1 && incy == 1 && incc == 1) {
    for (i64 k = 0; k < n; ++k) rotate_pair(x[k], y[k], c[k], s[k]);
    return;
  }
  for (i64 k = 0, ix = 0, iy = 0, ic = 0; k < n; ++k, ix += incx, iy += incy, ic += incc)
    rotate_pair(x[ix], y[iy], c[ic], s[ic]);
}

// The increments are not read: the vectors are contiguous.
template <class T>
void rot2(const i64* n_, T* x, T* y, const T* tau_, const T* v_) {
  const i64 n = *n_;
  if (n <= 0) return;
  const T tau = *tau_, v = *v_, vc = conj(v);
  for (i64 i = 0; i < n; ++i) {
    const T t = mul(tau, add(x[i], mul(v, y[i])));
    x[i] = sub(x[i], t);
    y[i] = sub(y[i], mul(vc, t));
  }
}

template <class T>
void rot3(const i64* n_, T* x, T* y, T* z, const T* tau_, const T* v2_, const T* v3_) {
  const i64 n = *n_;
  if (n <= 0) return;
  const T tau = *tau_, v2 = *v2_, v3 = *v3_, v2c = conj(v2), v3c = conj(v3);
  for (i64 i = 0; i < n; ++i) {
    const T t = mul(tau, add(add(x[i], mul(v2, y[i])), mul(v3, z[i])));
    x[i] = sub(x[i], t);
    y[i] = sub(y[i], mul(v2c, t));
    z[i] = sub(z[i], mul(v3c, t));
  }
}

// The rows of column j (from 0) in the selected part, [first, end).
enum class part { upper, lower };
VEK_INLINE void selected_rows(part p, i64 m, i64 j, i64& first, i64& end) {
  first = p == part::upper ? 0 : j;
  end = p == part::upper ? (j + 1 < m ? j + 1 : m) : m;
}

VEK_INLINE bool decode_part(const char* uplo, part& p) {
  if (vek_serv_lsame(uplo, "U", 1, 1)) {
    p = part::upper;
    return true;
  }
  if (vek_serv_lsame(uplo, "L", 1, 1)) {
    p = part::lower;
    return true;
  }
  return false;
}

// Packed (lacpy3): B is a running position; full (lacpy2): B(i, j) at i + j*ldb.
template <bool Packed, class T>
void scaled_triangle(const char* uplo, const i64* m_, const i64* n_, const T* a, const i64* lda_, const T* alpha_, T* b,
                     i64 ldb, const T* beta_) {
  part p;
  if (!decode_part(uplo, p)) return;
  const i64 m = *m_, n = *n_, lda = *lda_;
  if (n <= 0) return;
  const T alpha = *alpha_, beta = *beta_;
  T* next = b;
  for (i64 j = 0; j < n; ++j) {
    i64 first, end;
    selected_rows(p, m, j, first, end);
    T* target = Packed ? next : b + j * ldb;
    const T* col = a + j * lda;
    for (i64 i = first; i < end; ++i) {
      T& t = Packed ? target[i - first] : target[i];
      t = add(mul(t, beta), mul(col[i], alpha));
    }
    if (end > first) next += end - first;
  }
}

VEK_INLINE void cspr(const char* uplo, const i64* n_, const vek_complex8* alpha_, const vek_complex8* x,
                     const i64* incx_, vek_complex8* ap) {
  const i64 n = *n_, incx = *incx_;
  const vek_complex8 alpha = *alpha_;
  if (n == 0 || (alpha.re == 0 && alpha.im == 0)) return;
  const i64 kx = incx <= 0 ? -(n - 1) * incx : 0;
  const bool upper = vek_serv_lsame(uplo, "U", 1, 1);
  if (n < 0) return;
  const auto xs = [&](i64 j) VEK_INLINE_LAMBDA { return x[kx + j * incx]; };
  vek_complex8* col = ap;
  for (i64 j = 0; j < n; ++j) {
    const vek_complex8 xj = xs(j);
    const i64 len = upper ? j + 1 : n - j;
    if (xj.re != 0 || xj.im != 0) {
      const vek_complex8 temp = mul(alpha, xj);
      if (upper) {
        for (i64 i = 0; i < j; ++i) col[i] = add(col[i], mul(xs(i), temp));
        col[j] = add(col[j], mul(xj, temp));
      } else {
        col[0] = add(col[0], mul(xj, temp));
        for (i64 i = j + 1; i < n; ++i) col[i - j] = add(col[i - j], mul(xs(i), temp));
      }
    }
    col += len;
  }
}

}  // namespace vek::lapack
