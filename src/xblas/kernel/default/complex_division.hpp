// The scaled complex division of the triangular solves with a complex matrix: (a + ib) / (c + id)
// by Smith's method, with power-of-two scaling of numerator and divisor against overflow and
// underflow of the intermediate terms and a result scale g that undoes it.
//
// Five variants, by the types of numerator and divisor:
//   single-by-single          single numerator and divisor, quotient rounded to single;
//   double-by-single          double numerator, single divisor;
//   double-by-double          double numerator and divisor;
//   double-double-by-single   double-double numerator, single divisor;
//   double-double-by-double   double-double numerator, double divisor.
// Each operand is scaled by the set of its own type (single: 2^-101 < . <= (2 - 2^-23)*2^123,
// up 2^49; double: 2^-968 < . <= (2 - 2^-52)*2^1019, up 2^107; double-double numerator: 2^-917
// < . <= (2 - 2^-52)*2^1019, up 2^209), down by 1/16 in the operand's own precision. The ratio r
// of the smaller to the larger divisor part is a single quotient only in the single-by-single
// variant; wherever the numerator is double or double-double it is the double quotient of the
// widened parts, so that a single divisor costs no accuracy of a double result.
//
// Order, per variant with a single or double numerator:
//   A := |a| if |a| > |b| else |b|; C := |c| if |c| > |d| else |d| (in double, unscaled); g := 1;
//   A > large(num): a, b *= 1/16, g := 16;  C > large(div): c, d *= 1/16, g := g/16;
//   A < small(num): a, b *= up(num), g := g/up(num);  C < small(div): c, d *= up(div), g := g*up(div)
//   (a single part scaled up in double and rounded back, exact); a NaN fails every test;
//   |c| > |d| (unscaled, strictly): r := d/c; t := 1/(c + d*r); re := (b*r + a)*t; im := (b - a*r)*t;
//   else: r := c/d; t := 1/(d + c*r); re := (a*r + b)*t; im := (b*r - a)*t;
//   re := re*g, im := im*g (single-by-single: then rounded to single).
// The double-double variants scale the numerator by dd_div_d(., 16) and dd_mul_d(., 2^209) and
// form D := c + d*r (or d + c*r) as (p, e) := two_product(r, d); (s, f) := two_sum(p, c);
// D := renormalise(s, f + e); X := (b (x) r) (+) a, Y := b (+) -(a (x) r) (else X := (a (x) r) (+) b,
// Y := (b (x) r) (+) -a); re := X / D, im := Y / D (div_dd); then re, im (x) g when g is not 1.
// A zero divisor gives r = 0/0, NaN in both parts.
#pragma once

#include <cmath>
#include <type_traits>

#include "common/double_double.hpp"
#include "common/inline.hpp"
#include "common/vek_types.hpp"

namespace vek::xblas::division {

struct scaling {
  double large, small, up;
};
inline constexpr scaling single_set{0x1.fffffep+123, 0x1p-101, 0x1p+49};
inline constexpr scaling double_set{0x1.fffffffffffffp+1019, 0x1p-968, 0x1p+107};
inline constexpr scaling double_double_set{0x1.fffffffffffffp+1019, 0x1p-917, 0x1p+209};

template <class V>
inline constexpr scaling set_of = std::is_same_v<V, float> ? single_set : double_set;

VEK_INLINE double larger_magnitude(double p, double q) { return std::fabs(p) > std::fabs(q) ? std::fabs(p) : std::fabs(q); }

// A part scaled up by a power of two: in double and rounded back for a single part (exact).
template <class V>
VEK_INLINE V scaled_up(V v, double up) {
  return static_cast<V>(static_cast<double>(v) * up);
}

// The ratio of two divisor parts: a single quotient in the single-by-single variant, the double
// quotient of the widened parts otherwise.
template <class N, class D>
VEK_INLINE double ratio(D p, D q) {
  if constexpr (std::is_same_v<N, float>)
    return static_cast<double>(p / q);
  else
    return static_cast<double>(p) / static_cast<double>(q);
}

// (a + ib) / (c + id) for a single or double numerator; the quotient in the numerator's type.
template <class N, class D>
VEK_INLINE complex_t<N> divide(N a, N b, D c, D d) {
  static_assert(!std::is_same_v<N, float> || std::is_same_v<D, float>);
  constexpr scaling ns = set_of<N>;
  double mag_n = larger_magnitude(a, b), mag_d = larger_magnitude(c, d);
  bool c_larger = std::fabs(static_cast<double>(c)) > std::fabs(static_cast<double>(d));
  double g = 1.0;
  if (mag_n > ns.large) {
    a = a * static_cast<N>(0.0625), b = b * static_cast<N>(0.0625);
    g = 16.0;
  }
  if (mag_d > set_of<D>.large) {
    c = c * static_cast<D>(0.0625), d = d * static_cast<D>(0.0625);
    g = g * 0.0625;
  }
  if (mag_n < ns.small) {
    a = scaled_up(a, ns.up), b = scaled_up(b, ns.up);
    g = g / ns.up;
  }
  if (mag_d < set_of<D>.small) {
    c = scaled_up(c, set_of<D>.up), d = scaled_up(d, set_of<D>.up);
    g = g * set_of<D>.up;
  }
  double aw = a, bw = b, cw = c, dw = d, re, im;
  if (c_larger) {
    double r = ratio<N>(d, c);
    double t = 1.0 / (cw + dw * r);
    re = (bw * r + aw) * t;
    im = (bw - aw * r) * t;
  } else {
    double r = ratio<N>(c, d);
    double t = 1.0 / (dw + cw * r);
    re = (aw * r + bw) * t;
    im = (bw * r - aw) * t;
  }
  re = re * g, im = im * g;
  return complex_t<N>{static_cast<N>(re), static_cast<N>(im)};
}

// (a + ib) / (c + id) for a double-double numerator and a single or double divisor.
template <dd::guard G, class D>
VEK_INLINE dd::cdd divide(dd::dd a, dd::dd b, D c, D d) {
  constexpr scaling ns = double_double_set;
  double mag_n = larger_magnitude(a.head, b.head), mag_d = larger_magnitude(c, d);
  bool c_larger = std::fabs(static_cast<double>(c)) > std::fabs(static_cast<double>(d));
  double g = 1.0;
  if (mag_n > ns.large) {
    a = dd::div_double<G>(a, 16.0), b = dd::div_double<G>(b, 16.0);
    g = 16.0;
  }
  if (mag_d > set_of<D>.large) {
    c = c * static_cast<D>(0.0625), d = d * static_cast<D>(0.0625);
    g = g * 0.0625;
  }
  if (mag_n < ns.small) {
    a = dd::times_double<G>(a, ns.up), b = dd::times_double<G>(b, ns.up);
    g = g / ns.up;
  }
  if (mag_d < set_of<D>.small) {
    c = scaled_up(c, set_of<D>.up), d = scaled_up(d, set_of<D>.up);
    g = g * set_of<D>.up;
  }
  double cw = c, dw = d;
  // D := big + small*r in double-double: the product's error joins the sum's before the
  // renormalisation.
  auto denominator = [](double big, double small, double r) VEK_INLINE_LAMBDA {
    dd::dd p = dd::two_product<G>(r, small);
    dd::dd s = dd::two_sum<G>(p.head, big);
    return dd::renormalise<G>(s.head, s.tail + p.tail);
  };
  dd::dd den, x, y;
  if (c_larger) {
    double r = dw / cw;
    den = denominator(cw, dw, r);
    x = dd::add<G>(dd::times_double<G>(b, r), a);
    y = dd::add<G>(b, dd::neg(dd::times_double<G>(a, r)));
  } else {
    double r = cw / dw;
    den = denominator(dw, cw, r);
    x = dd::add<G>(dd::times_double<G>(a, r), b);
    y = dd::add<G>(dd::times_double<G>(b, r), dd::neg(a));
  }
  dd::cdd q{dd::div_dd<G>(x, den), dd::div_dd<G>(y, den)};
  if (g != 1.0) q = dd::cdd{dd::times_double<G>(q.re, g), dd::times_double<G>(q.im, g)};
  return q;
}

}  // namespace vek::xblas::division
