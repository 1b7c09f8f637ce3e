// Small general tridiagonal systems in one call (the method of ?GTSV): elimination with partial
// pivoting between adjacent rows, applied to the right-hand sides as it runs, then back
// substitution with U (two superdiagonals, the second kept in DL). Every product, difference and
// quotient rounded in the working precision; true divisions by the pivots. The back substitution
// subtracts DU(i)*b(i+1) first, then DL(i)*b(i+2).
#pragma once

#include <cmath>

#include "common/vek_types.hpp"

namespace vek::lapack {

template <class R>
void gtsv_small(const i64* n_, const i64* nrhs_, R* dl, R* d, R* du, R* b, const i64* ldb_, i64* info) {
  const i64 n = *n_, nrhs = *nrhs_, ldb = *ldb_;
  *info = 0;
  if (n <= 0) return;  // an empty or negative order: no array is read or written
  for (i64 i = 0; i + 1 < n; ++i) {
    const bool last = i + 2 == n;
    if (std::fabs(d[i]) >= std::fabs(dl[i])) {
      if (d[i] == 0) {
        *info = i + 1;
        return;
      }
      const R fact = dl[i] / d[i];
      d[i + 1] = d[i + 1] - fact * du[i];
      for (i64 j = 0; j < nrhs; ++j) b[i + 1 + j * ldb] = b[i + 1 + j * ldb] - fact * b[i + j * ldb];
      if (!last) dl[i] = 0;
    } else {
      // Also taken when D(i) or DL(i) is NaN.
      const R fact = d[i] / dl[i];
      d[i] = dl[i];
      const R temp = d[i + 1];
      d[i + 1] = du[i] - fact * temp;
      if (!last) {
        dl[i] = du[i + 1];
        du[i + 1] = -(fact * dl[i]);
      }
      du[i] = temp;
      for (i64 j = 0; j < nrhs; ++j) {
        R* c = b + j * ldb;
        const R t = c[i];
        c[i] = c[i + 1];
        c[i + 1] = t - fact * c[i + 1];
      }
    }
  }
  if (d[n - 1] == 0) {
    *info = n;
    return;
  }
  for (i64 j = 0; j < nrhs; ++j) {
    R* c = b + j * ldb;
    c[n - 1] = c[n - 1] / d[n - 1];
    if (n > 1) c[n - 2] = (c[n - 2] - du[n - 2] * c[n - 1]) / d[n - 2];
    for (i64 i = n - 3; i >= 0; --i) c[i] = ((c[i] - du[i] * c[i + 1]) - dl[i] * c[i + 2]) / d[i];
  }
}

}  // namespace vek::lapack
