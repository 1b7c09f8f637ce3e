// Complex register sequences shared by the complex output scaling and the plain complex GEMM,
// and the scaling itself: C := s*C over an m by n column-major block, or +0 stored without
// reading C.
//
// One template per routine, over the element type E (vek_complex8 or vek_complex16). A 16-byte
// register holds cplx::per_reg<E> consecutive elements (two single-complex or one double-complex),
// real part first. Every complex product is formed as
//   re = x.re*y.re - x.im*y.im,  im = x.re*y.im + x.im*y.re
// with four rounded multiplications, one subtraction and one addition (cplx::mul_split, the SSE3
// alternating subtract/add): the same bits, lane for lane, as the scalar formula, whichever
// operand is x (multiplication and addition are commutative in IEEE arithmetic).
//
// Every element access here assumes no alignment (the callers' arrays may start anywhere), so the
// results never depend on where C lies; alignment only decides which elements are taken alone.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blas/kernel/qj/level3/r9d/complex_lanes.hpp"
#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::complex_ops {

// For the column-update steps: register-pressure-aware scheduling before register allocation.
// Without it the compiler forms all products of a step ahead of the chain of additions that
// consumes them in order, runs out of registers and spills them.
#define CPLX_KERNEL __attribute__((flatten, optimize("schedule-insns", "sched-pressure")))

using cplx::mul_split;
using cplx::per_reg;
template <class E>
using reg = cplx::reg<E>;

template <class E>
VEK_INLINE reg<E> zero() {
  return sse::zero<part_t<E>>();
}

// per_reg<E> consecutive elements at any address, or (Half, single complex) one element in the
// low half and zero above.
template <bool Half = false, class E>
VEK_INLINE reg<E> load_elems(const E* p) {
  static_assert(!Half || sizeof(E) == 8, "a double-complex register holds one element");
  if constexpr (Half)
    return vek::load8(p);
  else if constexpr (sizeof(E) == 8)
    return vek::load16_ps(p);
  else
    return vek::load16_pd(p);
}
template <bool Half = false, class E>
VEK_INLINE void store_elems(E* p, reg<E> v) {
  static_assert(!Half || sizeof(E) == 8, "a double-complex register holds one element");
  if constexpr (Half)
    vek::store8(p, v);
  else
    vek::store16(p, v);
}
// The element at p0 in the low half, the one at p1 in the high half (single complex); the
// element at p0 (double complex).
VEK_INLINE sse::f4 gather(const vek_complex8* p0, const vek_complex8* p1) { return vek::load8x2(p0, p1); }
VEK_INLINE sse::d2 gather(const vek_complex16* p0, const vek_complex16*) { return load_elems(p0); }
// The element at p in every element slot.
VEK_INLINE sse::f4 bcast(const vek_complex8* p) {
  const sse::f4 v = vek::load8(p);
  return sse::movelh(v, v);
}
VEK_INLINE sse::d2 bcast(const vek_complex16* p) { return load_elems(p); }
// The real and the imaginary part of the element at p, each in every lane; Conj negates the
// imaginary part.
template <bool Conj>
VEK_INLINE void bcast_parts(const vek_complex8* p, sse::f4& re, sse::f4& im) {
  sse::f4 v = bcast(p);
  if constexpr (Conj) v = sse::conj(v);
  re = sse::dup_re(v);
  im = sse::dup_im(v);
}
template <bool Conj>
VEK_INLINE void bcast_parts(const vek_complex16* p, sse::d2& re, sse::d2& im) {
  re = sse::splat(vek::load_as<double>(p, 0));
  im = sse::splat(vek::load_as<double>(p, 1));
  if constexpr (Conj) im = sse::negate(im);
}
// Per element: (re, re), (im, im).
VEK_INLINE sse::f4 dup_re(sse::f4 v) { return sse::dup_re(v); }
VEK_INLINE sse::d2 dup_re(sse::d2 v) { return sse::unpacklo(v, v); }
using sse::dup_im;

// The two parts of a scalar, each broadcast over every lane.
template <class E>
struct scalar_split {
  reg<E> re, im;
  explicit VEK_INLINE scalar_split(E s) : re(sse::splat(s.re)), im(sse::splat(s.im)) {}
};

// Walks the rows [0, m) of a column: f(i, nvec, half) for blocks of U vectors (U*lanes rows),
// then single vectors, then (single complex) the one element left, taken in a half vector.
template <class E, int U, class F>
VEK_INLINE void for_rows(std::int64_t i, std::int64_t m, F&& f) {
  constexpr std::int64_t step = U * per_reg<E>;
  for (; i + step <= m; i += step) f(i, std::integral_constant<int, U>{}, std::false_type{});
  if constexpr (U > 1) {
    for (; i + per_reg<E> <= m; i += per_reg<E>) f(i, std::integral_constant<int, 1>{}, std::false_type{});
  }
  if constexpr (per_reg<E> > 1) {
    if (i < m) f(i, std::integral_constant<int, 1>{}, std::true_type{});
  }
}

}  // namespace vek::complex_ops

namespace vek::complex_scale {

// Rows [0, m) of the column at c become s*c. A single-complex column 8 bytes past a 16-byte
// boundary takes its first element alone, so that the pairs after it do not straddle lines.
template <class E>
inline void scale_column(i64 m, const complex_ops::scalar_split<E>& s, E* c) {
  constexpr int per = cplx::per_reg<E>;
  i64 i = 0;
  auto one = [&](auto half, i64 r) VEK_INLINE_LAMBDA {
    const cplx::reg<E> v = complex_ops::load_elems<decltype(half)::value>(c + r);
    complex_ops::store_elems<decltype(half)::value>(c + r, cplx::mul_split(v, s.re, s.im));
  };
  if constexpr (per > 1) {
    if (m > 0 && (reinterpret_cast<std::uintptr_t>(c) & 15u) == 8u) {
      one(std::true_type{}, 0);
      i = 1;
    }
  }
  complex_ops::for_rows<E, 4>(i, m, [&](i64 r0, auto nvec, auto half) VEK_INLINE_LAMBDA {
    static_for<decltype(nvec)::value>([&](auto q) { one(half, r0 + q * per); });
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
  const complex_ops::scalar_split<E> sv(s);
  i64 j = 0;
  for (; j + 4 <= n; j += 4) static_for<4>([&](auto q) { scale_column(m, sv, c + (j + q) * ldc); });
  for (; j < n; ++j) scale_column(m, sv, c + j * ldc);
}

// C := beta*C, or (+0, +0) without reading C when beta is zero; with m or n below 1 nothing is
// read, beta included.
template <class E>
inline void mscale(i64 m, i64 n, const E* beta_at, E* c, i64 ldc) {
  if (m <= 0 || n <= 0) return;
  const E beta = vek::load(beta_at);
  if (vek::is_zero(beta)) {
    for (i64 j = 0; j < n; ++j) zero_column(m, c + j * ldc);
    return;
  }
  scale_block(m, n, beta, c, ldc);
}

}  // namespace vek::complex_scale
