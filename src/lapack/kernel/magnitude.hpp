// Magnitudes of the LAPACK helper kernels' entries.
//
// Real: the entry with its sign bit cleared. Complex: sqrt(re*re + im*im) formed without scaling
// in the next wider format and rounded once to the working precision: double for single complex
// (the squares of widened singles are exact, the sum and the root are rounded once each), the
// 80-bit extended format for double complex (64-bit significand, 15-bit exponent), where no
// square of a finite double overflows or underflows. One infinite and one NaN part give NaN.
#pragma once

#include <cmath>
#include <limits>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/vek_kernel_types.h"

namespace vek::lapack {

static_assert(std::numeric_limits<long double>::digits == 64, "the double-complex modulus needs the 80-bit format");

VEK_INLINE float magnitude(float x) { return std::fabs(x); }
VEK_INLINE double magnitude(double x) { return std::fabs(x); }

VEK_INLINE float magnitude(vek_complex8 x) {
  const double re = x.re, im = x.im;
  double m = std::sqrt(re * re + im * im);
  // Kept wide until here: the compiler may not narrow the root itself.
  asm("" : "+x"(m));
  return static_cast<float>(m);
}

VEK_INLINE double magnitude(vek_complex16 x) {
  const long double re = x.re, im = x.im;
  long double m = std::sqrt(re * re + im * im);
  asm("" : "+m"(m));
  return static_cast<double>(m);
}

// The magnitudes of the sse::lanes<R> entries starting at p, lane k from p[k].
VEK_INLINE sse::f4 magnitudes(const float* p) { return sse::bit_and(sse::loadu(p), sse::abs_mask<float>()); }
VEK_INLINE sse::d2 magnitudes(const double* p) { return sse::bit_and(sse::loadu(p), sse::abs_mask<double>()); }
VEK_INLINE sse::f4 magnitudes(const vek_complex8* p) {
  return sse::set_lanes(magnitude(p[0]), magnitude(p[1]), magnitude(p[2]), magnitude(p[3]));
}
VEK_INLINE sse::d2 magnitudes(const vek_complex16* p) { return sse::set_lanes(magnitude(p[0]), magnitude(p[1])); }

}  // namespace vek::lapack
