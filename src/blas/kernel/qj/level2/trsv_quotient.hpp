// The complex quotients of the triangular solves, v / d, each part rounded once.
//
// Single complex: the four parts widened to double; den = dr*dr + di*di, re = (dr*vr + di*vi) / den,
// im = (dr*vi - di*vr) / den in double (the products of widened singles are exact; the two sums,
// den and the two divisions are rounded once each), each part then rounded to single. No scaling
// is needed: no single operand can overflow or underflow den in double.
//
// Double complex: the same formula, s = dr*dr + di*di, re = (vr*dr + vi*di) / s,
// im = (vi*dr - vr*di) / s, evaluated in the 80-bit extended format (64-bit significand, 15-bit
// exponent), so that s neither overflows nor underflows for finite doubles; each part is rounded
// to double once, when it is stored.
//
// No branch, no test of d: a zero d gives (NaN, NaN), even for a zero v.
//
// The wide parts pass an empty asm before they are narrowed: with the operands known to be widened
// narrow values, the compiler would otherwise be free to narrow the division itself, which rounds
// differently (and, for the double-complex quotient, loses the extended range).
#pragma once

#include <limits>

#include "common/inline.hpp"
#include "common/vek_kernel_types.h"

namespace vek {

VEK_INLINE vek_complex8 quotient(vek_complex8 v, vek_complex8 d) {
  const double dr = d.re, di = d.im, vr = v.re, vi = v.im;
  const double den = dr * dr + di * di;
  double re = (dr * vr + di * vi) / den, im = (dr * vi - di * vr) / den;
  asm("" : "+x"(re), "+x"(im));
  return vek_complex8{static_cast<float>(re), static_cast<float>(im)};
}

static_assert(std::numeric_limits<long double>::digits == 64, "the double-complex quotient needs the 80-bit format");

VEK_INLINE vek_complex16 quotient(vek_complex16 v, vek_complex16 d) {
  const long double dr = d.re, di = d.im, vr = v.re, vi = v.im;
  const long double s = dr * dr + di * di;
  long double re = (vr * dr + vi * di) / s, im = (vi * dr - vr * di) / s;
  asm("" : "+m"(re), "+m"(im));
  return vek_complex16{static_cast<double>(re), static_cast<double>(im)};
}

}  // namespace vek
