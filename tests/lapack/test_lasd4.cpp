// The secular-equation root of the divide-and-conquer SVD: bit for bit against reference ?LASD4
// (root, DELTA, WORK and INFO) over every root of assorted problems, and the edge cases.
#include <algorithm>
#include <cmath>
#include <vector>

#include "lapack_oracle.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
// Every argument goes by pointer, as a Fortran routine takes it, so the kernel and the reference
// share this one signature.
template <class R>
using lasd4_fn = void(const i64*, const i64*, const R*, const R*, R*, const R*, R*, R*, i64*);

template <class R>
class Lasd4 : public ::testing::Test {};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Lasd4, Types);

template <class R>
lasd4_fn<R>* kernel() {
  return vt::fn<lasd4_fn<R>>((std::string("vek_lapack_ps_qj_") + vt::value<R>::letter + "lasd4").c_str());
}

TYPED_TEST(Lasd4, MatchesReference) {
  using R = TypeParam;
  auto* f = kernel<R>();
  auto* ref = lapack_oracle::get<R, lasd4_fn<R>>("lasd4");
  int cases = 0;
  for (i64 n : {1, 2, 3, 4, 5, 8, 13, 30}) {
    for (int variant = 0; variant < 4; ++variant) {
      vt::Rng rng(100 * n + variant);
      std::vector<R> d(n), z(n);
      for (auto& x : d) x = R(rng.uniform(0, 10));
      std::sort(d.begin(), d.end());
      if (variant == 1) d[0] = 0;                               // a zero pole, as the merge has
      if (variant == 2 && n > 2) d[1] = d[0] + R(1e-3) * d[0];  // close poles
      // The routine needs strictly increasing poles. Sorting can leave equal values, and variant 2
      // can lift d[1] to or past d[2], so each pole not above its left neighbour becomes the next
      // representable value after it.
      for (i64 j = 1; j < n; ++j)
        if (d[j] <= d[j - 1]) d[j] = std::nextafter(d[j - 1], R(100));
      for (auto& x : z) x = R(rng.uniform(-1, 1));
      if (variant == 3) z[0] = R(1e-9);
      R sum = 0;
      for (auto x : z) sum += x * x;
      // The updating vector must have unit Euclidean norm; sum was taken before this loop, so the
      // divisor stays fixed while z changes.
      for (auto& x : z) x /= std::sqrt(sum);
      const R rho = R(variant == 3 ? 0.01 : 1.5);
      for (i64 i = 1; i <= n; ++i) {
        // The two sides start from different fillers (-9 and -7, -1 and -2), so an output that
        // both leave unwritten still fails the comparison.
        std::vector<R> delta(n, R(-9)), work(n, R(-9)), rdelta(n, R(-7)), rwork(n, R(-7));
        R sigma = -1, rsigma = -2;
        i64 info = -1, rinfo = -2;
        f(&n, &i, d.data(), z.data(), delta.data(), &rho, &sigma, work.data(), &info);
        ref(&n, &i, d.data(), z.data(), rdelta.data(), &rho, &rsigma, rwork.data(), &rinfo);
        EXPECT_EQ(info, rinfo) << n << " " << i << " v" << variant;
        EXPECT_BITEQ(sigma, rsigma) << n << " " << i << " v" << variant;
        for (i64 j = 0; j < n; ++j) {
          EXPECT_BITEQ(delta[j], rdelta[j]) << n << " " << i << " j=" << j << " v" << variant;
          EXPECT_BITEQ(work[j], rwork[j]) << n << " " << i << " j=" << j << " v" << variant;
        }
        ++cases;
      }
    }
  }
  // The sizes add up to 66 roots per variant, 264 over the four; the floor catches loops that
  // shrink unnoticed.
  EXPECT_GT(cases, 200);
}

TYPED_TEST(Lasd4, EdgeCases) {
  using R = TypeParam;
  auto* f = kernel<R>();
  // N = 1: sqrt(D(1)^2 + RHO*Z(1)^2), DELTA = WORK = 1.
  const i64 one = 1;
  const R d = 3, z = 2, rho = 4;
  R delta = 0, work = 0, sigma = 0;
  i64 info = 7;
  f(&one, &one, &d, &z, &delta, &rho, &sigma, &work, &info);
  EXPECT_EQ(info, 0);
  // 9 + 4 * 4 = 25, whose root is exactly 5, so plain equality holds.
  EXPECT_EQ(sigma, R(5));
  EXPECT_EQ(delta, R(1));
  EXPECT_EQ(work, R(1));
}

}  // namespace
