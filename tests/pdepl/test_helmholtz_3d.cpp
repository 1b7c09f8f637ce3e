// The three-dimensional Cartesian solver of both precisions against reference LAPACK (dgesv_ of
// the 64-bit-integer build, by full path) on the discrete system of vek/poisson.h extended by
// the z direction, assembled here from the caller's f and faces by the commit's documented
// preparation (scaling by hz^2, the faces folded in, Neumann faces halved); every pair of each
// direction, singular problems with the mean removed; polynomials reproduced to rounding (cubic
// with Dirichlet faces, quadratic with constant data on Neumann faces) and discrete Fourier modes
// along periodic directions; second-order convergence; stages and thread counts bit for bit; the
// refusals and the forced failure of the record's allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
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
using init_fn = void(const R*, const R*, const R*, const R*, const R*, const R*, const i64*, const i64*, const i64*,
                     const char*, const R*, i64*, R*, i64*);
template <class R>
using stage_fn = void(R*, const R*, const R*, const R*, const R*, const R*, const R*, vek_dft_handle*, vek_dft_handle*,
                      i64*, R*, i64*);
using free_fn = void(vek_dft_handle*, vek_dft_handle*, i64*, i64*);

template <class R>
std::string name(const char* stem) {
  return std::string("vek_pdepl_qj_") + (sizeof(R) == 8 ? "d_" : "s_") + stem;
}

// Any letter other than D or N, in either case, counts as periodic (2). The cast to unsigned char
// is needed because toupper is undefined for a negative char.
int code_of(char c) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return c == 'D' ? 0 : c == 'N' ? 1 : 2;
}

// One discrete problem, held in double for both precisions. Face 2*d is the low end of direction d
// and face 2*d+1 the high end, in the order of the letters; f has x fastest, and a face array its
// lower-numbered direction.
struct problem {
  double lo[3], hi[3];
  i64 n[3];
  std::string letters;
  double q;
  std::vector<double> f;
  std::array<std::vector<double>, 6> face;  // x0, x1, y0, y1, z0, z1
};

// Random data in a fixed box with sides 1.25, 1.25 and 0.8. One generator serves the fills in
// turn, so their order determines the data of a seed. PolynomialsAndDiscreteModesAreReproduced
// repeats the x and y corner and sides, which must follow a change here.
problem make(const std::string& letters, i64 nx, i64 ny, i64 nz, double q, unsigned seed) {
  problem p{{0.25, -0.5, 0.0}, {1.5, 0.75, 0.8}, {nx, ny, nz}, letters, q, {}, {}};
  vt::Rng rng(seed);
  auto fill = [&](std::vector<double>& v, i64 count) {
    v.resize(static_cast<size_t>(count));
    for (double& x : v) x = rng.uniform(-1.0, 1.0);
  };
  fill(p.f, (nx + 1) * (ny + 1) * (nz + 1));
  fill(p.face[0], (ny + 1) * (nz + 1));
  fill(p.face[1], (ny + 1) * (nz + 1));
  fill(p.face[2], (nx + 1) * (nz + 1));
  fill(p.face[3], (nx + 1) * (nz + 1));
  fill(p.face[4], (nx + 1) * (ny + 1));
  fill(p.face[5], (nx + 1) * (ny + 1));
  return p;
}

// Writes one dense row per grid point: an identity row on a Dirichlet face, a copy row at the high
// end of a periodic direction, otherwise the seven-point stencil. Grids have to stay small: 4 by 6
// by 5 intervals already give n = 5*7*6 = 210 and 44100 entries.
dense::system_model assemble(const problem& p, bool pin) {
  const i64 nx = p.n[0], ny = p.n[1], nz = p.n[2], n = (nx + 1) * (ny + 1) * (nz + 1);
  int c[6];
  for (int k = 0; k < 6; ++k) c[k] = code_of(p.letters[static_cast<size_t>(k)]);
  double h[3];
  for (int d = 0; d < 3; ++d) h[d] = (p.hi[d] - p.lo[d]) / static_cast<double>(p.n[d]);
  // The stencil weights after multiplication by hz^2. With hy = 1.25/4 = 0.3125 and hz = 0.8/2 =
  // 0.4 the y weight is 1.28^2 = 1.6384.
  const double coef[3] = {(h[2] / h[0]) * (h[2] / h[0]), (h[2] / h[1]) * (h[2] / h[1]), 1.0};
  // Eliminating the point outside a Neumann face, u_out = u_in + 2*h*g, leaves 2*(hz^2/h)*g on the
  // right-hand side; these are the factors hz^2/h, which is just hz along z.
  const double sdata[3] = {h[2] * h[2] / h[0], h[2] * h[2] / h[1], h[2]};
  dense::system_model m{n, std::vector<double>(static_cast<size_t>(n * n), 0.0),
                        std::vector<double>(static_cast<size_t>(n))};
  auto index = [&](const i64* q) { return q[0] + (nx + 1) * (q[1] + (ny + 1) * q[2]); };
  auto A = [&](i64 r, i64 col) -> double& { return m.a[static_cast<size_t>(r + col * n)]; };
  auto on = [&](const i64* q, int face) { return face % 2 == 0 ? q[face / 2] == 0 : q[face / 2] == p.n[face / 2]; };
  auto dir = [&](const i64* q) {
    for (int face = 0; face < 6; ++face)
      if (c[face] == 0 && on(q, face)) return true;
    return false;
  };
  // The element of a face array at a point of the face.
  auto face_at = [&](int face, const i64* q) {
    const int d = face / 2;
    const i64 k = d == 0 ? q[1] + (ny + 1) * q[2] : d == 1 ? q[0] + (nx + 1) * q[2] : q[0] + (nx + 1) * q[1];
    return p.face[static_cast<size_t>(face)][static_cast<size_t>(k)];
  };
  // The value the solve writes: a z face's over a y face's over an x face's.
  auto dir_value = [&](const i64* q) {
    for (int face = 5; face >= 0; --face)
      if (c[face] == 0 && on(q, face)) return face_at(face, q);
    return 0.0;
  };
  for (i64 k = 0; k <= nz; ++k)
    for (i64 j = 0; j <= ny; ++j)
      for (i64 i = 0; i <= nx; ++i) {
        const i64 pt[3] = {i, j, k};
        const i64 row = index(pt);
        // Tested before the periodic copy: a point on a Dirichlet face at the high end of a
        // periodic direction takes its own face datum, which in random data differs from the one
        // at index 0.
        if (dir(pt)) {
          A(row, row) = 1;
          m.b[static_cast<size_t>(row)] = dir_value(pt);
          continue;
        }
        bool copy = false;
        i64 wrapped[3] = {i, j, k};
        for (int d = 0; d < 3; ++d)
          if (c[2 * d + 1] == 2 && pt[d] == p.n[d]) {
            copy = true;
            wrapped[d] = 0;
          }
        if (copy) {
          A(row, row) = 1;
          // States u(row) - u(wrapped) = 0, with the right-hand side left at its initial zero.
          // Where periodic ends meet, all those indices are wrapped at once, so the row refers to
          // the base point directly.
          A(row, index(wrapped)) -= 1;
          continue;
        }
        double weight = 1, diag = p.q * h[2] * h[2];
        double rhs = h[2] * h[2] * p.f[static_cast<size_t>(row)];
        for (int d = 0; d < 3; ++d) {
          diag += 2 * coef[d];
          for (int side = 0; side < 2; ++side) {
            i64 nb[3] = {i, j, k};
            nb[d] += side == 0 ? -1 : 1;
            const int face = 2 * d + side;
            // A neighbour outside the grid is mirrored across a Neumann face, so both sides of the
            // point hit the same column and its entry accumulates to -2*coef. Across a periodic
            // end, index -1 becomes n-1.
            if (nb[d] < 0) nb[d] = c[face] == 1 ? 1 : p.n[d] - 1;
            if (nb[d] > p.n[d]) nb[d] = c[face] == 1 ? p.n[d] - 1 : 1;
            // Index n of a periodic direction is only a copy of index 0, so with nx = 4 the right
            // neighbour of i = 3 is i = 0.
            for (int e = 0; e < 3; ++e)
              if (c[2 * e + 1] == 2 && nb[e] == p.n[e]) nb[e] = 0;
            // A known Dirichlet value moves to the right-hand side with its sign changed, so no
            // stencil row refers to a Dirichlet column.
            if (dir(nb))
              rhs += coef[d] * dir_value(nb);
            else
              A(row, index(nb)) -= coef[d];
          }
        }
        A(row, row) += diag;
        for (int face = 0; face < 6; ++face) {
          if (c[face] != 1 || !on(pt, face)) continue;
          // Two Neumann faces meeting at an edge give 1/4, three at a corner 1/8. On a single face
          // the mirrored entry -2*coef becomes -coef, equal to the entry the inner point has
          // towards the face, which keeps the matrix symmetric there.
          weight *= 0.5;
          const double s = sdata[face / 2];
          if (face >= 4) {
            rhs += 2 * s * face_at(face, pt);
            continue;
          }
          // the x and y faces' z edges: the datum plus its z neighbour
          i64 nb[3] = {i, j, k};
          // Data 0.4 and 0.6 at k = 0 and k = 1 give s*1.0 at the edge, where 2*s*0.4 would give
          // s*0.8. Data constant along z give the same either way.
          if (k == 0 || k == nz) {
            nb[2] = k == 0 ? 1 : nz - 1;
            rhs += s * (face_at(face, pt) + face_at(face, nb));
          } else {
            rhs += 2 * s * face_at(face, pt);
          }
        }
        for (i64 col = 0; col < n; ++col) A(row, col) *= weight;
        m.b[static_cast<size_t>(row)] = rhs * weight;
      }
  // With q = 0 and no Dirichlet face a constant can be added to any solution; replacing the first
  // equation by u(0,0,0) = 0 fixes it. This must come after the assembly, as it overwrites the
  // whole row.
  if (pin) {
    for (i64 col = 0; col < n; ++col) A(0, col) = 0;
    A(0, 0) = 1;
    m.b[0] = 0;
  }
  return m;
}


bool singular_faces(const std::string& l) {
  for (char ch : l)
    if (code_of(ch) == 0) return false;
  return true;
}

// The lambda sets f to one and the faces to zero; assembled, that gives hz^2 times the row's
// weight as right-hand side, and 0 for periodic copies. Since p is handed on by mutable reference,
// the test builds its solver from p after this call.
std::vector<double> reference(problem& p) {
  return dense::reference(p, p.q == 0 && singular_faces(p.letters), assemble, [](problem& u) {
    for (auto& v : u.face) std::fill(v.begin(), v.end(), 0.0);
    std::fill(u.f.begin(), u.f.end(), 1.0);
  });
}

// One run of the library on its own copy of the problem in precision R. The constructor runs init;
// commit(), solve() and release() follow in that order. There is no destructor, so the transform
// handles last until release(). The stages share pi, pr, hx and hy, and stat keeps only the latest
// result.
template <class R>
struct solver {
  std::vector<i64> pi = std::vector<i64>(128, 0);
  std::vector<R> pr;
  vek_dft_handle hx = nullptr, hy = nullptr;
  // Right-hand side on entry, solution after solve(); it stays readable after release() because
  // the vector belongs to this object.
  std::vector<R> f;
  std::array<std::vector<R>, 6> face;
  i64 stat = 0;

  explicit solver(const problem& p) {
    pr.assign(static_cast<size_t>(5 * (p.n[0] + p.n[1]) + 64), R(0));
    f.assign(p.f.begin(), p.f.end());
    for (size_t k = 0; k < 6; ++k) face[k].assign(p.face[k].begin(), p.face[k].end());
    R lo[3], hi[3];
    for (int d = 0; d < 3; ++d) {
      lo[d] = R(p.lo[d]);
      hi[d] = R(p.hi[d]);
    }
    const R q = R(p.q);
    vt::fn<init_fn<R>>(name<R>("init_helmholtz_3d").c_str())(&lo[0], &hi[0], &lo[1], &hi[1], &lo[2], &hi[2], &p.n[0],
                                                             &p.n[1], &p.n[2], p.letters.c_str(), &q, pi.data(),
                                                             pr.data(), &stat);
    pi[22] = 1;  // one thread, unless a test asks for more: the grids here are small
  }
  void stage(const char* stem) {
    vt::fn<stage_fn<R>>(name<R>(stem).c_str())(f.data(), face[0].data(), face[1].data(), face[2].data(), face[3].data(),
                                               face[4].data(), face[5].data(), &hx, &hy, pi.data(), pr.data(), &stat);
  }
  void commit() { stage("commit_helmholtz_3d"); }
  void solve() { stage("helmholtz_3d"); }
  void release() {
    // A status of its own leaves stat as the last stage set it.
    i64 st = 0;
    vt::fn<free_fn>("vek_pdepl_qj_free_helmholtz_3d")(&hx, &hy, pi.data(), &st);
    EXPECT_EQ(st, 0);
  }
};

template <class R>
class Helmholtz3d : public ::testing::Test {};
using precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Helmholtz3d, precisions);

const char* const face_sets[] = {"DDDDDD", "DNNDND", "NDDNDN", "NNPPDD", "PPNNNN", "DDDDPP",
                                 "PPPPDN", "NNNNNN", "PPPPPP", "PPNNPP", "ddnnpp", "NDPPNN"};

TYPED_TEST(Helmholtz3d, EveryPairAgainstTheDenseSystem) {
  using R = TypeParam;
  const double tol = sizeof(R) == 8 ? 1e-11 : 3e-4;
  const i64 live = vek_core_test_dft_live_descriptors();
  unsigned seed = 21;
  for (const char* letters : face_sets)
    for (double q : {0.0, 1.25})
      for (auto n : {std::array<i64, 3>{4, 4, 3}, {6, 4, 2}, {4, 6, 5}}) {
        // nx and ny are even in all three grids, as periodic pairs need; RefusalsAndForcedFailures
        // covers odd ones. Each case gets its own seed, so its data are distinct yet repeatable.
        problem p = make(letters, n[0], n[1], n[2], q, seed++);
        const std::vector<double> want = reference(p);
        solver<R> s(p);
        s.pi[2] = 0;
        s.commit();
        ASSERT_EQ(s.stat, 0) << letters;
        s.solve();
        const bool singular = q == 0 && singular_faces(letters);
        // A singular problem is still solved and compared below; only status 1 tells it apart.
        EXPECT_EQ(s.stat, singular ? 1 : 0) << letters << " q " << q;
        double scale = 0, err = 0;
        for (size_t k = 0; k < want.size(); ++k) {
          scale = std::max(scale, std::fabs(want[k]));
          err = std::max(err, std::fabs(double(s.f[k]) - want[k]));
        }
        EXPECT_LE(err, tol * std::max(scale, 1.0)) << letters << " q " << q << " n " << n[0] << n[1] << n[2];
        s.release();
      }
  EXPECT_EQ(vek_core_test_dft_live_descriptors(), live);
}

// A continuous problem: u, -Δu + q u, and the gradient of u.
struct exact3 {
  const char* letters;
  double q;
  std::function<double(double, double, double)> u, rhs;
  std::function<std::array<double, 3>(double, double, double)> grad;
};

// The caller's arrays of an exact solution on the box of make(): Dirichlet values, or outward
// normal derivatives, on the faces.
problem sampled(const exact3& e, i64 nx, i64 ny, i64 nz) {
  problem p = make(e.letters, nx, ny, nz, e.q, 1);
  double h[3];
  for (int d = 0; d < 3; ++d) h[d] = (p.hi[d] - p.lo[d]) / static_cast<double>(p.n[d]);
  auto at = [&](int d, i64 k) { return p.lo[d] + static_cast<double>(k) * h[d]; };
  for (i64 k = 0; k <= nz; ++k)
    for (i64 j = 0; j <= ny; ++j)
      for (i64 i = 0; i <= nx; ++i)
        p.f[static_cast<size_t>(i + (nx + 1) * (j + (ny + 1) * k))] = e.rhs(at(0, i), at(1, j), at(2, k));
  for (int face = 0; face < 6; ++face) {
    const int d = face / 2;
    // The outward normal points down the axis at a low face, hence the minus sign.
    const double sign = face % 2 == 0 ? -1.0 : 1.0, plane = face % 2 == 0 ? p.lo[d] : p.hi[d];
    const int a = d == 0 ? 1 : 0, b = d == 2 ? 1 : 2;  // the face's two directions, the first fastest
    for (i64 kb = 0; kb <= p.n[b]; ++kb)
      for (i64 ka = 0; ka <= p.n[a]; ++ka) {
        double x[3];
        x[d] = plane;
        x[a] = at(a, ka);
        x[b] = at(b, kb);
        // Periodic faces also take the gradient branch, so grad must be callable for them too; the
        // PPPPDD case simply returns zeros.
        const double v = code_of(e.letters[face]) == 0 ? e.u(x[0], x[1], x[2]) : sign * e.grad(x[0], x[1], x[2])[d];
        p.face[static_cast<size_t>(face)][static_cast<size_t>(ka + (p.n[a] + 1) * kb)] = v;
      }
  }
  return p;
}

// Largest absolute error over all grid points, boundary and periodic ends included. It expects
// status 0, so it does not suit a singular problem, which reports 1.
template <class R>
double max_error(const exact3& e, i64 nx, i64 ny, i64 nz) {
  const problem p = sampled(e, nx, ny, nz);
  solver<R> s(p);
  s.pi[2] = 0;
  s.commit();
  EXPECT_EQ(s.stat, 0);
  s.solve();
  EXPECT_EQ(s.stat, 0);
  s.release();
  double h[3], err = 0;
  for (int d = 0; d < 3; ++d) h[d] = (p.hi[d] - p.lo[d]) / static_cast<double>(p.n[d]);
  for (i64 k = 0; k <= nz; ++k)
    for (i64 j = 0; j <= ny; ++j)
      for (i64 i = 0; i <= nx; ++i)
        err = std::max(err, std::fabs(double(s.f[static_cast<size_t>(i + (nx + 1) * (j + (ny + 1) * k))]) -
                                      e.u(p.lo[0] + i * h[0], p.lo[1] + j * h[1], p.lo[2] + k * h[2])));
  return err;
}

TYPED_TEST(Helmholtz3d, PolynomialsAndDiscreteModesAreReproduced) {
  using R = TypeParam;
  const double pi = std::acos(-1.0), x0 = 0.25, y0 = -0.5, lx = 1.25, ly = 1.25;
  // With kx = 2 and nx = 12, mux = (19.2*sin(pi/6))^2 = 92.16, while the continuous
  // (2*pi*2/1.25)^2 is about 101.1. The right-hand side needs the discrete value, or the scheme's
  // truncation error would swamp the tolerance.
  const i64 nx = 12, ny = 10, nz = 8, kx = 2, ky = 3;
  // The discrete eigenvalues of the modes along the periodic x and y: (2/h)^2 sin^2(pi k / n).
  const double mux = std::pow(2 / (lx / nx) * std::sin(pi * kx / nx), 2),
               muy = std::pow(2 / (ly / ny) * std::sin(pi * ky / ny), 2);
  auto mode = [=](double x, double y) {
    return std::cos(2 * pi * kx * (x - x0) / lx) * std::sin(2 * pi * ky * (y - y0) / ly);
  };
  using g3 = std::array<double, 3>;
  const std::vector<exact3> cases = {
      // cubic in each direction, Dirichlet faces: the seven-point operator is exact
      {"DDDDDD", 0.5, [](double x, double y, double z) { return x * x * x + x * y * y - y * y * y + 2 * x * z + z * z * z; },
       [](double x, double y, double z) {
         return -(8 * x - 6 * y + 6 * z) + 0.5 * (x * x * x + x * y * y - y * y * y + 2 * x * z + z * z * z);
       },
       [](double x, double y, double z) {
         return g3{3 * x * x + y * y + 2 * z, 2 * x * y - 3 * y * y, 2 * x + 3 * z * z};
       }},
      // quadratic across the Neumann faces, whose data are then constant on them
      {"NNNNDN", 1.0,
       [=](double x, double y, double z) { return 0.75 * (x - x0) * (x - x0) + (y - y0) * (y - y0) + 0.5 * z * z; },
       [=](double x, double y, double z) {
         // The Laplacian is 1.5 + 2 + 1 = 4.5. The mirrored difference at a Neumann face is exact
         // only up to quadratics, as its error starts with the third derivative.
         return -4.5 + 0.75 * (x - x0) * (x - x0) + (y - y0) * (y - y0) + 0.5 * z * z;
       },
       [=](double x, double y, double z) { return g3{1.5 * (x - x0), 2 * (y - y0), z}; }},
      // discrete Fourier modes along the periodic x and y, cubic along z
      {"PPPPDD", 0.25, [=](double x, double y, double z) { return mode(x, y) * (z * z * z - z); },
       [=](double x, double y, double z) {
         return (mux + muy + 0.25) * mode(x, y) * (z * z * z - z) - mode(x, y) * 6 * z;
       },
       [](double, double, double) { return g3{0, 0, 0}; }},
  };
  for (const exact3& e : cases)
    EXPECT_LE(max_error<R>(e, nx, ny, nz), sizeof(R) == 8 ? 1e-12 : 3e-5) << e.letters;
}

TYPED_TEST(Helmholtz3d, SecondOrderConvergence) {
  using R = TypeParam;
  if (sizeof(R) == 4) GTEST_SKIP() << "rounding would dominate the errors of single precision";
  const double pi = std::acos(-1.0);
  auto u = [=](double x, double y, double z) { return std::sin(pi * x) * std::cos(pi * y) * std::cos(pi * z) + x; };
  for (const char* letters : {"DDDDDD", "NDDNDN", "DNNNND"}) {
    // The added x has zero Laplacian, so only the trigonometric part u - x is multiplied by
    // 3*pi^2.
    const exact3 e{letters, 2.0, u,
                   [=](double x, double y, double z) { return 3 * pi * pi * (u(x, y, z) - x) + 2.0 * u(x, y, z); },
                   [=](double x, double y, double z) {
                     return std::array<double, 3>{pi * std::cos(pi * x) * std::cos(pi * y) * std::cos(pi * z) + 1,
                                                  -pi * std::sin(pi * x) * std::sin(pi * y) * std::cos(pi * z),
                                                  -pi * std::sin(pi * x) * std::cos(pi * y) * std::sin(pi * z)};
                   }};
    const double coarse = max_error<R>(e, 8, 8, 8), fine = max_error<R>(e, 16, 16, 16);
    // Halving all steps divides a second-order error by about 4; the bounds 3 and 5 leave room for
    // higher-order terms.
    EXPECT_GT(coarse / fine, 3.0) << letters << " " << coarse << " " << fine;
    EXPECT_LT(coarse / fine, 5.0) << letters << " " << coarse << " " << fine;
  }
}

TYPED_TEST(Helmholtz3d, StagesAndThreadCountsGiveTheSameBits) {
  using R = TypeParam;
  for (const char* letters : {"DNNDPP", "PPNNDN"}) {
    const problem p = make(letters, 8, 6, 5, 0.5, 4);
    staging::expect_same_bits<solver<R>>(p, 4, letters);
  }
}

TYPED_TEST(Helmholtz3d, RefusalsAndForcedFailures) {
  using R = TypeParam;
  const i64 live = vek_core_test_dft_live_descriptors();
  for (const char* odd : {"PPDDDD", "DDPPDD"}) {  // odd nx, odd ny with a periodic pair
    // These solvers are not released: a refused commit must leave no descriptor behind, which the
    // count at the end also checks.
    solver<R> s(make(odd, 5, 5, 2, 0, 1));
    s.pi[1] = 0;
    s.commit();
    EXPECT_EQ(s.stat, -100) << odd;
  }
  solver<R> s(make("DNDNDN", 4, 4, 3, 0, 2));
  s.pi[1] = 0;
  s.solve();
  EXPECT_EQ(s.stat, -10000);  // no commit yet
  s.pi[0] = 0;
  s.commit();
  ASSERT_EQ(s.stat, 0);
  s.commit();
  EXPECT_EQ(s.stat, -10000);  // a second transform stage on divided steps
  s.pi[0] = 0;
  // An equal count after the failed solve shows that it returned before running any loop.
  const i64 calls = vek_core_test_poisson_loop_calls();
  vek_core_test_fail_malloc(1, 0);
  s.solve();
  vek_core_test_fail_malloc(0, 0);
  EXPECT_EQ(s.stat, -100);
  EXPECT_EQ(vek_core_test_poisson_loop_calls(), calls);
  s.pi[0] = 0;
  vek_core_test_poisson_fail_loop(3);  // the z solves
  s.solve();
  vek_core_test_poisson_fail_loop(0);
  EXPECT_EQ(s.stat, -100);
  // Release has to work after failed solves as well and free the handles of the first commit.
  s.release();
  EXPECT_EQ(vek_core_test_dft_live_descriptors(), live);
}

}  // namespace
