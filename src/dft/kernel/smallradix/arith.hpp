// The arithmetics the small-radix forms run in. simd_arith is the kernels': one complex double per
// register, real part in the low half. Each operation is one instruction sequence of sse.hpp and
// rounds at most once; i enters only as an exchange of halves with the sign mask (-0.0, 0.0) or with
// the pair (-c, c). scalar_arith is the same arithmetic part by part on two doubles, operation for
// operation and operand for operand, so a form run in it gives the kernel's bits; the tests run the
// forms in it (and in a counting arithmetic built on it) as the model of the kernels.
#pragma once

#include "common/sse.hpp"

namespace vek::dft::smallradix {

struct simd_arith {
  using value = sse::d2;
  static VEK_INLINE sse::d2 add(sse::d2 a, sse::d2 b) { return sse::add(a, b); }
  static VEK_INLINE sse::d2 sub(sse::d2 a, sse::d2 b) { return sse::sub(a, b); }
  static VEK_INLINE sse::d2 mulc(sse::d2 v, double c) { return sse::mul(v, sse::splat(c)); }
  static VEK_INLINE sse::d2 mul_ic(sse::d2 v, double c) { return sse::mul(sse::swap_parts(v), sse::set_lanes(-c, c)); }
  static VEK_INLINE sse::d2 times_i(sse::d2 v) { return sse::bit_xor(sse::swap_parts(v), sse::set_lanes(-0.0, 0.0)); }
  static VEK_INLINE sse::d2 neg(sse::d2 v) { return sse::bit_xor(v, sse::sign_mask<double>()); }
};

struct scalar_value {
  double re, im;
};
struct scalar_arith {
  using value = scalar_value;
  static scalar_value add(scalar_value a, scalar_value b) { return {a.re + b.re, a.im + b.im}; }
  static scalar_value sub(scalar_value a, scalar_value b) { return {a.re - b.re, a.im - b.im}; }
  static scalar_value mulc(scalar_value v, double c) { return {v.re * c, v.im * c}; }
  // The halves exchanged, then lane by lane times (-c, c).
  static scalar_value mul_ic(scalar_value v, double c) { return {v.im * -c, v.re * c}; }
  static scalar_value times_i(scalar_value v) { return {-v.im, v.re}; }
  static scalar_value neg(scalar_value v) { return {-v.re, -v.im}; }
};

}  // namespace vek::dft::smallradix
