// The spherical solvers of both precisions (periodic with poles or Dirichlet theta ends, and
// non-periodic) against reference LAPACK (dgesv_ of the 64-bit-integer build, by full path) on
// the discrete system of vek/poisson.h, assembled here from the caller's f by the commit's
// documented preparation (row j times sin(theta_j) h_theta^2, q times h_theta^2); the singular
// whole sphere with its mean removed; spherical harmonics to second order; the coefficient
// routines' documented values; the stages (0 against 990 then 9, and 90 then 909, bit for bit),
// one thread against many; q scaled once; the refusals, the forced failures of the record's
// allocation and of a loop, and the pole flag without a loop; the reports and the flags they follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../pdett/trig_support.hpp"
#include "dense_system.hpp"
#include "staging.hpp"
#include "vek/core.h"
#include "vek/dft.h"
#include "vek/poisson.h"
#include "vek_test.hpp"

namespace {

using i64 = int64_t;
const double pi_value = std::acos(-1.0);

template <class R>
using init_fn = void(const R*, const R*, const R*, const R*, const i64*, const i64*, const R*, i64*, R*, i64*);
template <class R>
using p_stage_fn = void(R*, vek_dft_handle*, vek_dft_handle*, i64*, R*, i64*);
template <class R>
using np_stage_fn = void(R*, vek_dft_handle*, i64*, R*, i64*);

template <class R>
std::string name(const char* stem) {
  return std::string("vek_pdepl_qj_") + (sizeof(R) == 8 ? "d_" : "s_") + stem;
}

// One problem: the solver, the domain, the grid, q and the caller's f.
struct problem {
  bool periodic;
  double phi0, phi1, theta0, theta1;
  i64 n_phi, n_theta;
  double q;
  std::vector<double> f;
  bool poles() const { return periodic && theta0 == 0 && theta1 == pi_value; }
};

problem make(bool periodic, double theta0, double theta1, i64 n_phi, i64 n_theta, double q, unsigned seed) {
  problem p{periodic, periodic ? 0.0 : 0.2, periodic ? 2 * pi_value : 2.0, theta0, theta1, n_phi, n_theta, q, {}};
  vt::Rng rng(seed);
  p.f.resize(static_cast<size_t>((n_phi + 1) * (n_theta + 1)));
  for (double& x : p.f) x = rng.uniform(-1.0, 1.0);
  return p;
}

// The documented system in the grid's unknowns u(i, j), row and column i + j (n_phi + 1).
dense::system_model assemble(const problem& p, bool pin) {
  const i64 np = p.n_phi, nt = p.n_theta, w = np + 1, n = w * (nt + 1);
  const double hp = (p.phi1 - p.phi0) / np, ht = (p.theta1 - p.theta0) / nt, r = (ht / hp) * (ht / hp);
  auto s = [&](double j) { return std::sin(p.theta0 + j * ht); };
  dense::system_model m{n, std::vector<double>(static_cast<size_t>(n * n), 0.0),
                        std::vector<double>(static_cast<size_t>(n), 0.0)};
  auto A = [&](i64 row, i64 col) -> double& { return m.a[static_cast<size_t>(row + col * n)]; };
  const bool poles = p.poles();
  for (i64 j = 0; j <= nt; ++j)
    for (i64 i = 0; i <= np; ++i) {
      const i64 row = i + j * w;
      if (p.periodic && i == np) {  // the periodic copy
        A(row, row) = 1;
        A(row, j * w) -= 1;
        continue;
      }
      if (!p.periodic && (i == 0 || i == np)) {  // Dirichlet phi ends
        A(row, row) = 1;
        continue;
      }
      if (j == 0 || j == nt) {
        if (!poles) {  // Dirichlet theta ends
          A(row, row) = 1;
          continue;
        }
        if (i > 0) {  // one value at a pole
          A(row, row) = 1;
          A(row, j * w) -= 1;
          continue;
        }
        // the pole value is the mean of the nearest ring
        const i64 ring = j == 0 ? 1 : nt - 1;
        const double weight = j == 0 ? s(0.5) : s(nt - 0.5);
        for (i64 k = 0; k < np; ++k) {
          A(row, k + j * w) += weight;
          A(row, k + ring * w) -= weight;
        }
        continue;
      }
      const double lo = s(j - 0.5), hi = s(j + 0.5), sj = s(j);
      auto wrap = [&](i64 k) { return p.periodic ? (k + np) % np : k; };
      A(row, row) += lo + hi + p.q * ht * ht * sj + 2 * r / sj;
      A(row, i + (j - 1) * w) -= lo;
      A(row, i + (j + 1) * w) -= hi;
      A(row, wrap(i - 1) + j * w) -= r / sj;
      A(row, wrap(i + 1) + j * w) -= r / sj;
      m.b[static_cast<size_t>(row)] = p.f[static_cast<size_t>(row)] * sj * ht * ht;
    }
  if (pin) {  // the singular whole sphere: u(0, 0) = 0 in place of the first pole's row
    for (i64 c = 0; c < n; ++c) A(0, c) = 0;
    A(0, 0) = 1;
    m.b[0] = 0;
  }
  return m;
}

bool singular(const problem& p) { return p.poles() && p.q == 0; }

// The reference: the dense solution; the singular problem is first made consistent (the interior
// rows of the unique phi points and the two pole rows sum to zero against constants, so the
// interior right-hand sides must too) by shifting f, and its solution is centred over every point.
std::vector<double> reference(problem& p) {
  if (singular(p)) {
    const dense::system_model m = assemble(p, false);
    double sb = 0, su = 0;
    for (i64 j = 1; j < p.n_theta; ++j)
      for (i64 i = 0; i < p.n_phi; ++i) {
        sb += m.b[static_cast<size_t>(i + j * (p.n_phi + 1))];
        su += std::sin(p.theta0 + j * (p.theta1 - p.theta0) / p.n_theta);
      }
    for (double& x : p.f) x -= sb / su / std::pow((p.theta1 - p.theta0) / p.n_theta, 2);
  }
  std::vector<double> x = dense::solve(assemble(p, singular(p)));
  if (singular(p)) {
    double mean = 0;
    for (double v : x) mean += v;
    mean /= static_cast<double>(x.size());
    for (double& v : x) v -= mean;
  }
  return x;
}

template <class R>
struct solver {
  bool periodic;
  std::vector<i64> pi = std::vector<i64>(128, 0);
  std::vector<R> pr;
  vek_dft_handle sine = nullptr, cosine = nullptr;
  std::vector<R> f;
  i64 stat = 0;

  explicit solver(const problem& p) : periodic(p.periodic) {
    pr.assign(static_cast<size_t>(4 * (p.n_phi + p.n_theta) + 64), R(0));
    f.assign(p.f.begin(), p.f.end());
    const R phi0 = R(p.phi0), phi1 = R(p.phi1), t0 = R(p.theta0), t1 = R(p.theta1), q = R(p.q);
    vt::fn<init_fn<R>>(name<R>(periodic ? "init_sph_p" : "init_sph_np").c_str())(
        &phi0, &phi1, &t0, &t1, &p.n_phi, &p.n_theta, &q, pi.data(), pr.data(), &stat);
    pi[22] = 1;
    pi[1] = 0;  // silent: the tests read the statuses
    pi[2] = 0;
  }
  void stage(const char* p_stem, const char* np_stem) {
    if (periodic)
      vt::fn<p_stage_fn<R>>(name<R>(p_stem).c_str())(f.data(), &sine, &cosine, pi.data(), pr.data(), &stat);
    else
      vt::fn<np_stage_fn<R>>(name<R>(np_stem).c_str())(f.data(), &sine, pi.data(), pr.data(), &stat);
  }
  void commit() { stage("commit_sph_p", "commit_sph_np"); }
  void solve() { stage("sph_p", "sph_np"); }
  void release() {
    i64 st = 0;
    if (periodic)
      vt::fn<void(vek_dft_handle*, vek_dft_handle*, i64*, i64*)>("vek_pdepl_qj_free_sph_p")(&sine, &cosine, pi.data(), &st);
    else
      vt::fn<void(vek_dft_handle*, i64*, i64*)>("vek_pdepl_qj_free_sph_np")(&sine, pi.data(), &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(sine, nullptr);
    EXPECT_EQ(cosine, nullptr);
  }
};

template <class R>
class Sphere : public ::testing::Test {};
using precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Sphere, precisions);

TYPED_TEST(Sphere, CoefficientRoutines) {
  using R = TypeParam;
  const double tol = sizeof(R) == 8 ? 1e-15 : 1e-6;
  auto sines = vt::fn<void(const i64*, const R*, const R*, R*)>(name<R>("sphere_s").c_str());
  auto spectr = vt::fn<void(const i64*, const R*, const R*, R*, i64*)>(name<R>("sph_spectr_2d").c_str());
  auto dddd = vt::fn<void(const i64*, const R*, const R*, R*, i64*)>(name<R>("sph_spectr_dddd_2d").c_str());
  auto right = vt::fn<void(const i64*, const i64*, const R*, const R*, R*, const R*, R*, i64*)>(
      name<R>("sph_right_2d").c_str());
  {
    const i64 n = 2;
    const R a = 0, b = R(pi_value);
    R out[4] = {9, 9, 9, 9};
    sines(&n, &a, &b, out);
    EXPECT_EQ(out[0], R(0));
    EXPECT_NEAR(out[1], 1.0, tol);
    EXPECT_NE(out[2], R(0));  // sin of the rounded pi
    EXPECT_NEAR(out[2], 0.0, 4 * tol);
    EXPECT_EQ(out[3], R(9));
  }
  {
    const i64 n = 4;
    const R h = R(0.3);
    R l[6] = {9, 9, 9, 9, 9, 9};
    i64 st = 5;
    spectr(&n, &h, &h, l, &st);
    EXPECT_EQ(st, 0);
    const double want[5] = {0, 2, 4, 2, 0};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(l[k], want[k], 4 * tol) << k;
    EXPECT_EQ(l[5], R(9));
    const i64 two = 2;
    dddd(&two, &h, &h, l, &st);
    EXPECT_EQ(st, 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(l[k], 2.0 * k, 4 * tol) << k;
    // The general value 4 (hb/ha)^2 sin^2(k pi / n) (pi/(2n) for Dirichlet ends).
    const i64 seven = 7;
    const R ha = R(0.7), hb = R(0.2);
    R g[8];
    spectr(&seven, &ha, &hb, g, &st);
    for (int k = 0; k <= 7; ++k)
      EXPECT_NEAR(g[k], 4 * std::pow(double(hb) / double(ha) * std::sin(k * pi_value / 7), 2), tol) << k;
    dddd(&seven, &ha, &hb, g, &st);
    for (int k = 0; k <= 7; ++k)
      EXPECT_NEAR(g[k], 4 * std::pow(double(hb) / double(ha) * std::sin(k * pi_value / 14), 2), tol) << k;
    const R zero = 0;
    const i64 none = 0;
    st = 5;
    spectr(&none, &h, &h, l, &st);
    EXPECT_EQ(st, -2);
    st = 5;
    dddd(&n, &zero, &h, l, &st);
    EXPECT_EQ(st, -2);
  }
  {
    const i64 np = 3, nt = 2;
    R f[12], before[12];
    for (int k = 0; k < 12; ++k) f[k] = before[k] = R(0.1) * R(k + 1);
    const R s[3] = {R(0.25), R(0.5), R(0.75)};
    const R ha = R(0.5), hb = R(0.3), zero = 0;
    R q = R(2);
    i64 st = 5;
    right(&np, &nt, &zero, &hb, &q, s, f, &st);
    EXPECT_EQ(st, -2);
    EXPECT_EQ(q, R(2));
    for (int k = 0; k < 12; ++k) EXPECT_BITEQ(f[k], before[k]);
    right(&np, &nt, &ha, &hb, &q, s, f, &st);
    EXPECT_EQ(st, 0);
    const R t = hb * hb;
    EXPECT_BITEQ(q, R(2) * t);
    for (int k = 0; k < 12; ++k) EXPECT_BITEQ(f[k], before[k] * (s[k / 4] * t)) << k;
  }
}

TYPED_TEST(Sphere, PoleFlags) {
  using R = TypeParam;
  const double t = sizeof(R) == 8 ? 1e-11 : 1e-5;
  struct row {
    bool periodic;
    double theta0, theta1;
    i64 flag;
  } rows[] = {{true, 0, pi_value, 0}, {true, t, pi_value - t, 0}, {true, 0.1, pi_value, 1}, {true, 0, 3.0, 1}, {false, 0, pi_value, 1}};
  for (const row& r : rows) {
    problem p = make(r.periodic, r.theta0, r.theta1, 4, 4, 1, 1);
    solver<R> s(p);
    EXPECT_EQ(s.stat, 0);
    EXPECT_EQ(s.pi[3], r.flag) << r.theta0 << " " << r.theta1;
    EXPECT_EQ(s.pi[13], 0);
  }
}

struct grid_case {
  bool periodic;
  double theta0, theta1, q;
};
const grid_case grid_cases[] = {
    {true, 0, pi_value, 0.75}, {true, 0, pi_value, 0.0}, {true, 0.3, 2.6, 0.0}, {true, 0.3, 2.6, 1.5},
    {false, 0.4, 2.9, 0.5}, {false, 0.4, 2.9, 0.0},
};

TYPED_TEST(Sphere, AgainstTheDenseSystem) {
  using R = TypeParam;
  const double tol = sizeof(R) == 8 ? 1e-11 : 3e-4;
  const i64 live = vek_core_test_dft_live_descriptors();
  unsigned seed = 21;
  for (const grid_case& g : grid_cases)
    for (auto [np, nt] : {std::pair<i64, i64>{8, 6}, {12, 9}, {4, 3}, {6, 2}}) {
      problem p = make(g.periodic, g.theta0, g.theta1, np, nt, g.q, seed++);
      const std::vector<double> want = reference(p);
      solver<R> s(p);
      s.commit();
      ASSERT_EQ(s.stat, 0);
      s.solve();
      EXPECT_EQ(s.stat, singular(p) ? 1 : 0) << g.periodic << " q " << g.q;
      EXPECT_EQ(s.pi[0], s.stat);
      double scale = 0, err = 0;
      for (size_t k = 0; k < want.size(); ++k) {
        scale = std::max(scale, std::fabs(want[k]));
        err = std::max(err, std::fabs(double(s.f[k]) - want[k]));
      }
      EXPECT_LE(err, tol * std::max(scale, 1.0))
          << "periodic " << g.periodic << " theta " << g.theta0 << " q " << g.q << " " << np << "x" << nt;
      s.release();
    }
  EXPECT_EQ(vek_core_test_dft_live_descriptors(), live);
}

// A spherical harmonic Y with -Δ Y = l (l + 1) Y on a grid of the case, solved with f = (l (l+1) +
// q) Y: the largest error against Y.
struct harmonic {
  const char* what;
  bool periodic;
  double phi0, phi1, theta0, theta1, q, eigenvalue;
  std::function<double(double, double)> y;
};

template <class R>
double harmonic_error(const harmonic& h, i64 np, i64 nt) {
  problem p{h.periodic, h.phi0, h.phi1, h.theta0, h.theta1, np, nt, h.q, {}};
  const double hp = (h.phi1 - h.phi0) / np, ht = (h.theta1 - h.theta0) / nt;
  p.f.resize(static_cast<size_t>((np + 1) * (nt + 1)));
  for (i64 j = 0; j <= nt; ++j)
    for (i64 i = 0; i <= np; ++i)
      p.f[static_cast<size_t>(i + j * (np + 1))] = (h.eigenvalue + h.q) * h.y(h.phi0 + i * hp, h.theta0 + j * ht);
  solver<R> s(p);
  s.commit();
  EXPECT_EQ(s.stat, 0);
  s.solve();
  EXPECT_EQ(s.stat, singular(p) ? 1 : 0) << h.what;
  s.release();
  double err = 0;
  for (i64 j = 0; j <= nt; ++j)
    for (i64 i = 0; i <= np; ++i)
      err = std::max(err, std::fabs(double(s.f[static_cast<size_t>(i + j * (np + 1))]) -
                                    h.y(h.phi0 + i * hp, h.theta0 + j * ht)));
  return err;
}

const harmonic harmonics[] = {
    {"Y10 poles", true, 0, 2 * pi_value, 0, pi_value, 0.0, 2, [](double, double t) { return std::cos(t); }},
    {"Y10 poles q", true, 0, 2 * pi_value, 0, pi_value, 1.0, 2, [](double, double t) { return std::cos(t); }},
    {"Y21 poles", true, 0, 2 * pi_value, 0, pi_value, 0.5, 6,
     [](double p, double t) { return std::sin(t) * std::cos(t) * std::cos(p); }},
    {"Y21 northern half", true, 0, 2 * pi_value, 0, pi_value / 2, 0.5, 6,
     [](double p, double t) { return std::sin(t) * std::cos(t) * std::cos(p); }},
    {"Y21 non-periodic", false, 0, pi_value, 0, pi_value / 2, 0.5, 6,
     [](double p, double t) { return std::sin(t) * std::cos(t) * std::sin(p); }},
};

TYPED_TEST(Sphere, SphericalHarmonicsToSecondOrder) {
  using R = TypeParam;
  for (const harmonic& h : harmonics) {
    const double coarse = harmonic_error<R>(h, 16, 16), fine = harmonic_error<R>(h, 32, 32);
    if (sizeof(R) == 4) {  // rounding would dominate the finer grid's error
      EXPECT_LT(coarse, 0.05) << h.what;
      continue;
    }
    EXPECT_GT(coarse / fine, 3.0) << h.what << " " << coarse << " " << fine;
    EXPECT_LT(coarse / fine, 5.0) << h.what << " " << coarse << " " << fine;
  }
}

TYPED_TEST(Sphere, StagesAndThreadCountsGiveTheSameBits) {
  using R = TypeParam;
  for (const grid_case& g : grid_cases) {
    const problem p = make(g.periodic, g.theta0, g.theta1, 16, 12, g.q, 3);
    staging::expect_same_bits<solver<R>>(p, 5, g.periodic ? "periodic" : "non-periodic");
  }
}

TYPED_TEST(Sphere, QIsScaledOnce) {
  using R = TypeParam;
  for (bool periodic : {true, false}) {
    solver<R> s(make(periodic, 0.2, 2.5, 8, 5, 0.75, 4));
    const R q = s.pr[3];
    s.commit();
    ASSERT_EQ(s.stat, 0);
    const R h = s.pr[1];
    EXPECT_BITEQ(s.pr[3], q * (h * h));
    for (i64 st : {9, 99, 9}) {
      s.pi[0] = st;
      s.commit();
      EXPECT_EQ(s.stat, 0);
      EXPECT_BITEQ(s.pr[3], q * (h * h)) << st;
    }
    s.release();
  }
}

TYPED_TEST(Sphere, Refusals) {
  using R = TypeParam;
  const i64 live = vek_core_test_dft_live_descriptors();
  for (bool periodic : {true, false}) {
    solver<R> s(make(periodic, 0, pi_value, 8, 6, 0.5, 2));
    s.solve();  // no commit yet
    EXPECT_EQ(s.stat, -10000);
    for (i64 st : {9, 99, 909}) {
      s.pi[0] = st;
      s.commit();
      EXPECT_EQ(s.stat, -10000) << st;
      EXPECT_EQ(s.pi[0], -10000);
    }
    s.pi[0] = 0;
    s.commit();
    ASSERT_EQ(s.stat, 0);
    const R hphi = s.pr[0], q = s.pr[3];
    s.commit();  // a second transform stage on the same arrays
    EXPECT_EQ(s.stat, -10000);
    EXPECT_EQ(s.pr[0], hphi);
    EXPECT_EQ(s.pr[3], q);
    EXPECT_EQ(vek_core_test_dft_live_descriptors(), live + (periodic ? 2 : 1));
    s.pi[0] = 0;
    s.pi[periodic ? 24 : 18] += 1;  // a layout no commit wrote: no loop runs
    const i64 calls = vek_core_test_poisson_loop_calls();
    const std::vector<R> before = s.f;
    s.solve();
    EXPECT_EQ(s.stat, -10000);
    EXPECT_EQ(s.pi[0], -10000);
    EXPECT_EQ(vek_core_test_poisson_loop_calls(), calls);
    for (size_t k = 0; k < before.size(); ++k) EXPECT_BITEQ(before[k], s.f[k]);
    s.release();
  }
  {  // an odd n_phi: the periodic solver refuses it, the non-periodic one takes it
    solver<R> p(make(true, 0, pi_value, 7, 4, 0, 1));
    p.commit();
    EXPECT_EQ(p.stat, -100);
    solver<R> np(make(false, 0.5, 2.5, 7, 4, 0, 1));
    np.commit();
    EXPECT_EQ(np.stat, 0);
    np.release();
  }
  {  // a log-file warning flag: refused by the transform stage
    solver<R> s(make(true, 0, pi_value, 8, 4, 0, 1));
    s.pi[2] = -1;
    s.commit();
    EXPECT_EQ(s.stat, -100);
  }
  {  // q < 0: warning, the commit ends with 1
    solver<R> s(make(false, 0.5, 2.5, 6, 4, -0.5, 1));
    s.commit();
    EXPECT_EQ(s.stat, 1);
    EXPECT_EQ(s.pi[0], 1);
    s.release();
  }
  for (auto [periodic, np] : {std::pair<bool, i64>{true, 2}, {false, 1}}) {  // transforms of length 1
    solver<R> s(make(periodic, 0.5, 2.5, np, 4, 0, 1));
    s.commit();
    EXPECT_EQ(s.stat, -1000);
    EXPECT_EQ(s.sine, nullptr);  // refused before a descriptor was made
  }
  {  // zero lengths: refused before any descriptor exists
    problem p = make(true, 0.5, 0.5, 8, 4, 0, 1);
    solver<R> s(p);
    s.commit();
    EXPECT_EQ(s.stat, -100);
    EXPECT_EQ(s.sine, nullptr);
  }
  for (i64 st : {1, 5, 999 + 1}) {
    solver<R> s(make(true, 0, pi_value, 8, 4, 0, 1));
    s.pi[0] = st;
    s.commit();
    EXPECT_EQ(s.stat, -10000) << st;
  }
  EXPECT_EQ(vek_core_test_dft_live_descriptors(), live);
}

TYPED_TEST(Sphere, SingularCaseAndPoleFlagWithoutALoop) {
  using R = TypeParam;
  {  // q = 0 with the poles: the mean is removed, 1; the same q with Dirichlet ends solves, 0
    solver<R> s(make(true, 0, pi_value, 8, 6, 0, 7));
    s.commit();
    s.solve();
    EXPECT_EQ(s.stat, 1);
    double mean = 0;
    for (R v : s.f) mean += v;
    EXPECT_NEAR(mean / static_cast<double>(s.f.size()), 0.0, sizeof(R) == 8 ? 1e-13 : 1e-5);
    s.release();
    solver<R> d(make(true, 0.2, pi_value, 8, 6, 0, 7));
    d.commit();
    d.solve();
    EXPECT_EQ(d.stat, 0);
    d.release();
  }
  {  // a pole flag of 2: the forward and inverse loops run, then code 13 and -100
    solver<R> s(make(true, 0, pi_value, 8, 6, 0.5, 7));
    s.commit();
    s.pi[3] = 2;
    const i64 calls = vek_core_test_poisson_loop_calls();
    s.solve();
    EXPECT_EQ(s.stat, -100);
    EXPECT_EQ(vek_core_test_poisson_loop_calls(), calls + 2);
    s.release();
  }
}

TYPED_TEST(Sphere, ForcedFailuresOfTheRecordAndOfALoop) {
  using R = TypeParam;
  for (bool periodic : {true, false}) {
    const problem p = make(periodic, 0.3, 2.6, 8, 6, 1.0, 9);
    {
      solver<R> s(p);
      s.commit();
      ASSERT_EQ(s.stat, 0);
      const i64 calls = vek_core_test_poisson_loop_calls();
      const std::vector<R> prepared = s.f;
      vek_core_test_fail_malloc(1, 0);
      s.solve();
      vek_core_test_fail_malloc(0, 0);
      EXPECT_EQ(s.stat, -100);
      EXPECT_EQ(s.pi[0], -100);
      EXPECT_EQ(vek_core_test_poisson_loop_calls(), calls);
      for (size_t k = 0; k < prepared.size(); ++k) EXPECT_BITEQ(prepared[k], s.f[k]);
      s.release();
    }
    for (int nth : {1, 2, 3}) {
      solver<R> s(p);
      s.commit();
      const i64 blocks = vek_core_test_malloc_live_blocks();
      const i64 calls = vek_core_test_poisson_loop_calls();
      vek_core_test_poisson_fail_loop(nth);
      s.solve();
      vek_core_test_poisson_fail_loop(0);
      EXPECT_EQ(s.stat, -100) << nth;
      EXPECT_EQ(s.pi[0], -100);
      EXPECT_EQ(vek_core_test_poisson_loop_calls(), calls + 3);  // the later loops are still called
      EXPECT_EQ(vek_core_test_malloc_live_blocks(), blocks);
      s.release();
    }
  }
}

// Whether a captured report holds the catalogue line of the number (the _c block).
bool shows(const std::string& text, const std::string& number) {
  for (const std::string& l : tt::lines_of(text))
    if (l.substr(0, l.find(' ')) == number) return true;
  return false;
}

TYPED_TEST(Sphere, ReportsFollowTheirFlags) {
  using R = TypeParam;
  for (i64 warnings : {0, 1}) {
    solver<R> s(make(false, 0.5, 2.5, 6, 4, -0.5, 1));
    s.pi[1] = 1;
    s.pi[2] = warnings;
    {  // q < 0: warning 10904 (line 194)
      tt::capture out;
      s.commit();
      EXPECT_EQ(shows(out.text(), "194"), warnings == 1);
      EXPECT_EQ(s.stat, 1);
    }
    {  // a layout no commit wrote: warning 903 (line 169), refused
      s.pi[18] += 1;
      tt::capture out;
      s.solve();
      EXPECT_EQ(shows(out.text(), "169"), warnings == 1);
      EXPECT_EQ(s.stat, -10000);
      s.pi[18] -= 1;
    }
    {  // the record cannot be allocated: code 27 (line 158) under the error flag
      s.pi[0] = 0;
      vek_core_test_fail_malloc(1, 0);
      tt::capture out;
      s.solve();
      vek_core_test_fail_malloc(0, 0);
      EXPECT_TRUE(shows(out.text(), "158"));
      EXPECT_EQ(s.stat, -100);
    }
    {  // a solve on a stage word that is not 0 or 1: code 10012 (line 124)
      s.pi[0] = 9;
      tt::capture out;
      s.solve();
      EXPECT_TRUE(shows(out.text(), "124"));
      EXPECT_EQ(s.stat, -10000);
    }
    s.release();
  }
}

}  // namespace
