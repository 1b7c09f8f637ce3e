// Shared pieces of the TRSM tests: well-conditioned triangles with poison outside the triangle,
// the reference BLAS routines (64-bit integers) as oracles, and a relative comparison.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/dtrsm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace dtrsm_testing {

using vt::i64;
using trsm_fn = decltype(vek_blas_qj_xdtrsm);
// dtrmm: side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb.
using trmm_fn = void(const char*, const char*, const char*, const char*, const i64*, const i64*, const double*,
                     const double*, const i64*, double*, const i64*);

inline const double nan_v = std::numeric_limits<double>::quiet_NaN();

inline trsm_fn* oracle_trsm() { return oracle::get<trsm_fn>(oracle::lib::ref64, "dtrsm_"); }
inline trmm_fn* oracle_trmm() { return oracle::get<trmm_fn>(oracle::lib::ref64, "dtrmm_"); }

// A triangle of order k in a k x k array with leading dimension lda: diagonal entries of
// magnitude 1 to 2 with random signs, off-diagonal entries of magnitude at most 1/k, so that
// every solve stays well conditioned; NaN everywhere outside the triangle (and on the diagonal
// for a unit diagonal), which a correct solve never reads.
inline std::vector<double> triangle(vt::Rng& rng, i64 k, i64 lda, bool upper, bool unit) {
  std::vector<double> a(static_cast<size_t>(std::max<i64>(lda * k, 1)), nan_v);
  const double off = 1.0 / static_cast<double>(std::max<i64>(k, 1));
  for (i64 j = 0; j < k; ++j)
    for (i64 i = 0; i < k; ++i) {
      double& v = a[i + j * lda];
      if (i == j)
        v = unit ? nan_v : (rng.uniform() < 0 ? -1.0 : 1.0) * rng.uniform(1.0, 2.0);
      else if ((i < j) == upper)
        v = off * rng.uniform();
    }
  return a;
}

// max |x - ref| / max(max |ref|, 1) over the m x n matrices; NaN compares as infinitely far
// unless both are NaN.
inline double rel_error(const double* x, const double* ref, i64 m, i64 n, i64 ldx, i64 ldr) {
  double err = 0, scale = 1;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      const double a = x[i + j * ldx], b = ref[i + j * ldr];
      if (std::isnan(a) && std::isnan(b)) continue;
      if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::infinity();
      err = std::max(err, std::fabs(a - b));
      scale = std::max(scale, std::fabs(b));
    }
  return err / scale;
}

inline std::string letters(char side, char uplo, char trans, char diag) {
  return std::string("side ") + side + " uplo " + uplo + " trans " + trans + " diag " + diag;
}

}  // namespace dtrsm_testing
