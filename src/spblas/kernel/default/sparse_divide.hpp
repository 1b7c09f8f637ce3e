// The divisions of the sparse solves: one header, so that every solve family divides by a
// diagonal entry in the same way and a reader finds each quotient once.
//
//   exact        x / d, one IEEE division in the value type (float, double);
//   refined      single precision only: x * u with u = (e + e) - ((d * e) * e), e the processor's
//                reciprocal estimate of d (rcpss/rcpps, relative error at most 1.5 * 2^-12), each
//                operation rounded to float in that order (d*e, then times e, then e + e, then the
//                difference, then the product with x). The estimate flushes a result below 2^-126
//                to zero and reads a subnormal d as zero, so u would be 0 near |d| = 2^126 and
//                above, and NaN for a subnormal d; those divisors (subnormal, or
//                2^125 <= |d| < infinity) are divided exactly instead. Which divisors take the
//                exact path is decided from d itself, never from the estimate, so an estimate that
//                does not flush (an emulator may return the exact reciprocal) takes the same path.
//                Every other d keeps u: zero (e infinite, d*e NaN), infinities and NaN give NaN.
//   complex, c   single complex through double: the parts widened exactly, s = g*g + h*h,
//                re = (xr*g + xi*h) / s, im = (xi*g - xr*h) / s, each operation rounded to double,
//                each part rounded to float once. The products of widened floats are exact and
//                s neither overflows nor underflows for a finite nonzero divisor.
//   complex, z   double complex through the x87 extended format (64-bit significand), each
//                operation rounded to it: s = g*g + h*h, R = 1 / s first, then
//                re = R * (xr*g + xi*h), im = R * (xi*g - xr*h), each part rounded to double once.
//
// (g, h) is the divisor as the caller wants it divided by: a conjugating kind passes conj(d).
// Nothing here tests for a zero divisor: IEEE arithmetic gives the infinities and NaN.
#pragma once

#include <cmath>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace vek::sparse::division {

// ---- exact ----

VEK_INLINE float quotient(float x, float d) { return x / d; }
VEK_INLINE double quotient(double x, double d) { return x / d; }

// ---- complex ----

// (xr, xi) / (g, h) for single complex, in double; each part rounded once to float.
VEK_INLINE vek_complex8 quotient(vek_complex8 x, vek_complex8 d) {
  const double xr = x.re, xi = x.im, g = d.re, h = d.im;
  const double s = g * g + h * h;
  const double re = (xr * g + xi * h) / s;
  const double im = (xi * g - xr * h) / s;
  return vek_complex8{static_cast<float>(re), static_cast<float>(im)};
}

// (xr, xi) / (g, h) for double complex, in the extended format through R = 1 / (g*g + h*h);
// each part rounded once to double.
VEK_INLINE vek_complex16 quotient(vek_complex16 x, vek_complex16 d) {
  const long double xr = x.re, xi = x.im, g = d.re, h = d.im;
  const long double s = g * g + h * h;
  const long double r = 1.0L / s;
  const long double re = r * (xr * g + xi * h);
  const long double im = r * (xi * g - xr * h);
  return vek_complex16{static_cast<double>(re), static_cast<double>(im)};
}

// ---- refined reciprocal, single precision ----

// The bounds of the divisors that the estimate cannot serve: below 2^-126 (subnormal) and from
// 2^125 up to the largest finite float.
inline constexpr float smallest_normal = 0x1p-126f;
inline constexpr float estimate_limit = 0x1p125f;

// Whether d is divided exactly on the refined path: 0 < |d| < 2^-126 or 2^125 <= |d| < infinity.
// NaN, zero and infinities are not (their u gives NaN, as the estimate's refinement does).
VEK_INLINE bool divides_exactly(float d) {
  const float a = std::fabs(d);
  return (a > 0.0f && a < smallest_normal) || (a >= estimate_limit && a <= 0x1.fffffep127f);
}

// The estimate of 1 / d (rcpss).
VEK_INLINE float reciprocal_estimate(float d) { return sse::low(sse::rcp_low(sse::set_low(d))); }

// u = (e + e) - ((d * e) * e).
VEK_INLINE float refined_reciprocal(float d) {
  const float e = reciprocal_estimate(d);
  const float de = d * e;
  const float dee = de * e;
  const float two_e = e + e;
  return two_e - dee;
}

// x / d on the refined path: x * u, or x / d for the divisors the estimate cannot serve.
VEK_INLINE float reciprocal_quotient(float x, float d) {
  if (divides_exactly(d)) return x / d;
  return x * refined_reciprocal(d);
}

// The same for four lanes (rcpps): lane j is reciprocal_quotient(x_j, d_j). The exact division
// is formed only when some lane needs it, and then taken in those lanes alone.
VEK_INLINE sse::f4 refined_reciprocal(sse::f4 d) {
  const sse::f4 e = sse::rcp(d);
  const sse::f4 dee = sse::mul(sse::mul(d, e), e);
  return sse::sub(sse::add(e, e), dee);
}
VEK_INLINE sse::f4 divides_exactly(sse::f4 d) {
  const sse::f4 a = sse::bit_and(d, sse::abs_mask<float>());
  const sse::f4 tiny = sse::bit_and(sse::cmp_gt(a, sse::zero<float>()), sse::cmp_lt(a, sse::splat(smallest_normal)));
  const sse::f4 huge =
      sse::bit_and(sse::cmp_le(sse::splat(estimate_limit), a), sse::cmp_le(a, sse::splat(0x1.fffffep127f)));
  return sse::bit_or(tiny, huge);
}
VEK_INLINE sse::f4 reciprocal_quotient(sse::f4 x, sse::f4 d) {
  const sse::f4 q = sse::mul(x, refined_reciprocal(d));
  const sse::f4 exact = divides_exactly(d);
  if (sse::movemask(exact) == 0) return q;
  return sse::bit_or(sse::bit_and(exact, sse::div(x, d)), sse::bit_andnot(exact, q));
}

}  // namespace vek::sparse::division
