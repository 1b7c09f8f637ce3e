// Helpers shared by the rank-1 updates, the two-product routines and the real-by-complex gemv:
// complex element access at any byte address, complex products in SSE lanes (which round as the
// shared scalar ones of common/scalar.hpp), the strided walk, and the level-1 kernels by value type.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level2/gemv_complex_lanes.hpp"
#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::gemv_misc {

inline std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
inline i64 iabs(i64 v) { return v < 0 ? -v : v; }

// Array index of logical element k of a strided vector of len elements.
inline i64 walk(i64 len, i64 inc, i64 k) { return start_offset(len, inc) + k * inc; }

// ---- complex values in scalar registers ----
// The arithmetic is the shared one (vek::mul, vek::mul_conj, vek::add, vek::is_zero, vek::is_one
// over complex_t<R>); these move element i of a complex array at any byte address, whatever the
// pointer's own type.
template <class R>
inline complex_t<R> ldc(const void* base, i64 i = 0) {
  return load_as<complex_t<R>>(base, i);
}
template <class R>
inline void stc(void* base, i64 i, complex_t<R> v) {
  store_as<complex_t<R>>(base, i, v);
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
// A register holds W complex elements (two for single, one for double) as (re, im) pairs; the
// products below round exactly as the scalar formulas (gemv_complex_lanes.hpp).
template <class R>
inline constexpr int cplx_per_reg = sse::lanes<R> / 2;

// One complex element at any byte address: in the low half of an f4 (the high half zero), or a
// whole d2; and back.
template <class R>
VEK_INLINE sse::reg<R> load_one(const void* p) {
  if constexpr (sizeof(R) == 4)
    return sse::load_pair(p);
  else
    return sse::loadu_as<double>(p);
}
VEK_INLINE void store_one(void* p, sse::f4 v) { sse::store_pair(p, v); }
VEK_INLINE void store_one(void* p, sse::d2 v) { sse::storeu_as(p, v); }

// The complex element in the low lanes, and for single complex the one in the high lanes.
template <class V>
inline complex_t<sse::elem<V>> low_elem(V v) {
  complex_t<sse::elem<V>> c;
  std::memcpy(&c, &v, sizeof c);
  return c;
}
inline vek_complex8 high_elem(sse::f4 v) {
  float f[4];
  std::memcpy(f, &v, sizeof f);
  return {f[2], f[3]};
}

// v*t for every element of v, t given as its splatted parts: (vr*tr - vi*ti, vi*tr + vr*ti).
using gemv_complex::mul_by_parts;
// conj(a)*x element by element: the product of (ar, -ai) and x, whose sign flip is exact, so it
// rounds as (ar*xr + ai*xi, ar*xi - ai*xr).
template <class V>
VEK_INLINE V mul_conj_lanes(V a, V x) {
  return mul_by_parts(sse::conj(a), sse::dup_re(x), sse::dup_im(x));
}

}  // namespace vek::gemv_misc
