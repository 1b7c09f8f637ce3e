// Helpers shared by the rank-1 updates, the two-product routines and the real-by-complex gemv:
// complex element access at any byte address, complex arithmetic in its fixed order (scalar and in SSE
// lanes, which round the same way), the strided walk, and the level-1 kernels by value type.
#pragma once

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blas/kernel/qj/level1/level1.h"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::gemv_misc {

inline std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
inline i64 iabs(i64 v) { return v < 0 ? -v : v; }

// Array index of logical element k of a strided vector of len elements.
inline i64 walk(i64 len, i64 inc, i64 k) { return start_offset(len, inc) + k * inc; }

// ---- complex values in scalar registers ----
template <class R>
struct cx {
  R re, im;
};
// Element i of a complex array at any byte address, whatever the pointer's own type.
template <class R>
inline cx<R> ldc(const void* base, i64 i = 0) {
  return load_as<cx<R>>(base, i);
}
template <class R>
inline void stc(void* base, i64 i, cx<R> v) {
  store_as<cx<R>>(base, i, v);
}
// p*q = (pr*qr - pi*qi, pr*qi + pi*qr): four rounded products, then the difference and the sum.
template <class R>
inline cx<R> mul(cx<R> p, cx<R> q) {
  return {p.re * q.re - p.im * q.im, p.re * q.im + p.im * q.re};
}
// conj(a)*x = (ar*xr + ai*xi, ar*xi - ai*xr).
template <class R>
inline cx<R> mulc(cx<R> a, cx<R> x) {
  return {a.re * x.re + a.im * x.im, a.re * x.im - a.im * x.re};
}
template <class R>
inline cx<R> add(cx<R> a, cx<R> b) {
  return {a.re + b.re, a.im + b.im};
}
// Exact comparisons: a NaN in either part makes a value neither zero nor one.
template <class R>
inline bool is_zero(cx<R> v) {
  return v.re == R(0) && v.im == R(0);
}
template <class R>
inline bool is_one(cx<R> v) {
  return v.re == R(1) && v.im == R(0);
}

// The value types behind the C complex types.
template <class C>
using re_t = part_t<C>;

// Stores zero into the count elements of a strided vector without reading them.
template <class T>
inline void zero_strided(i64 count, void* y, i64 inc) {
  const T z{};
  const i64 step = iabs(inc);
  i64 k = 0;
  if (step != 0)
    for (; k + 8 <= count; k += 8)
      for (int u = 0; u < 8; ++u) store_as<T>(y, (k + u) * step, z);
  for (; k < count; ++k) store_as<T>(y, k * step, z);
}

// ---- the level-1 kernels by value type ----
template <class T>
struct blas1;
template <>
struct blas1<double> {
  static void axpy(const i64* n, const double* a, const double* x, const i64* incx, double* y, const i64* incy) {
    vek_blas_qj_xdaxpy(n, a, x, incx, y, incy);
  }
  static double dot(const i64* n, const double* x, const i64* incx, const double* y, const i64* incy) {
    return vek_blas_qj_xddot(n, x, incx, y, incy);
  }
  static void scal(const i64* n, const double* a, double* x, const i64* incx) { vek_blas_qj_dscal(n, a, x, incx); }
};
template <>
struct blas1<float> {
  static void axpy(const i64* n, const float* a, const float* x, const i64* incx, float* y, const i64* incy) {
    vek_blas_qj_xsaxpy(n, a, x, incx, y, incy);
  }
  static float dot(const i64* n, const float* x, const i64* incx, const float* y, const i64* incy) {
    return vek_blas_qj_xsdot(n, x, incx, y, incy);
  }
  static void scal(const i64* n, const float* a, float* x, const i64* incx) { vek_blas_qj_sscal(n, a, x, incx); }
};
template <>
struct blas1<vek_complex8> {
  using C = vek_complex8;
  static void axpy(const i64* n, const C* a, const C* x, const i64* incx, C* y, const i64* incy) {
    vek_blas_qj_xcaxpy(n, a, x, incx, y, incy);
  }
  // The sum over i of conj(x(i))*y(i).
  static void dotc(C* r, const i64* n, const C* x, const i64* incx, const C* y, const i64* incy) {
    vek_blas_qj_xcdotc(r, n, x, incx, y, incy);
  }
  static void scal(const i64* n, const C* a, C* x, const i64* incx) { vek_blas_qj_cscal(n, a, x, incx); }
};
template <>
struct blas1<vek_complex16> {
  using C = vek_complex16;
  static void axpy(const i64* n, const C* a, const C* x, const i64* incx, C* y, const i64* incy) {
    vek_blas_qj_xzaxpy(n, a, x, incx, y, incy);
  }
  static void dotc(C* r, const i64* n, const C* x, const i64* incx, const C* y, const i64* incy) {
    vek_blas_qj_zdotc(r, n, x, incx, y, incy);
  }
  static void scal(const i64* n, const C* a, C* x, const i64* incx) { vek_blas_qj_zscal(n, a, x, incx); }
};

// ---- complex values in SSE lanes ----
// A vector holds W complex elements (two for single, one for double) as (re, im) pairs. The lane
// operations below compute exactly the scalar formulas above, one rounding per operation.
template <class R>
struct csimd;

template <>
struct csimd<double> {
  using V = __m128d;
  static constexpr int W = 1;
  static V load(const void* p) { return _mm_load_pd(static_cast<const double*>(p)); }
  static V loadu(const void* p) { return load16_pd(p); }
  static void store(void* p, V v) { _mm_store_pd(static_cast<double*>(p), v); }
  static void storeu(void* p, V v) { store16(p, v); }
  // One element, any byte address.
  static V load1(const void* p) { return loadu(p); }
  static void store1(void* p, V v) { storeu(p, v); }
  static V zero() { return _mm_setzero_pd(); }
  static V splat(double v) { return _mm_set1_pd(v); }
  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V swap(V v) { return _mm_shuffle_pd(v, v, 1); }
  static V dup_re(V v) { return _mm_movedup_pd(v); }
  static V dup_im(V v) { return _mm_unpackhi_pd(v, v); }
  static V neg_im(V v) { return _mm_xor_pd(v, _mm_set_pd(-0.0, 0.0)); }
  static cx<double> low(V v) {
    cx<double> c;
    std::memcpy(&c, &v, sizeof c);
    return c;
  }
};

template <>
struct csimd<float> {
  using V = __m128;
  static constexpr int W = 2;
  static V load(const void* p) { return _mm_load_ps(static_cast<const float*>(p)); }
  static V loadu(const void* p) { return load16_ps(p); }
  static void store(void* p, V v) { _mm_store_ps(static_cast<float*>(p), v); }
  static void storeu(void* p, V v) { store16(p, v); }
  // One element in the low half (the high half zero), any byte address.
  static V load1(const void* p) { return load8(p); }
  static void store1(void* p, V v) { store8(p, v); }
  // Two elements from two addresses.
  static V load_pair(const void* p0, const void* p1) { return load8x2(p0, p1); }
  static V zero() { return _mm_setzero_ps(); }
  static V splat(float v) { return _mm_set1_ps(v); }
  static V add(V a, V b) { return _mm_add_ps(a, b); }
  static V swap(V v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
  static V dup_re(V v) { return _mm_moveldup_ps(v); }
  static V dup_im(V v) { return _mm_movehdup_ps(v); }
  static V neg_im(V v) { return _mm_xor_ps(v, _mm_set_ps(-0.0f, 0.0f, -0.0f, 0.0f)); }
  static cx<float> low(V v) {
    cx<float> c;
    std::memcpy(&c, &v, sizeof c);
    return c;
  }
  static cx<float> high(V v) {
    float f[4];
    std::memcpy(f, &v, sizeof f);
    return {f[2], f[3]};
  }
};

// v*t for every element of v, t given as its splatted parts: (vr*tr - vi*ti, vi*tr + vr*ti).
template <class R>
inline typename csimd<R>::V cmul_by(typename csimd<R>::V v, typename csimd<R>::V tr, typename csimd<R>::V ti) {
  using S = csimd<R>;
  if constexpr (std::is_same_v<R, double>)
    return _mm_addsub_pd(_mm_mul_pd(v, tr), _mm_mul_pd(S::swap(v), ti));
  else
    return _mm_addsub_ps(_mm_mul_ps(v, tr), _mm_mul_ps(S::swap(v), ti));
}
// u*v element by element.
template <class R>
inline typename csimd<R>::V cmul(typename csimd<R>::V u, typename csimd<R>::V v) {
  return cmul_by<R>(u, csimd<R>::dup_re(v), csimd<R>::dup_im(v));
}
// conj(a)*x element by element: the product of (ar, -ai) and x, whose sign flip is exact, so it
// rounds as (ar*xr + ai*xi, ar*xi - ai*xr).
template <class R>
inline typename csimd<R>::V cmulc(typename csimd<R>::V a, typename csimd<R>::V x) {
  return cmul<R>(csimd<R>::neg_im(a), x);
}

}  // namespace vek::gemv_misc
