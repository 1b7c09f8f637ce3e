// The reference solution of a documented Poisson system: reference LAPACK's dgesv_ (64-bit
// integers, by full path) on the dense matrix a test assembles. A singular problem (Neumann or
// periodic everywhere, q = 0) is first made consistent by shifting the caller's f (the rows sum
// to zero against constants, so the right-hand sides must too), solved with its first unknown
// pinned to 0, and centred to mean zero over every grid point, as the drivers leave it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../lapack/lapack_oracle.hpp"

namespace dense {

// A column-major n x n matrix and its right-hand side.
struct system_model {
  int64_t n;
  std::vector<double> a, b;
};

inline std::vector<double> solve(system_model m) {
  using gesv =
      void(const int64_t*, const int64_t*, double*, const int64_t*, int64_t*, double*, const int64_t*, int64_t*);
  auto* f = lapack_oracle::get<double, gesv>("gesv");
  std::vector<int64_t> piv(static_cast<size_t>(m.n));
  const int64_t one = 1;
  int64_t info = 0;
  f(&m.n, &one, m.a.data(), &m.n, piv.data(), m.b.data(), &m.n, &info);
  EXPECT_EQ(info, 0);
  return m.b;
}

// assemble(problem, pin) builds the system; unit(problem) makes the problem whose f is 1 and
// whose boundary data are 0.
template <class Problem, class Assemble, class Unit>
std::vector<double> reference(Problem& p, bool singular, Assemble assemble, Unit unit) {
  if (singular) {
    const system_model m = assemble(p, false);
    Problem ones = p;
    unit(ones);
    const system_model u = assemble(ones, false);
    double sb = 0, su = 0;
    for (size_t k = 0; k < m.b.size(); ++k) {
      sb += m.b[k];
      su += u.b[k];
    }
    for (double& x : p.f) x -= sb / su;
  }
  std::vector<double> x = solve(assemble(p, singular));
  if (singular) {
    double mean = 0;
    for (double v : x) mean += v;
    mean /= static_cast<double>(x.size());
    for (double& v : x) v -= mean;
  }
  return x;
}

}  // namespace dense
