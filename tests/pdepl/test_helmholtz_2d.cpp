// The two-dimensional Cartesian solver of both precisions against reference LAPACK (dgesv_ of the
// 64-bit-integer build, by full path) on the discrete system of vek/poisson.h, assembled here from
// the caller's f and edges by the commit's documented preparation (scaling by hy^2, the edges
// folded in, Neumann lines halved); every pair of both directions, singular problems with the
// mean removed; the stages (0 against 990 then 9, and 90 then 909, bit for bit), one thread
// against many, the refusals and the forced failures of the record's allocation and of a loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dense_system.hpp"
#include "staging.hpp"
#include "vek/core.h"
#include "vek/dft.h"
#include "vek/poisson.h"
#include "vek_test.hpp"

namespace {

using i64 = int64_t;

template <class R>
using init_fn = void(const R*, const R*, const R*, const R*, const i64*, const i64*, const char*, const R*, i64*, R*,
                     i64*);
template <class R>
using stage_fn = void(R*, const R*, const R*, const R*, const R*, vek_dft_handle*, i64*, R*, i64*);
using free_fn = void(vek_dft_handle*, i64*, i64*);

template <class R>
std::string name(const char* stem) {
  return std::string("vek_pdepl_qj_") + (sizeof(R) == 8 ? "d_" : "s_") + stem;
}

// One problem: the domain, the grid, the letters, q, and the caller's f and edges.
struct problem {
  double x0, x1, y0, y1;
  i64 nx, ny;
  std::string letters;
  double q;
  std::vector<double> f, ex0, ex1, ey0, ey1;
};

int code_of(char c) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return c == 'D' ? 0 : c == 'N' ? 1 : 2;
}

problem make(const std::string& letters, i64 nx, i64 ny, double q, unsigned seed) {
  problem p{0.25, 1.5, -0.5, 0.75, nx, ny, letters, q, {}, {}, {}, {}, {}};
  vt::Rng rng(seed);
  auto fill = [&](std::vector<double>& v, i64 n) {
    v.resize(static_cast<size_t>(n));
    for (double& x : v) x = rng.uniform(-1.0, 1.0);
  };
  fill(p.f, (nx + 1) * (ny + 1));
  fill(p.ex0, ny + 1);
  fill(p.ex1, ny + 1);
  fill(p.ey0, nx + 1);
  fill(p.ey1, nx + 1);
  return p;
}

dense::system_model assemble(const problem& p, bool pin) {
  const i64 nx = p.nx, ny = p.ny, w = nx + 1, n = (nx + 1) * (ny + 1);
  const int cx0 = code_of(p.letters[0]), cx1 = code_of(p.letters[1]), cy0 = code_of(p.letters[2]),
            cy1 = code_of(p.letters[3]);
  const double hx = (p.x1 - p.x0) / nx, hy = (p.y1 - p.y0) / ny, r = (hy / hx) * (hy / hx), s = hy * hy / hx;
  dense::system_model m{n, std::vector<double>(static_cast<size_t>(n * n), 0.0),
                        std::vector<double>(static_cast<size_t>(n))};
  auto A = [&](i64 row, i64 col) -> double& { return m.a[static_cast<size_t>(row + col * n)]; };
  auto dir = [&](i64 i, i64 j) {
    return (i == 0 && cx0 == 0) || (i == nx && cx1 == 0) || (j == 0 && cy0 == 0) || (j == ny && cy1 == 0);
  };
  // The value the solve writes at a Dirichlet point: the y side's at a corner.
  auto dir_value = [&](i64 i, i64 j) {
    if (j == 0 && cy0 == 0) return p.ey0[static_cast<size_t>(i)];
    if (j == ny && cy1 == 0) return p.ey1[static_cast<size_t>(i)];
    return i == 0 ? p.ex0[static_cast<size_t>(j)] : p.ex1[static_cast<size_t>(j)];
  };
  auto end_data = [](const std::vector<double>& g, i64 k, i64 last, double h) {
    if (k == 0) return (g[0] + g[1]) * h;
    if (k == last) return (g[static_cast<size_t>(last)] + g[static_cast<size_t>(last - 1)]) * h;
    return 2 * h * g[static_cast<size_t>(k)];
  };
  for (i64 j = 0; j <= ny; ++j)
    for (i64 i = 0; i <= nx; ++i) {
      const i64 row = i + j * w;
      if (dir(i, j)) {
        A(row, row) = 1;
        m.b[static_cast<size_t>(row)] = dir_value(i, j);
        continue;
      }
      if ((i == nx && cx1 == 2) || (j == ny && cy1 == 2)) {  // the periodic copy
        A(row, row) = 1;
        A(row, (i == nx && cx1 == 2 ? 0 : i) + (j == ny && cy1 == 2 ? 0 : j) * w) -= 1;
        m.b[static_cast<size_t>(row)] = 0;
        continue;
      }
      const double wx = ((i == 0 && cx0 == 1) || (i == nx && cx1 == 1)) ? 0.5 : 1.0;
      const double wy = ((j == 0 && cy0 == 1) || (j == ny && cy1 == 1)) ? 0.5 : 1.0;
      double rhs = hy * hy * p.f[static_cast<size_t>(row)];
      // The neighbours: the mirror beyond a Neumann side, the wrap of a periodic direction, the
      // data of a Dirichlet side moved to the right-hand side.
      auto neighbour = [&](i64 ii, i64 jj, double weight) {
        if (ii < 0) ii = cx0 == 1 ? 1 : nx - 1;
        if (ii > nx) ii = cx1 == 1 ? nx - 1 : 1;
        if (jj < 0) jj = cy0 == 1 ? 1 : ny - 1;
        if (jj > ny) jj = cy1 == 1 ? ny - 1 : 1;
        if (ii == nx && cx1 == 2) ii = 0;
        if (jj == ny && cy1 == 2) jj = 0;
        if (dir(ii, jj))
          rhs += weight * dir_value(ii, jj);
        else
          A(row, ii + jj * w) -= weight;
      };
      A(row, row) += 2 * r + 2 + p.q * hy * hy;
      neighbour(i - 1, j, r);
      neighbour(i + 1, j, r);
      neighbour(i, j - 1, 1);
      neighbour(i, j + 1, 1);
      // A Neumann side's data.
      if (i == 0 && cx0 == 1) rhs += end_data(p.ex0, j, ny, s);
      if (i == nx && cx1 == 1) rhs += end_data(p.ex1, j, ny, s);
      if (j == 0 && cy0 == 1) rhs += end_data(p.ey0, i, nx, hy);
      if (j == ny && cy1 == 1) rhs += end_data(p.ey1, i, nx, hy);
      for (i64 c = 0; c < n; ++c) A(row, c) *= wx * wy;
      m.b[static_cast<size_t>(row)] = rhs * wx * wy;
    }
  if (pin) {  // a singular problem: u(0,0) = 0, the mean is removed afterwards
    for (i64 c = 0; c < n; ++c) A(0, c) = 0;
    A(0, 0) = 1;
    m.b[0] = 0;
  }
  return m;
}


bool singular_pairs(const std::string& l) {
  return code_of(l[0]) != 0 && code_of(l[1]) != 0 && code_of(l[2]) != 0 && code_of(l[3]) != 0;
}

// The reference: the dense solution (a singular problem made consistent and centred).
std::vector<double> reference(problem& p) {
  return dense::reference(p, p.q == 0 && singular_pairs(p.letters), assemble, [](problem& u) {
    for (auto* v : {&u.ex0, &u.ex1, &u.ey0, &u.ey1}) std::fill(v->begin(), v->end(), 0.0);
    std::fill(u.f.begin(), u.f.end(), 1.0);
  });
}

template <class R>
struct solver {
  std::vector<i64> pi = std::vector<i64>(128, 0);
  std::vector<R> pr;
  vek_dft_handle handle = nullptr;
  std::vector<R> f, ex0, ex1, ey0, ey1;
  i64 stat = 0;

  explicit solver(const problem& p) {
    pr.assign(static_cast<size_t>(4 * (p.nx + p.ny) + 64), R(0));
    auto conv = [](const std::vector<double>& v) { return std::vector<R>(v.begin(), v.end()); };
    f = conv(p.f);
    ex0 = conv(p.ex0);
    ex1 = conv(p.ex1);
    ey0 = conv(p.ey0);
    ey1 = conv(p.ey1);
    const R x0 = R(p.x0), x1 = R(p.x1), y0 = R(p.y0), y1 = R(p.y1), q = R(p.q);
    vt::fn<init_fn<R>>(name<R>("init_helmholtz_2d").c_str())(&x0, &x1, &y0, &y1, &p.nx, &p.ny, p.letters.c_str(), &q,
                                                             pi.data(), pr.data(), &stat);
    pi[22] = 1;  // one thread, unless a test asks for more: the grids here are small
  }
  void stage(const char* stem) {
    vt::fn<stage_fn<R>>(name<R>(stem).c_str())(f.data(), ex0.data(), ex1.data(), ey0.data(), ey1.data(), &handle,
                                               pi.data(), pr.data(), &stat);
  }
  void commit() { stage("commit_helmholtz_2d"); }
  void solve() { stage("helmholtz_2d"); }
  void release() {
    i64 st = 0;
    vt::fn<free_fn>("vek_pdepl_qj_free_helmholtz_2d")(&handle, pi.data(), &st);
    EXPECT_EQ(st, 0);
  }
};

template <class R>
class Helmholtz2d : public ::testing::Test {};
using precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Helmholtz2d, precisions);

const char* const every_pair[] = {"DDDD", "ddnn", "DNDN", "NDND", "NNDN", "DNNN", "PPDD", "ppdn", "PPND",
                                  "DDPP", "NDPP", "DNPP", "NNDD", "NNNN", "PPPP", "PPNN", "NNPP"};

TYPED_TEST(Helmholtz2d, EveryPairAgainstTheDenseSystem) {
  using R = TypeParam;
  const double tol = sizeof(R) == 8 ? 1e-11 : 2e-4;
  const i64 live = vek_core_test_dft_live_descriptors();
  unsigned seed = 11;
  for (const char* letters : every_pair)
    for (double q : {0.0, 0.75})
      for (auto [nx, ny] : {std::pair<i64, i64>{8, 7}, {6, 2}, {4, 9}}) {
        problem p = make(letters, nx, ny, q, seed++);
        const std::vector<double> want = reference(p);
        solver<R> s(p);
        s.commit();
        ASSERT_EQ(s.stat, 0) << letters;
        s.solve();
        const bool singular = q == 0 && singular_pairs(letters);
        EXPECT_EQ(s.stat, singular ? 1 : 0) << letters << " q " << q;
        double scale = 0, err = 0;
        for (size_t k = 0; k < want.size(); ++k) {
          scale = std::max(scale, std::fabs(want[k]));
          err = std::max(err, std::fabs(double(s.f[k]) - want[k]));
        }
        EXPECT_LE(err, tol * std::max(scale, 1.0)) << letters << " q " << q << " nx " << nx << " ny " << ny;
        EXPECT_EQ(s.pi[0], 0);
        s.release();
      }
  EXPECT_EQ(vek_core_test_dft_live_descriptors(), live);
}

// A continuous problem: u, -Δu + q u, and the derivatives of u.
struct exact {
  const char* letters;
  double q;
  std::function<double(double, double)> u, rhs, ux, uy;
};

// The caller's arrays of an exact solution on an nx x ny grid of [0.25, 1.5] x [-0.5, 0.75]:
// Dirichlet values, or outward normal derivatives, on the sides.
problem sampled(const exact& e, i64 nx, i64 ny) {
  problem p = make(e.letters, nx, ny, e.q, 1);
  const double hx = (p.x1 - p.x0) / nx, hy = (p.y1 - p.y0) / ny;
  auto X = [&](i64 i) { return p.x0 + i * hx; };
  auto Y = [&](i64 j) { return p.y0 + j * hy; };
  for (i64 j = 0; j <= ny; ++j)
    for (i64 i = 0; i <= nx; ++i) p.f[static_cast<size_t>(i + j * (nx + 1))] = e.rhs(X(i), Y(j));
  auto side = [&](char c, double value, double outward) { return code_of(c) == 0 ? value : outward; };
  for (i64 j = 0; j <= ny; ++j) {
    p.ex0[static_cast<size_t>(j)] = side(e.letters[0], e.u(p.x0, Y(j)), -e.ux(p.x0, Y(j)));
    p.ex1[static_cast<size_t>(j)] = side(e.letters[1], e.u(p.x1, Y(j)), e.ux(p.x1, Y(j)));
  }
  for (i64 i = 0; i <= nx; ++i) {
    p.ey0[static_cast<size_t>(i)] = side(e.letters[2], e.u(X(i), p.y0), -e.uy(X(i), p.y0));
    p.ey1[static_cast<size_t>(i)] = side(e.letters[3], e.u(X(i), p.y1), e.uy(X(i), p.y1));
  }
  return p;
}

template <class R>
double max_error(const exact& e, i64 nx, i64 ny) {
  const problem p = sampled(e, nx, ny);
  solver<R> s(p);
  s.pi[2] = 0;
  s.commit();
  EXPECT_EQ(s.stat, 0);
  s.solve();
  EXPECT_EQ(s.stat, 0);
  s.release();
  const double hx = (p.x1 - p.x0) / nx, hy = (p.y1 - p.y0) / ny;
  double err = 0;
  for (i64 j = 0; j <= ny; ++j)
    for (i64 i = 0; i <= nx; ++i)
      err = std::max(err,
                     std::fabs(double(s.f[static_cast<size_t>(i + j * (nx + 1))]) - e.u(p.x0 + i * hx, p.y0 + j * hy)));
  return err;
}

TYPED_TEST(Helmholtz2d, PolynomialsAndDiscreteModesAreReproduced) {
  using R = TypeParam;
  const double pi = std::acos(-1.0), lx = 1.25, x0 = 0.25;
  const i64 nx = 16, ny = 12, k = 3;
  // The discrete eigenvalue of mode k along a periodic x: (2/hx)^2 sin^2(pi k / nx).
  const double hx = lx / nx, mu = std::pow(2 / hx * std::sin(pi * k / nx), 2);
  auto mode = [=](double x) { return std::cos(2 * pi * k * (x - x0) / lx); };
  const std::vector<exact> cases = {
      // cubic in x and in y, Dirichlet sides: the five-point operator is exact
      {"DDDD", 0.5, [](double x, double y) { return x * x * x + x * y * y - y * y * y + 2 * x * y; },
       [](double x, double y) { return -(8 * x - 6 * y) + 0.5 * (x * x * x + x * y * y - y * y * y + 2 * x * y); },
       [](double x, double y) { return 3 * x * x + y * y + 2 * y; },
       [](double x, double y) { return 2 * x * y - 3 * y * y + 2 * x; }},
      // quadratic across the Neumann sides, whose data are then constant along them
      {"NNDN", 1.0, [x0](double x, double y) { return 0.75 * (x - x0) * (x - x0) + (y + 0.5) * (y + 0.5); },
       [x0](double x, double y) { return -3.5 + 0.75 * (x - x0) * (x - x0) + (y + 0.5) * (y + 0.5); },
       [x0](double x, double) { return 1.5 * (x - x0); }, [](double, double y) { return 2 * (y + 0.5); }},
      // a discrete Fourier mode along the periodic x, cubic along y
      {"PPDD", 0.25, [=](double x, double y) { return mode(x) * (y * y * y - y); },
       [=](double x,
           double y) { return mu * mode(x) * (y * y * y - y) - mode(x) * 6 * y + 0.25 * mode(x) * (y * y * y - y); },
       [](double, double) { return 0.0; }, [](double, double) { return 0.0; }},
  };
  for (const exact& e : cases) EXPECT_LE(max_error<R>(e, nx, ny), sizeof(R) == 8 ? 1e-12 : 2e-5) << e.letters;
}

TYPED_TEST(Helmholtz2d, SecondOrderConvergence) {
  using R = TypeParam;
  if (sizeof(R) == 4) GTEST_SKIP() << "rounding would dominate the errors of single precision";
  const double pi = std::acos(-1.0);
  auto u = [=](double x, double y) { return std::sin(pi * x) * std::cos(pi * y) + x; };
  for (const char* letters : {"DDDD", "NDDN", "DNNN"}) {
    const exact e{letters,
                  2.0,
                  u,
                  [=](double x, double y) { return 2 * pi * pi * (u(x, y) - x) + 2.0 * u(x, y); },
                  [=](double x, double y) { return pi * std::cos(pi * x) * std::cos(pi * y) + 1; },
                  [=](double x, double y) { return -pi * std::sin(pi * x) * std::sin(pi * y); }};
    const double coarse = max_error<R>(e, 16, 16), fine = max_error<R>(e, 32, 32);
    EXPECT_GT(coarse / fine, 3.0) << letters << " " << coarse << " " << fine;
    EXPECT_LT(coarse / fine, 5.0) << letters << " " << coarse << " " << fine;
  }
}

TYPED_TEST(Helmholtz2d, StagesAndThreadCountsGiveTheSameBits) {
  using R = TypeParam;
  for (const char* letters : {"DNND", "PPNN", "NNNN", "DDPP"}) {
    const problem p = make(letters, 16, 12, 0.5, 3);
    staging::expect_same_bits<solver<R>>(p, 5, letters);
  }
}

TYPED_TEST(Helmholtz2d, SingularWarningAndTolerance) {
  using R = TypeParam;
  problem p = make("NNNN", 6, 6, 0.0, 5);
  p.y0 = 0;
  p.y1 = 6;  // hy = 1
  for (double q : {sizeof(R) == 8 ? -1e-11 : -1e-5, -1.0}) {
    p.q = q;
    solver<R> s(p);
    s.pi[2] = 0;  // the warnings silent
    s.commit();
    EXPECT_EQ(s.stat, 1);  // q < 0: warning 904
    s.solve();
    EXPECT_EQ(s.stat, q == -1.0 ? 0 : 1) << q;
    if (q != -1.0) {
      double mean = 0;
      for (R v : s.f) mean += v;
      EXPECT_NEAR(mean / static_cast<double>(s.f.size()), 0.0, sizeof(R) == 8 ? 1e-12 : 1e-5);
    }
    s.release();
  }
}

TYPED_TEST(Helmholtz2d, Refusals) {
  using R = TypeParam;
  const i64 live = vek_core_test_dft_live_descriptors();
  {  // an odd nx with a periodic x pair
    solver<R> s(make("PPDD", 7, 4, 0, 1));
    s.pi[1] = 0;
    s.commit();
    EXPECT_EQ(s.stat, -100);
    EXPECT_EQ(s.pi[0], -100);
  }
  {  // a solve without a commit, stages that need an earlier one, a second full commit
    solver<R> s(make("DDDD", 6, 4, 0, 2));
    s.pi[1] = 0;
    s.pi[2] = 0;
    s.solve();
    EXPECT_EQ(s.stat, -10000);
    for (i64 st : {9, 99, 909}) {
      s.pi[0] = st;
      s.commit();
      EXPECT_EQ(s.stat, -10000) << st;
    }
    s.pi[0] = 0;
    s.commit();
    ASSERT_EQ(s.stat, 0);
    const R hx = s.pr[0];
    s.commit();
    EXPECT_EQ(s.stat, -10000);
    EXPECT_EQ(s.pr[0], hx);  // the steps are not divided again
    s.pi[0] = 0;
    s.pi[17] += 1;  // a layout no commit wrote
    s.solve();
    EXPECT_EQ(s.stat, -10000);
    s.release();
  }
  EXPECT_EQ(vek_core_test_dft_live_descriptors(), live);
}

TYPED_TEST(Helmholtz2d, ForcedFailuresOfTheRecordAndOfALoop) {
  using R = TypeParam;
  const problem p = make("NDDN", 8, 6, 1.0, 9);
  {
    solver<R> s(p);
    s.pi[1] = 0;
    s.commit();
    ASSERT_EQ(s.stat, 0);
    const i64 calls = vek_core_test_poisson_loop_calls();
    const std::vector<R> prepared = s.f;
    vek_core_test_fail_malloc(1, 0);
    s.solve();
    vek_core_test_fail_malloc(0, 0);
    EXPECT_EQ(s.stat, -100);
    EXPECT_EQ(s.pi[0], -100);
    EXPECT_EQ(vek_core_test_poisson_loop_calls(), calls);  // no loop ran
    for (size_t k = 0; k < prepared.size(); ++k) EXPECT_BITEQ(prepared[k], s.f[k]);
    s.release();
  }
  for (int nth : {1, 2, 3}) {
    solver<R> s(p);
    s.pi[1] = 0;
    s.commit();
    const i64 blocks = vek_core_test_malloc_live_blocks();
    vek_core_test_poisson_fail_loop(nth);
    s.solve();
    vek_core_test_poisson_fail_loop(0);
    EXPECT_EQ(s.stat, -100) << nth;
    EXPECT_EQ(vek_core_test_malloc_live_blocks(), blocks);
    s.release();
  }
}

}  // namespace
