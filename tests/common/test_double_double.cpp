// The double-double operations against their worked values and against __float128: a product's
// head and error sum to the exact product, a two-sum's to the exact sum, and every renormalised
// result has head = RN(head + tail). Random and adversarial exponents, the split threshold and
// the largest double; the guarded variants agree bit for bit with the plain ones wherever the
// plain sequence stays finite.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

#include "common/double_double.hpp"
#include "common/sse.hpp"

namespace {

using namespace vek::dd;
using q = __float128;

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(dd a, dd b) { return same(a.head, b.head) && same(a.tail, b.tail); }
double rn(q v) { return static_cast<double>(v); }

const double eps30 = std::ldexp(1.0, -30);

TEST(DoubleDouble, WorkedValues) {
  // two-product, two-sum, (+), times-double, plus-double of the frame's and the solves' examples
  EXPECT_TRUE(same(two_product(1 + eps30, 1 + eps30), dd{1 + 2 * eps30, std::ldexp(1.0, -60)}));
  EXPECT_TRUE(same(two_product(1 + eps30, 1 - eps30), dd{1.0, -std::ldexp(1.0, -60)}));
  EXPECT_TRUE(same(two_sum(1.0, std::ldexp(1.0, -60)), dd{1.0, std::ldexp(1.0, -60)}));
  EXPECT_TRUE(same(two_sum(std::ldexp(1.0, -60), 1.0), dd{1.0, std::ldexp(1.0, -60)}));
  EXPECT_TRUE(same(add(dd{1.0, std::ldexp(1.0, -60)}, dd{-1.0, 0.0}), dd{std::ldexp(1.0, -60), 0.0}));
  EXPECT_TRUE(same(add_double_short(dd{1.0, std::ldexp(1.0, -60)}, std::ldexp(1.0, -53)),
                   dd{1 + std::ldexp(1.0, -52), -std::ldexp(1.0, -53) + std::ldexp(1.0, -60)}));
  EXPECT_TRUE(same(times_double(dd{1.0, std::ldexp(1.0, -60)}, 3.0), dd{3.0, 3 * std::ldexp(1.0, -60)}));
  EXPECT_EQ(to_single(dd{1 + std::ldexp(1.0, -24), std::ldexp(1.0, -80)}), 1.0f);
  halves s = split(static_cast<double>(1.2345678f));
  EXPECT_TRUE(same(s.hi, static_cast<double>(1.2345678f)) && same(s.lo, 0.0));
  // accumulation of 1e16, 1, -1e16 by the short step: head 1 (double arithmetic gives 0)
  dd acc{0.0, 0.0};
  for (double v : {1e16, 1.0, -1e16}) acc = add_double_short(acc, v);
  EXPECT_EQ(acc.head, 1.0);
  // an accumulator of -0 products stays +0
  dd z{0.0, 0.0};
  z = add(z, dd{-0.0, 0.0});
  EXPECT_TRUE(same(z.head, 0.0));
  // plus double: the full addition with an explicit +0 tail, and the short step, agree in value
  dd m = add_double(dd{1.0, std::ldexp(1.0, -60)}, std::ldexp(1.0, -53));
  EXPECT_TRUE(same(m, add(dd{1.0, std::ldexp(1.0, -60)}, dd{std::ldexp(1.0, -53), 0.0})));
  EXPECT_EQ(m.head, 1 + std::ldexp(1.0, -52));
  EXPECT_TRUE(same(add_product(dd{0.0, 0.0}, 1 + eps30, 1 + eps30), two_product(1 + eps30, 1 + eps30)));
  // quotients: 1/3 to double-double accuracy, and an exact one
  dd third = div_double(dd{1.0, 0.0}, 3.0);
  EXPECT_EQ(rn(static_cast<q>(third.head) + third.tail - static_cast<q>(1) / 3) == 0.0, false);
  EXPECT_LT(std::fabs(rn((static_cast<q>(third.head) + third.tail) * 3 - 1)), 1e-31);
  EXPECT_TRUE(same(div_double(dd{6.0, 0.0}, 3.0), dd{2.0, 0.0}));
  dd third2 = div_dd(dd{1.0, 0.0}, dd{3.0, 0.0});
  EXPECT_LT(std::fabs(rn((static_cast<q>(third2.head) + third2.tail) * 3 - 1)), 1e-31);
  dd r = div_dd(dd{10.0, std::ldexp(1.0, -50)}, dd{2.0, std::ldexp(1.0, -55)});
  q exact = (static_cast<q>(10.0) + std::ldexp(1.0, -50)) / (static_cast<q>(2.0) + std::ldexp(1.0, -55));
  EXPECT_LT(std::fabs(rn((static_cast<q>(r.head) + r.tail - exact) / exact)), 1e-30);
}

TEST(DoubleDouble, ComplexProducts) {
  vek_complex16 a{1.0, 2.0}, b{3.0, 4.0};
  cdd p = complex_two_product(a, b), c = complex_two_product_cross(a, b), e = complex_exact_product(a, b);
  for (const cdd& v : {p, c, e}) {
    EXPECT_EQ(v.re.head, -5.0);
    EXPECT_EQ(v.im.head, 10.0);
  }
  cdd m = complex_times_complex(cdd{{1.0, 0.0}, {2.0, 0.0}}, b);
  EXPECT_EQ(m.re.head, -5.0);
  EXPECT_EQ(m.im.head, 10.0);
  cdd t = times_complex(dd{2.0, 0.0}, b);
  EXPECT_EQ(t.re.head, 6.0);
  EXPECT_EQ(t.im.head, 8.0);
  cdd d = real_times_complex(1 + eps30, vek_complex16{1 + eps30, 1 - eps30});
  EXPECT_TRUE(same(d.re, two_product(1 + eps30, 1 + eps30)));
  EXPECT_TRUE(same(d.im, two_product(1 + eps30, 1 - eps30)));
  // the exact parts of a complex product of near-cancelling values
  vek_complex16 u{1 + eps30, 1 + 2 * eps30}, v{1 + 2 * eps30, 1 + eps30};
  cdd w = complex_two_product(u, v);
  q re = static_cast<q>(u.re) * v.re - static_cast<q>(u.im) * v.im;
  EXPECT_EQ(static_cast<q>(w.re.head) + w.re.tail, re);
}

// A double with a random significand and an exponent drawn from [lo, hi].
double random_double(std::mt19937_64& g, int lo, int hi) {
  double m = std::uniform_real_distribution<double>(1.0, 2.0)(g);
  if (g() & 1) m = -m;
  return std::ldexp(m, std::uniform_int_distribution<int>(lo, hi)(g));
}

template <guard G>
void identities(double a, double b) {
  dd p = two_product<G>(a, b);
  q exact = static_cast<q>(a) * b;
  ASSERT_EQ(p.head, rn(exact)) << a << " * " << b;
  if (std::isfinite(p.head) && std::fabs(p.head) > 0x1p-969)  // no partial product below the normal range
    ASSERT_EQ(static_cast<q>(p.head) + p.tail, exact) << std::hexfloat << a << " * " << b;
  dd s = two_sum<G>(a, b);
  if (std::isfinite(s.head)) ASSERT_EQ(static_cast<q>(s.head) + s.tail, static_cast<q>(a) + b) << a << " + " << b;
  dd r = renormalise<G>(s.head, s.tail);
  if (std::isfinite(r.head)) ASSERT_EQ(r.head, rn(static_cast<q>(r.head) + r.tail));
  dd t = add<G>(p, dd{b, a * 0x1p-60});
  if (std::isfinite(t.head)) ASSERT_EQ(t.head, rn(static_cast<q>(t.head) + t.tail));
}

TEST(DoubleDouble, Float128IdentitiesAtRandomAndAdversarialExponents) {
  std::mt19937_64 g(7);
  for (int i = 0; i < 20000; ++i) {
    identities<guard::off>(random_double(g, -400, 400), random_double(g, -400, 400));
    identities<guard::on>(random_double(g, -400, 400), random_double(g, -400, 400));
    // products near the top of the range and near underflow of the error term
    double a = random_double(g, 900, 1022), b = random_double(g, -60, 1023 - 1 - std::ilogb(a));
    identities<guard::on>(a, b);
    identities<guard::on>(random_double(g, -500, -480), random_double(g, -480, -460));
  }
  // operands with long runs of ones: the split's rounding carries into the high half
  for (double a : {1.0 - 0x1p-53, 1.0 + 0x1p-52, 0x1.fffffffffffffp+0, 0x1.ffffffbffffffp+0, 0x1.0000002p+0})
    for (double b : {1.0 - 0x1p-53, 0x1.fffffffffffffp+0, 3.0, 0x1.5555555555555p-2}) identities<guard::off>(a, b);
}

TEST(DoubleDouble, SplitThreshold) {
  const double limit = 0x1.ffffffbffffffp+996;  // the largest magnitude whose plain split is finite
  const double beyond = std::nextafter(limit, INFINITY);
  halves s = split(limit);
  EXPECT_TRUE(std::isfinite(s.hi) && std::isfinite(s.lo));
  EXPECT_EQ(static_cast<q>(s.hi) + s.lo, static_cast<q>(limit));
  halves u = split(beyond);
  EXPECT_FALSE(std::isfinite(u.hi) && std::isfinite(u.lo));
  // the guarded split: bit-identical where the plain one is finite, exact beyond
  for (double a : {0x1p+996, std::nextafter(0x1p+996, INFINITY), limit, 1e300, -limit}) {
    halves p = split(a), g = split<guard::on>(a);
    EXPECT_TRUE(same(p.hi, g.hi) && same(p.lo, g.lo)) << std::hexfloat << a;
  }
  for (double a : {beyond, 0x1.ffffffcp+996, 2e300, 1e308, -1e308}) {
    halves g = split<guard::on>(a);
    EXPECT_EQ(static_cast<q>(g.hi) + g.lo, static_cast<q>(a)) << std::hexfloat << a;
    dd p = two_product<guard::on>(a, 1e-300);
    EXPECT_EQ(static_cast<q>(p.head) + p.tail, static_cast<q>(a) * 1e-300) << std::hexfloat << a;
  }
  // the plain product of such a factor is NaN after one addition; the guarded one is exact
  EXPECT_TRUE(std::isnan(add(two_product(2e300, 1e-300), dd{0.0, 0.0}).head));
  EXPECT_EQ(add<guard::on>(two_product<guard::on>(2e300, 1e-300), dd{0.0, 0.0}).head, rn(static_cast<q>(2e300) * 1e-300));
}

TEST(DoubleDouble, LargestDoubleAndInfinities) {
  // near DBL_MAX a scaled-back half can be infinite: the product enters as (p, 0)
  for (double b : {1.0, 0.5, 0.75, 1e-300, -0.999}) {
    dd p = two_product<guard::on>(DBL_MAX, b);
    EXPECT_EQ(p.head, rn(static_cast<q>(DBL_MAX) * b));
    EXPECT_TRUE(std::isfinite(p.tail));
    EXPECT_LE(std::fabs(rn(static_cast<q>(p.head) + p.tail - static_cast<q>(DBL_MAX) * b)), std::fabs(p.head) * 0x1p-53);
  }
  EXPECT_TRUE(same(two_product<guard::on>(DBL_MAX, 2.0), dd{INFINITY, 0.0}));
  // sums with an infinite head: (head, 0), so the double path's infinity survives
  EXPECT_TRUE(same(add<guard::on>(dd{INFINITY, 0.0}, dd{1.0, 0.0}), dd{INFINITY, 0.0}));
  EXPECT_TRUE(std::isnan(add(dd{INFINITY, 0.0}, dd{1.0, 0.0}).head));
  EXPECT_TRUE(same(add_double_short<guard::on>(dd{1.0, 0.0}, -HUGE_VAL), dd{-INFINITY, 0.0}));
  EXPECT_TRUE(same(add<guard::on>(dd{DBL_MAX, 0.0}, dd{DBL_MAX, 0.0}), dd{INFINITY, 0.0}));
  EXPECT_TRUE(std::isnan(add<guard::on>(dd{INFINITY, 0.0}, dd{-INFINITY, 0.0}).head));
  // quotients with a non-finite divisor or first quotient: (q1, 0)
  EXPECT_TRUE(same(div_double<guard::on>(dd{1.0, 0.0}, INFINITY), dd{0.0, 0.0}));
  EXPECT_TRUE(same(div_double<guard::on>(dd{1.0, 0.0}, 0.0), dd{INFINITY, 0.0}));
  EXPECT_TRUE(same(div_dd<guard::on>(dd{DBL_MAX, 0.0}, dd{0x1p-10, 0.0}), dd{INFINITY, 0.0}));
  EXPECT_TRUE(std::isnan(div_double(dd{1.0, 0.0}, 0.0).head));
}

TEST(DoubleDouble, GuardedEqualsPlainOnFiniteData) {
  std::mt19937_64 g(11);
  for (int i = 0; i < 20000; ++i) {
    double a = random_double(g, -300, 300), b = random_double(g, -300, 300), c = random_double(g, -300, 300);
    dd x = add(two_product(a, b), dd{c, 0.0});
    EXPECT_TRUE(same(two_product(a, b), two_product<guard::on>(a, b)));
    EXPECT_TRUE(same(add(x, two_product(b, c)), add<guard::on>(x, two_product<guard::on>(b, c))));
    EXPECT_TRUE(same(times_double(x, c), times_double<guard::on>(x, c)));
    EXPECT_TRUE(same(div_double(x, c), div_double<guard::on>(x, c)));
    EXPECT_TRUE(same(div_dd(x, dd{c, 0.0}), div_dd<guard::on>(x, dd{c, 0.0})));
    EXPECT_TRUE(same(add_double_short(x, a), add_double_short<guard::on>(x, a)));
  }
}

// Two lanes of a register carry two elements through the same sequences, bit for bit.
TEST(DoubleDouble, LanesEqualScalars) {
  namespace sse = vek::sse;
  std::mt19937_64 g(13);
  auto lanes_same = [](basic_dd<sse::d2> v, dd lo, dd hi) {
    double h[2], t[2];
    sse::storeu(h, v.head);
    sse::storeu(t, v.tail);
    return same(h[0], lo.head) && same(t[0], lo.tail) && same(h[1], hi.head) && same(t[1], hi.tail);
  };
  for (int i = 0; i < 5000; ++i) {
    double a0 = random_double(g, -200, 200), a1 = random_double(g, -200, 200);
    double b0 = random_double(g, -200, 200), b1 = random_double(g, -200, 200);
    sse::d2 a = sse::set_lanes(a0, a1), b = sse::set_lanes(b0, b1);
    ASSERT_TRUE(lanes_same(two_product(a, b), two_product(a0, b0), two_product(a1, b1)));
    ASSERT_TRUE(lanes_same(add(two_product(a, b), two_product(b, a * a)), add(two_product(a0, b0), two_product(b0, a0 * a0)),
                           add(two_product(a1, b1), two_product(b1, a1 * a1))));
    ASSERT_TRUE(lanes_same(exact_sum(a, b), exact_sum(a0, b0), exact_sum(a1, b1)));
    ASSERT_TRUE(lanes_same(add_double_short(two_sum(a, b), a), add_double_short(two_sum(a0, b0), a0),
                           add_double_short(two_sum(a1, b1), a1)));
  }
}

}  // namespace
