// The merge step of the divide-and-conquer SVD: against reference ?LASD3 to a bound (the block
// products go through another GEMM), over groupings of the columns, K = 1 and 2, and the argument
// checks with their reports to the core's error service.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "lapack_oracle.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
// Every argument is passed by pointer, as Fortran does. Their order matters beyond the call: INFO
// = -i names the i-th one, so LDQ is 7, LDU 10, LDU2 12, LDVT 14 and LDVT2 16. U2 is const while
// VT2 is not.
template <class R>
using lasd3_fn = void(const i64*, const i64*, const i64*, const i64*, R*, R*, const i64*, R*, R*, const i64*, const R*,
                      const i64*, R*, const i64*, R*, const i64*, const i64*, const i64*, R*, i64*);

template <class R>
class Lasd3 : public ::testing::Test {};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Lasd3, Types);

template <class R>
lasd3_fn<R>* kernel() {
  return vt::fn<lasd3_fn<R>>((std::string("vek_lapack_ps_qj_") + vt::value<R>::letter + "lasd3").c_str());
}

// One complete argument set. The arrays are owned vectors, so copying a problem gives an
// independent input for the second routine or a snapshot to compare with.
template <class R>
struct problem {
  i64 nl, nr, sqre, k, n, m, ldq, ldu, ldu2, ldvt, ldvt2;
  std::vector<R> d, q, dsigma, u, u2, vt, vt2, z;
  std::vector<i64> idxc, ctot;
};

// Needs k >= 1, since dsigma[0] and idxc.begin() + 1 are used unconditionally. The group sizes g
// add up to k - 1 because column 1 belongs to no group: k = 5 goes with {1, 2, 1}.
template <class R>
problem<R> make(i64 nl, i64 nr, i64 sqre, i64 k, std::array<i64, 3> g, uint64_t seed) {
  problem<R> p;
  p.nl = nl, p.nr = nr, p.sqre = sqre, p.k = k;
  p.n = nl + nr + 1;
  p.m = p.n + sqre;
  // Q, U and VT get padding rows while U2 and VT2 are tight, so mixing up two strides shows. For
  // nl = 2, nr = 3, sqre = 1: n = 6, m = 7, ldu = 7, ldvt = 9.
  p.ldq = k + 1, p.ldu = p.n + 1, p.ldu2 = p.n, p.ldvt = p.m + 2, p.ldvt2 = p.m;
  vt::Rng rng(seed);
  p.d.assign(k, 0);
  p.q.assign(p.ldq * k, 0);
  p.dsigma.resize(k);
  double s = 0;
  // A running sum keeps the values ascending and about 0.2 or more apart; zeroing the first
  // afterwards preserves that order.
  for (auto& x : p.dsigma) x = R(s += rng.uniform(0.2, 1.0));
  p.dsigma[0] = 0;
  p.z.resize(k);
  rng.fill(p.z.data(), k, -1, 1);
  p.u.assign(p.ldu * p.n, R(-5));
  p.vt.assign(p.ldvt * p.m, R(-5));
  p.u2.resize(p.ldu2 * p.n);
  rng.fill(p.u2.data(), p.u2.size());
  p.vt2.resize(p.ldvt2 * p.m);
  rng.fill(p.vt2.data(), p.vt2.size());
  p.idxc.resize(k);
  std::iota(p.idxc.begin(), p.idxc.end(), 1);
  // Entry 1 stays in front and only the grouped columns 2..K are permuted.
  std::shuffle(p.idxc.begin() + 1, p.idxc.end(), rng.engine());
  p.ctot = {g[0], g[1], g[2], 0};
  return p;
}

template <class R>
void run(lasd3_fn<R>* f, problem<R>& p, i64& info) {
  f(&p.nl, &p.nr, &p.sqre, &p.k, p.d.data(), p.q.data(), &p.ldq, p.dsigma.data(), p.u.data(), &p.ldu, p.u2.data(),
    &p.ldu2, p.vt.data(), &p.ldvt, p.vt2.data(), &p.ldvt2, p.idxc.data(), p.ctot.data(), p.z.data(), &info);
}

// Largest absolute difference over the largest magnitude in b, not entry by entry, so tiny entries
// are not held to their own size: {4, 0.001} against {4, 0} gives 0.00025. The floor 1e-30 avoids
// dividing by zero when b is all zeros. b must be at least as long as a.
template <class R>
double rel(const std::vector<R>& a, const std::vector<R>& b) {
  double worst = 0, scale = 1e-30;
  for (size_t i = 0; i < a.size(); ++i) {
    worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])));
    scale = std::max(scale, std::fabs(double(b[i])));
  }
  return worst / scale;
}

TYPED_TEST(Lasd3, MatchesReference) {
  using R = TypeParam;
  auto* f = kernel<R>();
  auto* ref = lapack_oracle::get<R, lasd3_fn<R>>("lasd3");
  struct Case {
    i64 nl, nr, sqre, k;
    std::array<i64, 3> g;
  };
  // The groupings leave the first, the last or both outer groups empty; K = 8 and K = 12 are cases
  // with K = N.
  const Case cases[] = {{2, 2, 0, 1, {0, 0, 0}}, {2, 3, 1, 2, {1, 0, 0}}, {3, 3, 0, 5, {1, 2, 1}},
                        {4, 3, 1, 8, {3, 2, 2}}, {3, 4, 0, 6, {0, 3, 2}}, {4, 4, 1, 7, {2, 4, 0}},
                        {3, 3, 0, 4, {0, 3, 0}}, {5, 6, 1, 12, {4, 4, 3}}};
  for (const auto& c : cases) {
    auto a = make<R>(c.nl, c.nr, c.sqre, c.k, c.g, c.k * 7 + c.nl);
    auto b = a;
    // Different start values, so two routines that both leave INFO unset do not compare equal.
    i64 info = -3, rinfo = -4;
    run(f, a, info);
    ref(&b.nl, &b.nr, &b.sqre, &b.k, b.d.data(), b.q.data(), &b.ldq, b.dsigma.data(), b.u.data(), &b.ldu, b.u2.data(),
        &b.ldu2, b.vt.data(), &b.ldvt, b.vt2.data(), &b.ldvt2, b.idxc.data(), b.ctot.data(), b.z.data(), &rinfo);
    EXPECT_EQ(info, rinfo) << c.k;
    const double tol = 1e3 * std::numeric_limits<R>::epsilon();
    EXPECT_LT(rel(a.d, b.d), tol) << c.k;
    EXPECT_LT(rel(a.z, b.z), tol) << c.k;
    EXPECT_LT(rel(a.dsigma, b.dsigma), tol) << c.k;
    // U columns 1..K and VT rows 1..K.
    std::vector<R> ua, ub, va, vb;
    // Padding rows are skipped: their -5 would otherwise enter the scale in rel and loosen the
    // bound.
    for (i64 j = 0; j < c.k; ++j)
      for (i64 i = 0; i < a.n; ++i) {
        ua.push_back(a.u[i + j * a.ldu]);
        ub.push_back(b.u[i + j * b.ldu]);
      }
    for (i64 j = 0; j < a.m; ++j)
      for (i64 i = 0; i < c.k; ++i) {
        va.push_back(a.vt[i + j * a.ldvt]);
        vb.push_back(b.vt[i + j * b.ldvt]);
      }
    EXPECT_LT(rel(ua, ub), tol) << c.k;
    EXPECT_LT(rel(va, vb), tol) << c.k;
  }
}

TYPED_TEST(Lasd3, ArgumentChecks) {
  using R = TypeParam;
  auto* f = kernel<R>();
  struct Case {
    i64 nl, nr, sqre, k, dq, du, du2, dvt, dvt2, info;
  };
  // The five fields after k are offsets from the smallest valid leading dimension. K is checked
  // apart from NL, NR and SQRE and overrides them: NL = 0 with K = 0 gives -4, not -1.
  const Case cases[] = {{0, 2, 0, 2, 0, 0, 0, 0, 0, -1},   {2, 0, 0, 2, 0, 0, 0, 0, 0, -2},
                        {2, 2, 2, 2, 0, 0, 0, 0, 0, -3},   {2, 2, 0, 0, 0, 0, 0, 0, 0, -4},
                        {2, 2, 0, 6, 0, 0, 0, 0, 0, -4},   {0, 2, 0, 0, 0, 0, 0, 0, 0, -4},
                        {2, 2, 0, 3, -1, 0, 0, 0, 0, -7},  {2, 2, 0, 3, 0, -1, 0, 0, 0, -10},
                        {2, 2, 0, 3, 0, 0, -1, 0, 0, -12}, {2, 2, 1, 3, 0, 0, 0, -1, 0, -14},
                        {2, 2, 1, 3, 0, 0, 0, 0, -1, -16}};
  for (const auto& c : cases) {
    // Built from valid sizes first, as make cannot take K = 0; only the scalars are then replaced.
    auto p = make<R>(2, 2, 0, 3, {1, 1, 0}, 1);
    p.nl = c.nl, p.nr = c.nr, p.sqre = c.sqre, p.k = c.k;
    const i64 n = std::max<i64>(c.nl + c.nr + 1, 1), m = n + c.sqre;
    p.ldq = std::max<i64>(c.k, 1) + c.dq;
    p.ldu = n + c.du, p.ldu2 = n + c.du2, p.ldvt = m + c.dvt, p.ldvt2 = m + c.dvt2;
    const auto before = p;
    // The count is cumulative, hence the comparison with its value before the call.
    const int reports = vek_core_test_xerbla_count();
    i64 info = 0;
    run(f, p, info);
    EXPECT_EQ(info, c.info);
    EXPECT_EQ(vek_core_test_xerbla_count(), reports + 1);
    EXPECT_EQ(vek_core_test_xerbla_position(), -c.info);
    EXPECT_STREQ(vek_core_test_xerbla_name(), sizeof(R) == 4 ? "SLASD3" : "DLASD3");
    EXPECT_EQ(p.d, before.d);
    EXPECT_EQ(p.u, before.u);
    EXPECT_EQ(p.z, before.z);
  }
}

// With K = 1 the result is a copy: D is |z|, row 1 of VT is row 1 of VT2, and column 1 of U is
// that of U2, negated unless z > 0. So z = -0.5 gives D = 0.5 and a flipped column, and zero flips
// too.
TYPED_TEST(Lasd3, SingleValue) {
  using R = TypeParam;
  auto* f = kernel<R>();
  for (R z0 : {R(0.75), R(-0.5), R(0)}) {
    auto p = make<R>(2, 2, 1, 1, {0, 0, 0}, 3);
    p.z[0] = z0;
    i64 info = -1;
    run(f, p, info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(p.d[0], std::fabs(z0));
    for (i64 j = 0; j < p.m; ++j) EXPECT_EQ(p.vt[j * p.ldvt], p.vt2[j * p.ldvt2]);
    for (i64 i = 0; i < p.n; ++i) EXPECT_EQ(p.u[i], z0 > 0 ? p.u2[i] : -p.u2[i]);
  }
}

// All weights zero: the core's lascl is asked to scale by 1/0, which the reference would stop on;
// the core logs it as an error report of lascl and returns, and the merge finishes its steps.
TYPED_TEST(Lasd3, ZeroWeightsReachNoStop) {
  using R = TypeParam;
  auto p = make<R>(2, 2, 0, 3, {1, 1, 0}, 5);
  std::fill(p.z.begin(), p.z.end(), R(0));
  const int reports = vek_core_test_xerbla_count();
  i64 info = -1;
  run(kernel<R>(), p, info);
  // Exactly one new report, so the merge itself raises none besides that of lascl, whose fourth
  // argument is the divisor, zero here.
  EXPECT_EQ(vek_core_test_xerbla_count(), reports + 1);
  EXPECT_STREQ(vek_core_test_xerbla_name(), sizeof(R) == 4 ? "SLASCL" : "DLASCL");
  EXPECT_EQ(vek_core_test_xerbla_position(), 4);
}

}  // namespace
