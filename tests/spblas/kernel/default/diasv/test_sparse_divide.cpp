// The divisions of the sparse solves (sparse_divide.hpp).
//
// - The refined single-precision path bit for bit against a model written here from the estimate
//   instruction itself (so the emulated run, whose estimate may be exact, checks the same thing),
//   the four-lane form lane by lane against the one-lane form, the divisors the estimate cannot
//   serve divided exactly, and every result within 2 ulp of the long double quotient.
// - The complex quotients against __float128 to a bound, and the exact cases whose squares lie
//   outside the value type's range.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "spblas/kernel/default/sparse_divide.hpp"
#include "vek_test.hpp"

namespace {

namespace dv = vek::sparse::division;

float estimate_model(float d) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(d))); }

// The refined quotient as stated: exact for 0 < |d| < 2^-126 and 2^125 <= |d| <= max, otherwise
// x * ((e + e) - ((d * e) * e)).
float refined_model(float x, float d) {
  const float a = std::fabs(d);
  if ((a > 0 && a < std::numeric_limits<float>::min()) || (a >= 0x1p125f && std::isfinite(a))) return x / d;
  const float e = estimate_model(d);
  volatile float de = d * e;
  volatile float dee = de * e;
  volatile float two_e = e + e;
  volatile float u = two_e - dee;
  return x * u;
}

bool bits_equal(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

double ulps(float got, long double want) {
  const long double w = want;
  const float wf = static_cast<float>(w);
  const long double u = std::ldexp(1.0L, std::ilogb(wf == 0 ? std::numeric_limits<float>::min() : wf) - 23);
  return static_cast<double>(std::fabs(static_cast<long double>(got) - w) / u);
}

TEST(SparseDivide, ExactIsOneIeeeDivision) {
  vt::Rng rng(5);
  for (int k = 0; k < 1000; ++k) {
    const double x = rng.uniform(-4, 4), d = rng.uniform(-4, 4);
    const float xf = static_cast<float>(x), df = static_cast<float>(d);
    EXPECT_TRUE(bits_equal(dv::quotient(xf, df), xf / df));
    const double q = dv::quotient(x, d);
    EXPECT_EQ(std::memcmp(&q, &(const double&)(x / d), 8), 0);
  }
}

// Divisors over every binade, the two exact ranges and their borders, and the special values.
std::vector<float> divisors() {
  std::vector<float> out;
  vt::Rng rng(11);
  for (int e = -149; e <= 127; ++e)
    for (int k = 0; k < 6; ++k) {
      const float v = std::ldexp(static_cast<float>(rng.uniform(1, 2)), e);
      out.push_back(k & 1 ? -v : v);
    }
  const float inf = std::numeric_limits<float>::infinity();
  for (float v : {0x1p-126f, std::nextafter(0x1p-126f, 0.0f), 0x1p-149f, 0x1p125f, std::nextafter(0x1p125f, 0.0f),
                  0x1p126f, 1e38f, std::numeric_limits<float>::max(), 0.0f, -0.0f, inf, -inf,
                  std::numeric_limits<float>::quiet_NaN(), 1.0f, 3.0f, 0.1f})
    out.push_back(v), out.push_back(-v);
  return out;
}

TEST(SparseDivide, RefinedMatchesTheModelAndTheFourLaneForm) {
  const std::vector<float> ds = divisors();
  vt::Rng rng(3);
  for (size_t i = 0; i + 4 <= ds.size(); i += 4) {
    float x[4], d[4], got4[4];
    for (int j = 0; j < 4; ++j) x[j] = static_cast<float>(rng.uniform(-2, 2)), d[j] = ds[i + j];
    _mm_storeu_ps(got4, dv::reciprocal_quotient(_mm_loadu_ps(x), _mm_loadu_ps(d)));
    for (int j = 0; j < 4; ++j) {
      const float one = dv::reciprocal_quotient(x[j], d[j]);
      const float want = refined_model(x[j], d[j]);
      EXPECT_TRUE(bits_equal(one, want) || (std::isnan(one) && std::isnan(want))) << d[j];
      EXPECT_TRUE(bits_equal(got4[j], one) || (std::isnan(got4[j]) && std::isnan(one))) << d[j];
    }
  }
}

TEST(SparseDivide, RefinedIsWithinTwoUlpOfTheQuotient) {
  vt::Rng rng(7);
  for (float d : divisors()) {
    if (!std::isfinite(d) || d == 0) continue;
    const float x = static_cast<float>(rng.uniform(0.5, 2));
    const long double want = static_cast<long double>(x) / d;
    if (std::fabs(want) > std::numeric_limits<float>::max()) continue;
    if (std::fabs(want) < std::numeric_limits<float>::min()) continue;  // subnormal results: absolute
    EXPECT_LE(ulps(dv::reciprocal_quotient(x, d), want), 2.0) << d;
  }
}

TEST(SparseDivide, RefinedEdgeValues) {
  const float inf = std::numeric_limits<float>::infinity();
  // Near and above 2^126 the estimate flushes; these divide exactly.
  EXPECT_EQ(dv::reciprocal_quotient(1e38f, 1e38f), 1.0f);
  EXPECT_EQ(dv::reciprocal_quotient(0x1p126f, 0x1p126f), 1.0f);
  EXPECT_EQ(dv::reciprocal_quotient(3.0f, 0x1p125f), 3.0f / 0x1p125f);
  // A subnormal divisor divides exactly (the estimate reads it as 0).
  EXPECT_EQ(dv::reciprocal_quotient(0x1p-140f, 0x1p-140f), 1.0f);
  EXPECT_EQ(dv::reciprocal_quotient(1.0f, -0x1p-149f), -inf);
  // Zero, infinities and NaN keep the refined form: NaN.
  for (float d : {0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_TRUE(std::isnan(dv::reciprocal_quotient(1.0f, d))) << d;
    EXPECT_TRUE(std::isnan(dv::reciprocal_quotient(0.0f, d))) << d;
  }
  EXPECT_TRUE(dv::divides_exactly(std::numeric_limits<float>::max()));
  EXPECT_FALSE(dv::divides_exactly(std::nextafter(0x1p125f, 0.0f)));
  EXPECT_FALSE(dv::divides_exactly(0x1p-126f));
  EXPECT_TRUE(dv::divides_exactly(std::nextafter(0x1p-126f, 0.0f)));
}

// ---- complex ----

using q128 = __float128;

template <class C>
void expect_close(C got, q128 want_re, q128 want_im, double tol_ulp) {
  using R = decltype(got.re);
  const R ref[2] = {static_cast<R>(want_re), static_cast<R>(want_im)};
  const R part[2] = {got.re, got.im};
  const q128 mag = std::max(std::fabs(static_cast<long double>(ref[0])), std::fabs(static_cast<long double>(ref[1])));
  for (int k = 0; k < 2; ++k) {
    const q128 w = k == 0 ? want_re : want_im;
    const q128 err = part[k] > w ? part[k] - w : w - part[k];
    EXPECT_LE(static_cast<double>(err / (mag * std::numeric_limits<R>::epsilon())), tol_ulp) << k;
  }
}

template <class C>
void oracle(C x, C d, q128& re, q128& im) {
  const q128 xr = x.re, xi = x.im, g = d.re, h = d.im;
  const q128 s = g * g + h * h;
  re = (xr * g + xi * h) / s;
  im = (xi * g - xr * h) / s;
}

template <class C>
struct ComplexDivide : ::testing::Test {};
using complex_types = ::testing::Types<vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(ComplexDivide, complex_types);

TYPED_TEST(ComplexDivide, RandomQuotientsToABound) {
  using C = TypeParam;
  using R = decltype(C{}.re);
  vt::Rng rng(13);
  for (int k = 0; k < 2000; ++k) {
    const int e = static_cast<int>(rng.uniform(-60, 60));
    const C x{static_cast<R>(rng.uniform(-1, 1)), static_cast<R>(rng.uniform(-1, 1))};
    const C d{static_cast<R>(std::ldexp(rng.uniform(-1, 1), e)), static_cast<R>(std::ldexp(rng.uniform(-1, 1), e))};
    q128 re, im;
    oracle(x, d, re, im);
    // c: every double operation is within 2^-53 of the float result; z: five extended roundings.
    expect_close(dv::quotient(x, d), re, im, 1.0);
  }
}

TYPED_TEST(ComplexDivide, SquaresOutsideTheRangeStayExact) {
  using C = TypeParam;
  using R = decltype(C{}.re);
  const C one{1, 0};
  {
    const C q = dv::quotient(one, C{static_cast<R>(0x1p-80), static_cast<R>(0x1p-80)});
    EXPECT_EQ(q.re, static_cast<R>(0x1p79));
    EXPECT_EQ(q.im, static_cast<R>(-0x1p79));
  }
  {
    const C q = dv::quotient(one, C{static_cast<R>(0x1p100), static_cast<R>(0x1p100)});
    EXPECT_EQ(q.re, static_cast<R>(0x1p-101));
    EXPECT_EQ(q.im, static_cast<R>(-0x1p-101));
  }
  // The conjugated divisor (0, -1): (1, 0) / (0, -1) = (0, 1); by (0, 1) it is (0, -1).
  EXPECT_EQ(dv::quotient(one, C{0, -1}).im, R(1));
  EXPECT_EQ(dv::quotient(one, C{0, 1}).im, R(-1));
  // A zero divisor: NaN in both parts whatever the dividend.
  for (C x : {one, C{0, 0}, C{-3, 2}}) {
    const C q = dv::quotient(x, C{0, 0});
    EXPECT_TRUE(std::isnan(q.re) && std::isnan(q.im));
  }
}

TEST(SparseDivide, LargeComplexDivisors) {
  {
    const vek_complex8 x{1, 0}, d{1e30f, 1e30f};
    q128 re, im;
    oracle(x, d, re, im);
    expect_close(dv::quotient(x, d), re, im, 0.5);
    EXPECT_NE(dv::quotient(x, d).re, 0.0f);
  }
  {
    const vek_complex16 x{1, 0}, d{1e300, 1e300};
    q128 re, im;
    oracle(x, d, re, im);
    expect_close(dv::quotient(x, d), re, im, 1.0);
    EXPECT_NE(dv::quotient(x, d).re, 0.0);
  }
}

// z: R = 1 / s first, then R times each numerator, each rounded to the extended format, each part
// rounded to double once.
TEST(SparseDivide, DoubleComplexOrderOfRoundings) {
  vt::Rng rng(17);
  for (int k = 0; k < 500; ++k) {
    const vek_complex16 x{rng.uniform(-1, 1), rng.uniform(-1, 1)}, d{rng.uniform(-1, 1), rng.uniform(-1, 1)};
    volatile long double g = d.re, h = d.im, xr = x.re, xi = x.im;
    volatile long double gg = g * g, hh = h * h;
    volatile long double s = gg + hh;
    volatile long double r = 1.0L / s;
    volatile long double a = xr * g, b = xi * h, c = xi * g, e = xr * h;
    volatile long double nre = a + b, nim = c - e;
    volatile long double re = r * nre, im = r * nim;
    const vek_complex16 q = dv::quotient(x, d);
    EXPECT_EQ(q.re, static_cast<double>(re));
    EXPECT_EQ(q.im, static_cast<double>(im));
  }
}

}  // namespace
