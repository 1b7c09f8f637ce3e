// The two-dimensional eigenvalue tables and right-hand side scaling of both precisions: the
// closed forms at small n, bit for bit against the stated order of operations, within a few
// ulps of the long double values of 4 (hb/ha)^2 sin^2(theta_k) + 2c + q hb^2, the refusals
// (n = 0, ha = 0: -2, nothing written), and the scaling by h*h.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vek_test.hpp"

namespace {

using i64 = int64_t;
template <class R>
using spectr_fn = void(const i64*, const R*, const R*, const R*, R*, const R*, i64*);
template <class R>
using rhs_fn = void(const i64*, const i64*, const R*, R*, i64*);

template <class R>
class Spectr2d : public ::testing::Test {};
using precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Spectr2d, precisions);

// The enumerators index suffixes, so the two lists must keep the same order; the accuracy test
// also picks its angle range and c by them.
enum rule { quarter, mixed, periodic };
constexpr const char* suffixes[] = {"", "_mixed", "_pp"};

// The size of R chooses the precision letter, so float with periodic looks up
// vek_pdepl_qj_s_spectr_2d_pp.
template <class R>
spectr_fn<R>* spectr(rule r) {
  return vt::fn<spectr_fn<R>>(
      (std::string("vek_pdepl_qj_") + (sizeof(R) == 8 ? "d" : "s") + "_spectr_2d" + suffixes[r]).c_str());
}

template <class R>
std::vector<R> table(rule r, i64 n, R ha, R hb, R q, R c, i64* stat) {
  // The n + 1 values for k = 0..n are followed by one guard slot. Everything starts at -7, which
  // no computed value can equal here, since squares are added to a positive base; a slot that
  // still reads -7 was not written.
  std::vector<R> l(static_cast<size_t>(n + 2), R(-7));
  spectr<R>(r)(&n, &ha, &hb, &q, l.data(), &c, stat);
  return l;
}

TYPED_TEST(Spectr2d, ClosedForms) {
  using R = TypeParam;
  const R tol = 8 * std::numeric_limits<R>::epsilon();
  i64 st = 5;
  // Unit steps with q = 0 and c = 1 leave 4 sin^2(theta) + 2. For n = 2 the angles are 0, pi/4 and
  // pi/2, hence 2, 4 and 6.
  auto dd = table<R>(quarter, 2, 1, 1, 0, 1, &st);
  EXPECT_EQ(st, 0);
  EXPECT_NEAR(dd[0], 2, tol);
  EXPECT_NEAR(dd[1], 4, 4 * tol);
  EXPECT_NEAR(dd[2], 6, 6 * tol);
  EXPECT_EQ(dd[3], R(-7));
  // The periodic angles run up to pi instead of pi/2: 0, pi/2 and pi give 2, 6 and 2 again.
  auto pp = table<R>(periodic, 2, 1, 1, 0, 1, &st);
  EXPECT_NEAR(pp[0], 2, tol);
  EXPECT_NEAR(pp[1], 6, 6 * tol);
  EXPECT_NEAR(pp[2], 2, 6 * tol);
  // Even n = 1 has two mixed values, at pi/4 and 3 pi/4; both have sin^2 = 1/2, hence 4 twice.
  auto mx = table<R>(mixed, 1, 1, 1, 0, 1, &st);
  EXPECT_NEAR(mx[0], 4, 4 * tol);
  EXPECT_NEAR(mx[1], 4, 4 * tol);
  // q = 1, hb = 0.5, c = 1: every value shifted by 2.25 (with w = 1)
  auto sh = table<R>(quarter, 2, R(1), R(0.5), R(1), R(1), &st);
  EXPECT_NEAR(sh[0], 2.25, tol);
  EXPECT_NEAR(sh[2], 3.25, 4 * tol);
  float half_pi = static_cast<float>(M_PI / 2);
  double zero = 0;
  EXPECT_EQ(vt::fn<float(const float*)>("vek_pdepl_qj_pl_ssin")(&half_pi), 1.0f);
  EXPECT_EQ(vt::fn<double(const double*)>("vek_pdepl_qj_pl_dsin")(&zero), 0.0);
}

TYPED_TEST(Spectr2d, Refusals) {
  using R = TypeParam;
  for (rule r : {quarter, periodic}) {
    i64 st = 5;
    auto l = table<R>(r, 0, 1, 1, 0, 1, &st);
    EXPECT_EQ(st, -2);
    EXPECT_EQ(l[0], R(-7));
  }
  for (rule r : {quarter, mixed, periodic}) {
    i64 st = 5;
    auto l = table<R>(r, 4, R(0), 1, 0, 1, &st);
    EXPECT_EQ(st, -2);
    for (R v : l) EXPECT_EQ(v, R(-7));
    // st still holds -2 from the call above, so reading 0 afterwards shows that this call set it.
    table<R>(r, 4, std::numeric_limits<R>::quiet_NaN(), 1, 0, 1, &st);
    EXPECT_EQ(st, 0) << "a NaN step is not refused";
  }
}

TYPED_TEST(Spectr2d, OrderOfOperationsAndAccuracy) {
  using R = TypeParam;
  vt::Rng rng(5);
  const double pi = 3.14159265358979323846;
  for (rule r : {quarter, mixed, periodic})
    for (i64 n : {1, 2, 7, 64, 1000}) {
      const R ha = static_cast<R>(rng.uniform(0.01, 2)), hb = static_cast<R>(rng.uniform(0.01, 2));
      const R q = static_cast<R>(rng.uniform(0, 3)), c = r == mixed ? R(0.5) : R(1);
      i64 st = 5;
      auto l = table<R>(r, n, ha, hb, q, c, &st);
      ASSERT_EQ(st, 0);
      // The period is rounded to R before the division by n, and the step is rounded again;
      // dividing in double first could change the last bit of a float table.
      const R period = static_cast<R>(r == quarter ? pi / 2 : r == mixed ? pi / 4 : pi);
      const R step = period / static_cast<R>(n);
      // The brackets are part of what is checked: q * (hb * hb) may round differently from (q *
      // hb) * hb.
      const R w = (R(2) * hb) / ha, base = R(2) * c + (q * hb) * hb;
      for (i64 k = 0; k <= n; ++k) {
        const R m = static_cast<R>(r == mixed ? 2 * k + 1 : k);
        // The angle is a product in R, but its sine is taken in double and only then rounded to R.
        const R s = static_cast<R>(std::sin(static_cast<double>(m * step)));
        EXPECT_BITEQ(l[k], (s * w) * (s * w) + base) << "rule " << r << " n " << n << " k " << k;
        const long double th = (r == mixed ? (2 * k + 1) : k) *
            (r == quarter     ? pi / 2
                 : r == mixed ? pi / 4
                              : pi) /
            static_cast<long double>(n);
        const long double ratio = static_cast<long double>(hb) / ha;
        const long double exact = 4 * ratio * ratio * std::sin(th) * std::sin(th) + 2.0L * c + (long double)q * hb * hb;
        // The bound is relative and widens with n to leave room for the rounding of the angle:
        // about 16 epsilon at n = 1, 32 at n = 1000.
        EXPECT_NEAR(static_cast<double>(l[k]), static_cast<double>(exact),
                    static_cast<double>(exact) * 16 * std::numeric_limits<R>::epsilon() * (1 + n * 1e-3));
      }
      EXPECT_EQ(l[n + 1], R(-7));
    }
}

TYPED_TEST(Spectr2d, RightHandSideScaling) {
  using R = TypeParam;
  auto rhs =
      vt::fn<rhs_fn<R>>(sizeof(R) == 8 ? "vek_pdepl_qj_d_right_hand_side_2d" : "vek_pdepl_qj_s_right_hand_side_2d");
  vt::Rng rng(9);
  const i64 nx = 5, ny = 3;
  // Six by four grid points make 24 values; the 25th is a guard that the scaling must leave alone.
  std::vector<R> f((nx + 1) * (ny + 1) + 1);
  rng.fill(f.data(), f.size());
  const std::vector<R> in = f;
  const R h = static_cast<R>(0.3);
  i64 st = 5;
  rhs(&nx, &ny, &h, f.data(), &st);
  EXPECT_EQ(st, 0);
  // h * h is formed first, since (in[i] * h) * h could differ in the last bit.
  for (size_t i = 0; i + 1 < f.size(); ++i) EXPECT_BITEQ(f[i], in[i] * (h * h));
  EXPECT_BITEQ(f.back(), in.back());
}

}  // namespace

namespace {

// The boundary-letter comparison: exact characters at a 1-based position.
TEST(ChrCpm, ComparesOneCharacterExactly) {
  // The two trailing arguments are the string lengths, passed by value, while the position goes by
  // address.
  auto cpm = vt::fn<int64_t(const char*, const char*, const int64_t*, int64_t, int64_t)>("vek_pdepl_qj_chr_cpm");
  const char letters[] = "dNpP";
  // The row with "Px" is passed with length 1 like the others, so its second character must not
  // affect the match.
  struct row {
    int64_t position;
    const char* letter;
    int64_t want;
  } rows[] = {{1, "d", 1}, {1, "D", 0}, {2, "N", 1}, {2, "n", 0}, {3, "p", 1}, {4, "P", 1}, {4, "Px", 1}, {3, "D", 0}};
  for (const row& r : rows) EXPECT_EQ(cpm(letters, r.letter, &r.position, 4, 1), r.want) << r.position << r.letter;
}

}  // namespace
