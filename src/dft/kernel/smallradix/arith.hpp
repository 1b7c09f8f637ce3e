// The arithmetic of the small-radix kernels: one complex double per register, real part in the low
// half. Each operation is one instruction sequence of sse.hpp and rounds at most once; i enters
// only as an exchange of halves with the sign mask (-0.0, 0.0) or with the pair (-c, c).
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

}  // namespace vek::dft::smallradix
