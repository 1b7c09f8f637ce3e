// The three-dimensional eigenvalue family and right-hand side scaling of both precisions: the
// long double values of (2 hz/h sin a)^2 + base within a few ulps for the four angle families,
// the refusals (a zero count or step: -2, nothing written) and spectr_3d's leading ones, the
// scaling by hz*hz of every point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vek_test.hpp"

namespace {

using i64 = int64_t;
template <class R>
using spectr_fn = void(const i64*, const i64*, const R*, const R*, const R*, const R*, R*, R*, const R*, i64*);
template <class R>
using rhs_fn = void(const i64*, const i64*, const i64*, const R*, R*, i64*);

template <class R>
class Spectr3d : public ::testing::Test {};
using precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Spectr3d, precisions);

// The flags say which direction takes the odd multiples of pi / (4n) in angle; _mixed_1 is the one
// with y mixed, and _mixed_2 the one with x mixed.
struct member {
  const char* suffix;
  bool x_mixed, y_mixed;
};
constexpr member members[] = {{"", false, false},
                              {"_mixed_1", false, true},
                              {"_mixed_2", true, false},
                              {"_mixed_3", true, true}};

template <class R>
spectr_fn<R>* spectr(const member& m) {
  return vt::fn<spectr_fn<R>>(
      (std::string("vek_pdepl_qj_") + (sizeof(R) == 8 ? "d" : "s") + "_spectr_3d" + m.suffix).c_str());
}

// For n = 12 the plain angles run from 0 to pi/2, the mixed ones from pi/48 to 25 pi/48, just past
// the peak of the sine.
long double angle(bool mixed, i64 k, i64 n) {
  const long double pi = 3.14159265358979323846264338327950288L;
  return mixed ? (2 * k + 1) * pi / (4 * n) : k * pi / (2 * n);
}

TYPED_TEST(Spectr3d, FamiliesAgainstLongDouble) {
  using R = TypeParam;
  const i64 nx = 12, ny = 7;
  const R hx = R(0.125), hy = R(0.3), hz = R(0.2), q = R(1.5), spare = R(0);
  for (const member& m : members) {
    // Each array has a guard slot after its n + 1 values, checked at the end of the loop body.
    std::vector<R> lx(nx + 2, R(-7)), ly(ny + 2, R(-7));
    i64 st = 5;
    spectr<R>(m)(&nx, &ny, &hx, &hy, &hz, &q, lx.data(), ly.data(), &spare, &st);
    ASSERT_EQ(st, 0);
    for (i64 i = 0; i <= nx; ++i) {
      const long double s = 2.0L * hz / hx * std::sin(angle(m.x_mixed, i, nx));
      // The q term belongs to the x table alone, so adding an x and a y value counts it once. Here
      // the base is 1 + 1.5 * 0.04 = 1.06, and the plain family ends at 3.2^2 + 1.06 = 11.3.
      const long double want = s * s + 1 + (long double)q * hz * hz;
      EXPECT_NEAR(lx[i], want, 16 * std::numeric_limits<R>::epsilon() * want) << m.suffix << " x " << i;
    }
    for (i64 j = 0; j <= ny; ++j) {
      const long double s = 2.0L * hz / hy * std::sin(angle(m.y_mixed, j, ny));
      EXPECT_NEAR(ly[j], s * s + 1, 16 * std::numeric_limits<R>::epsilon() * (s * s + 1)) << m.suffix << " y " << j;
    }
    EXPECT_EQ(lx[nx + 1], R(-7));
    EXPECT_EQ(ly[ny + 1], R(-7));
  }
}

TYPED_TEST(Spectr3d, RefusalsAndLeadingOnes) {
  using R = TypeParam;
  const R h = R(0.5), zero = R(0), q = R(0), spare = R(0);
  const i64 n = 4, none = 0, negative = -3;
  for (const member& m : members) {
    // Each row zeroes exactly one count or step, so a refusal can be traced to that argument.
    struct row {
      const i64 *nx, *ny;
      const R *hx, *hy;
    } rows[] = {{&none, &n, &h, &h}, {&n, &none, &h, &h}, {&n, &n, &zero, &h}, {&n, &n, &h, &zero}};
    for (const row& r : rows) {
      std::vector<R> lx(6, R(-7)), ly(6, R(-7));
      i64 st = 5;
      spectr<R>(m)(r.nx, r.ny, r.hx, r.hy, &h, &q, lx.data(), ly.data(), &spare, &st);
      EXPECT_EQ(st, -2) << m.suffix;
      for (R v : lx) EXPECT_EQ(v, R(-7));
      for (R v : ly) EXPECT_EQ(v, R(-7));
    }
    std::vector<R> lx(6, R(-7)), ly(6, R(-7));
    i64 st = 5;
    // A negative count is not refused: the call reports success, has no x values to compute, and
    // still fills y.
    spectr<R>(m)(&negative, &n, &h, &h, &h, &q, lx.data(), ly.data(), &spare, &st);
    EXPECT_EQ(st, 0);
    // Only the plain family stores a leading 1 in x before its loop would start; the mixed ones
    // leave the slot at -7.
    EXPECT_EQ(lx[0], std::string(m.suffix).empty() ? R(1) : R(-7)) << m.suffix;
    EXPECT_EQ(lx[1], R(-7));
    // With equal steps and n = 4 the first mixed y value is 1 + 4 sin^2(pi/16), about 1.15.
    if (m.y_mixed)
      EXPECT_GT(ly[0], R(1));
    else
      EXPECT_EQ(ly[0], R(1));  // sin 0 = 0 along a quarter-wave y
  }
}

TYPED_TEST(Spectr3d, RightHandSideScaling) {
  using R = TypeParam;
  auto* scale =
      vt::fn<rhs_fn<R>>((std::string("vek_pdepl_qj_") + (sizeof(R) == 8 ? "d" : "s") + "_right_hand_side_3d").c_str());
  const i64 nx = 3, ny = 2, nz = 4;
  const R h = R(0.3);
  // The grid has 4 * 3 * 5 = 60 points, and slot 60 is a guard.
  std::vector<R> f(61), want(61);
  vt::Rng rng(3);
  rng.fill(f.data(), f.size());
  f[60] = R(5);
  const R s2 = h * h;
  // The expected values are taken before the call because scale overwrites f in place. The square
  // is rounded once and shared by all points, which the bitwise comparison depends on.
  for (size_t k = 0; k < 60; ++k) want[k] = f[k] * s2;
  want[60] = R(5);
  i64 st = 9;
  scale(&nx, &ny, &nz, &h, f.data(), &st);
  EXPECT_EQ(st, 0);
  for (size_t k = 0; k < f.size(); ++k) EXPECT_BITEQ(f[k], want[k]);
}

}  // namespace
