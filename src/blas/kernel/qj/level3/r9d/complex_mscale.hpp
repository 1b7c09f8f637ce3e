// Complex vector arithmetic shared by the complex output scaling and the plain complex GEMM, and
// the scaling itself: C := s*C over an m by n column-major block, or +0 stored without reading C.
//
// One template per routine, over the element type E (vek_complex8 or vek_complex16). The traits
// cx<E> hide the lane layout: a 16-byte vector holds `lanes` consecutive elements (two single-
// complex or one double-complex), real part first. Every complex product is formed as
//   re = x.re*y.re - x.im*y.im,  im = x.re*y.im + x.im*y.re
// with four rounded multiplications, one subtraction and one addition (the SSE3 alternating
// subtract/add): the same bits, lane for lane, as the scalar formula, whichever operand is x
// (multiplication and addition are commutative in IEEE arithmetic).
//
// Every element access here assumes no alignment (the callers' arrays may start anywhere), so the
// results never depend on where C lies; alignment only decides which elements are taken alone.
#pragma once

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::complex_ops {

#define CPLX_INLINE inline __attribute__((always_inline))

// For the column-update steps: register-pressure-aware scheduling before register allocation.
// Without it the compiler forms all products of a step ahead of the chain of additions that
// consumes them in order, runs out of registers and spills them.
#define CPLX_KERNEL __attribute__((flatten, optimize("schedule-insns", "sched-pressure")))

// Calls f(integral_constant<int, 0>) .. f(integral_constant<int, N-1>) in order.
template <int N, class F>
CPLX_INLINE void unroll(F&& f) {
  [&]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline)) {
    (f(std::integral_constant<int, I>{}), ...);
  }(std::make_integer_sequence<int, N>{});
}

template <class E>
struct cx;

// Single complex: two elements per vector, lanes (re0, im0, re1, im1).
template <>
struct cx<vek_complex8> {
  using E = vek_complex8;
  using R = float;
  using V = __m128;
  static constexpr int lanes = 2;

  static CPLX_INLINE V zero() { return _mm_setzero_ps(); }
  // `lanes` consecutive elements, or (Half) one element in the low half and zero above.
  template <bool Half = false>
  static CPLX_INLINE V load(const E* p) {
    if constexpr (Half) return vek::load8(p);
    else return vek::load16_ps(p);
  }
  template <bool Half = false>
  static CPLX_INLINE void store(E* p, V v) {
    if constexpr (Half) vek::store8(p, v);
    else vek::store16(p, v);
  }
  // The element at p0 in the low half, the one at p1 in the high half.
  static CPLX_INLINE V gather(const E* p0, const E* p1) { return vek::load8x2(p0, p1); }
  // The element at p in every element slot.
  static CPLX_INLINE V bcast(const E* p) {
    const V v = vek::load8(p);
    return _mm_movelh_ps(v, v);
  }
  // The real and the imaginary part of the element at p, each in every lane; Conj negates the
  // imaginary part.
  template <bool Conj>
  static CPLX_INLINE void bcast_parts(const E* p, V& re, V& im) {
    V v = bcast(p);
    if constexpr (Conj) v = vxor(v, conj_mask());
    re = dup_re(v);
    im = dup_im(v);
  }
  // Per element: (re, re), (im, im), (im, re).
  static CPLX_INLINE V dup_re(V v) { return _mm_moveldup_ps(v); }
  static CPLX_INLINE V dup_im(V v) { return _mm_movehdup_ps(v); }
  static CPLX_INLINE V swap(V v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
  // Lane L of v in every lane.
  template <int L>
  static CPLX_INLINE V lane(V v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(L, L, L, L));
  }
  // The scalar value s.re (s.im) in every lane.
  static CPLX_INLINE V set_re(E s) { return _mm_set1_ps(s.re); }
  static CPLX_INLINE V set_im(E s) { return _mm_set1_ps(s.im); }
  // Sign bits of the imaginary parts: xor with it conjugates.
  static CPLX_INLINE V conj_mask() { return _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0)); }
  static CPLX_INLINE V add(V x, V y) { return _mm_add_ps(x, y); }
  static CPLX_INLINE V mul(V x, V y) { return _mm_mul_ps(x, y); }
  static CPLX_INLINE V addsub(V x, V y) { return _mm_addsub_ps(x, y); }
  static CPLX_INLINE V vxor(V x, V y) { return _mm_xor_ps(x, y); }
};

// Double complex: one element per vector, lanes (re, im).
template <>
struct cx<vek_complex16> {
  using E = vek_complex16;
  using R = double;
  using V = __m128d;
  static constexpr int lanes = 1;

  static CPLX_INLINE V zero() { return _mm_setzero_pd(); }
  template <bool Half = false>
  static CPLX_INLINE V load(const E* p) {
    static_assert(!Half, "a double-complex vector holds one element");
    return vek::load16_pd(p);
  }
  template <bool Half = false>
  static CPLX_INLINE void store(E* p, V v) {
    static_assert(!Half, "a double-complex vector holds one element");
    vek::store16(p, v);
  }
  static CPLX_INLINE V gather(const E* p0, const E*) { return load(p0); }
  static CPLX_INLINE V bcast(const E* p) { return load(p); }
  template <bool Conj>
  static CPLX_INLINE void bcast_parts(const E* p, V& re, V& im) {
    re = _mm_set1_pd(vek::load_as<double>(p, 0));
    im = _mm_set1_pd(vek::load_as<double>(p, 1));
    if constexpr (Conj) im = _mm_xor_pd(im, _mm_set1_pd(-0.0));
  }
  static CPLX_INLINE V dup_re(V v) { return _mm_unpacklo_pd(v, v); }
  static CPLX_INLINE V dup_im(V v) { return _mm_unpackhi_pd(v, v); }
  static CPLX_INLINE V swap(V v) { return _mm_shuffle_pd(v, v, 1); }
  static CPLX_INLINE V set_re(E s) { return _mm_set1_pd(s.re); }
  static CPLX_INLINE V set_im(E s) { return _mm_set1_pd(s.im); }
  static CPLX_INLINE V conj_mask() { return _mm_set_pd(-0.0, 0.0); }
  static CPLX_INLINE V add(V x, V y) { return _mm_add_pd(x, y); }
  static CPLX_INLINE V mul(V x, V y) { return _mm_mul_pd(x, y); }
  static CPLX_INLINE V addsub(V x, V y) { return _mm_addsub_pd(x, y); }
  static CPLX_INLINE V vxor(V x, V y) { return _mm_xor_pd(x, y); }
};

// x*y per element, y given as its real part and its imaginary part broadcast over the element
// (yre = (y.re, y.re), yim = (y.im, y.im)); sx = swap(x) when the caller has it already.
template <class O, class V>
CPLX_INLINE V cmul_split(V x, V sx, V yre, V yim) {
  return O::addsub(O::mul(x, yre), O::mul(sx, yim));
}
template <class O, class V>
CPLX_INLINE V cmul_split(V x, V yre, V yim) {
  return cmul_split<O>(x, O::swap(x), yre, yim);
}
// x*y per element, both varying.
template <class O, class V>
CPLX_INLINE V cmul(V x, V y) {
  return cmul_split<O>(x, O::dup_re(y), O::dup_im(y));
}

// The two parts of a scalar, each broadcast over every lane.
template <class O>
struct scalar_split {
  typename O::V re, im;
  explicit CPLX_INLINE scalar_split(typename O::E s) : re(O::set_re(s)), im(O::set_im(s)) {}
};

// Walks the rows [0, m) of a column: f(i, nvec, half) for blocks of U vectors (U*lanes rows),
// then single vectors, then (single complex) the one element left, taken in a half vector.
template <class O, int U, class F>
CPLX_INLINE void for_rows(std::int64_t i, std::int64_t m, F&& f) {
  constexpr std::int64_t step = U * O::lanes;
  for (; i + step <= m; i += step) f(i, std::integral_constant<int, U>{}, std::false_type{});
  if constexpr (U > 1) {
    for (; i + O::lanes <= m; i += O::lanes) f(i, std::integral_constant<int, 1>{}, std::false_type{});
  }
  if constexpr (O::lanes > 1) {
    if (i < m) f(i, std::integral_constant<int, 1>{}, std::true_type{});
  }
}

}  // namespace vek::complex_ops

namespace vek::complex_scale {

using complex_ops::cx;

// Rows [0, m) of the column at c become s*c. A single-complex column 8 bytes past a 16-byte
// boundary takes its first element alone, so that the pairs after it do not straddle lines.
template <class E>
inline void scale_column(i64 m, const complex_ops::scalar_split<cx<E>>& s, E* c) {
  using O = cx<E>;
  i64 i = 0;
  auto one = [&](auto half, i64 r) __attribute__((always_inline)) {
    const typename O::V v = O::template load<decltype(half)::value>(c + r);
    O::template store<decltype(half)::value>(c + r, complex_ops::cmul_split<O>(v, s.re, s.im));
  };
  if constexpr (O::lanes > 1) {
    if (m > 0 && (reinterpret_cast<std::uintptr_t>(c) & 15u) == 8u) {
      one(std::true_type{}, 0);
      i = 1;
    }
  }
  complex_ops::for_rows<O, 4>(i, m, [&](i64 r0, auto nvec, auto half) __attribute__((always_inline)) {
    complex_ops::unroll<decltype(nvec)::value>([&](auto q) { one(half, r0 + q * O::lanes); });
  });
}

// Rows [0, m) of the column at c set to (+0, +0), nothing read.
template <class E>
inline void zero_column(i64 m, E* c) {
  std::memset(static_cast<void*>(c), 0, static_cast<std::size_t>(m) * sizeof(E));
}

// C := s*C on the m by n block, the columns four at a time and then one by one; no shortcut for
// any value of s.
template <class E>
inline void scale_block(i64 m, i64 n, E s, E* c, i64 ldc) {
  if (m <= 0 || n <= 0) return;
  const complex_ops::scalar_split<cx<E>> sv(s);
  i64 j = 0;
  for (; j + 4 <= n; j += 4) complex_ops::unroll<4>([&](auto q) { scale_column(m, sv, c + (j + q) * ldc); });
  for (; j < n; ++j) scale_column(m, sv, c + j * ldc);
}

// Zero in the sense of the scalar tests: both parts compare equal to 0 (-0 is zero, NaN is not).
template <class E>
CPLX_INLINE bool is_zero(E s) {
  return s.re == 0 && s.im == 0;
}
template <class E>
CPLX_INLINE bool is_one(E s) {
  return s.re == 1 && s.im == 0;
}

// C := beta*C, or (+0, +0) without reading C when beta is zero; with m or n below 1 nothing is
// read, beta included.
template <class E>
inline void mscale(i64 m, i64 n, const E* beta_at, E* c, i64 ldc) {
  if (m <= 0 || n <= 0) return;
  const E beta = vek::load(beta_at);
  if (is_zero(beta)) {
    for (i64 j = 0; j < n; ++j) zero_column(m, c + j * ldc);
    return;
  }
  scale_block(m, n, beta, c, ldc);
}

}  // namespace vek::complex_scale
