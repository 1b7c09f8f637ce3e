// Unblocked Bunch-Kaufman factorization of a small real symmetric matrix, in place, on one
// triangle: A = L*D*L^T (lower, steps k = 1..n) or U*D*U^T (upper, steps k = n..1), D with blocks
// of order 1 and 2, ipiv in the reference layout (kp, or -kp on both entries of a 2x2 block).
// Indices below are 1-based as in ipiv.
//
// Step k (lower; the upper kernel mirrors it):
//   absakk = |A(k,k)|; colmax, imax = the first largest |A(i,k)|, i > k (strictly greater
//   replaces, so a NaN never wins; empty: 0). max(absakk, colmax) == 0, a NaN absakk giving
//   colmax: a zero column, info := k if info is 0, ipiv(k) := k, nothing else changes.
//   Pivot tests, each false with a NaN: absakk >= alpha*colmax -> 1x1 at k; otherwise with rowmax
//   the largest off-diagonal magnitude of row/column imax in the active part:
//   absakk >= (alpha*colmax)*(colmax/rowmax) -> 1x1 at k; |A(imax,imax)| >= rowmax*alpha -> 1x1 at
//   imax; else 2x2 with imax.
//   1x1 update: r = 1/A(k,k); for each column c > k: t = r*A(c,k), A(i,c) -= A(i,k)*t (i >= c);
//   then the multipliers A(i,k) *= r. The upper double kernel takes its columns j = 1..k-1 in
//   blocks of eight from j = 1 while eight remain: entries above a block subtract
//   (A(i,k)*r)*A(j,k), entries of the block's own triangle and of single columns subtract
//   A(i,k)*(A(j,k)*r).
//   2x2 update: b = A(k+1,k), p = A(k+1,k+1)/b, q = A(k,k)/b, w = 1/(A(k,k)*p - b); for each
//   later column j: u = (p*A(j,k) - A(j,k+1))*w, v = (A(j,k+1)*q - A(j,k))*w,
//   A(i,j) := (A(i,j) - A(i,k)*u) - A(i,k+1)*v (i >= j), then A(j,k) := u, A(j,k+1) := v.
// Some members hand a 1x1 step's scaling or rank-1 update to the core (`sytrf_rules`); the core's
// entries compute the same products, so the threshold changes no result. info is never cleared.
#pragma once

#include <cmath>
#include <utility>

#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/vek_types.hpp"
#include "lapack/kernel/tuned/core_calls.hpp"

namespace vek::lapack::tuned {

struct sytrf_rules {
  i64 scal_from;      // 1x1 scaling by the core's ?scal from this n on (0: never)
  i64 rank1_from;     // 1x1 rank-1 update by the core's ssyr from this n on (0: never)
  bool upper_blocks;  // upper kernel: the blocks of eight columns and their two associations
};

template <class R>
constexpr R bunch_kaufman_alpha = R(0.6403882032022076);

template <class R, opt::uplo U, sytrf_rules Rules>
void sytrf_small(const i64* n_arg, R* a, const i64* lda_arg, i64* ipiv, i64* info) {
  const i64 n = *n_arg, lda = *lda_arg;
  if (n <= 0) return;
  auto A = [&](i64 i, i64 j) VEK_INLINE_LAMBDA -> R& { return a[(i - 1) + (j - 1) * lda]; };
  constexpr R alpha = bunch_kaufman_alpha<R>;
  constexpr bool lower = U == opt::uplo::lower;

  // Largest magnitude and its first index over A(lo..hi, col), strictly greater replacing.
  auto column_max = [&](i64 lo, i64 hi, i64 col, i64& where) VEK_INLINE_LAMBDA {
    R best = 0;
    where = lo;
    for (i64 i = lo; i <= hi; ++i) {
      const R v = std::fabs(A(i, col));
      if (v > best) {
        best = v;
        where = i;
      }
    }
    return best;
  };
  auto row_max = [&](i64 row, i64 lo, i64 hi) VEK_INLINE_LAMBDA {
    R best = 0;
    for (i64 j = lo; j <= hi; ++j) {
      const R v = std::fabs(A(row, j));
      if (v > best) best = v;
    }
    return best;
  };

  i64 k = lower ? 1 : n;
  while (lower ? k <= n : k >= 1) {
    const R absakk = std::fabs(A(k, k));
    i64 imax = lower ? k + 1 : 1;
    R colmax = 0;
    if (lower ? k < n : k > 1) colmax = lower ? column_max(k + 1, n, k, imax) : column_max(1, k - 1, k, imax);
    const R larger = absakk > colmax ? absakk : colmax;
    if (larger == R(0)) {
      if (*info == 0) *info = k;
      ipiv[k - 1] = k;
      k += lower ? 1 : -1;
      continue;
    }
    i64 kp;
    int order = 1;
    if (absakk >= alpha * colmax) {
      kp = k;
    } else {
      R rowmax;
      if constexpr (lower) {
        rowmax = row_max(imax, k, imax - 1);
        if (imax < n) {
          i64 unused;
          const R below = column_max(imax + 1, n, imax, unused);
          if (below > rowmax) rowmax = below;
        }
      } else {
        i64 unused;
        rowmax = imax > 1 ? column_max(1, imax - 1, imax, unused) : R(0);
        const R right = row_max(imax, imax + 1, k);
        if (right > rowmax) rowmax = right;
      }
      if (absakk >= (alpha * colmax) * (colmax / rowmax)) {
        kp = k;
      } else if (std::fabs(A(imax, imax)) >= rowmax * alpha) {
        kp = imax;
      } else {
        kp = imax;
        order = 2;
      }
    }

    // ---- interchange ----
    const i64 kk = lower ? k + order - 1 : k - order + 1;
    if (kp != kk) {
      if constexpr (lower) {
        if (order == 2) std::swap(A(k + 1, k), A(kp, k));
        for (i64 j = kk + 1; j < kp; ++j) std::swap(A(j, kk), A(kp, j));
        for (i64 i = kp + 1; i <= n; ++i) std::swap(A(i, kk), A(i, kp));
        std::swap(A(kk, kk), A(kp, kp));
      } else {
        for (i64 i = 1; i < kp; ++i) std::swap(A(i, kk), A(i, kp));
        for (i64 j = kp + 1; j < kk; ++j) std::swap(A(j, kk), A(kp, j));
        if (order == 2) std::swap(A(k - 1, k), A(kp, k));
        std::swap(A(kk, kk), A(kp, kp));
      }
    }

    // ---- update ----
    if (order == 1) {
      ipiv[k - 1] = kp;
      if constexpr (lower) {
        if (k < n) {
          R r = R(1) / A(k, k);
          i64 m = n - k;
          if (Rules.rank1_from > 0 && n >= Rules.rank1_from) {
            if constexpr (std::is_same_v<R, float>) {
              const float minus_r = -r;
              const i64 unit = 1;
              vek_blas_ssyr("Lower", &m, &minus_r, &A(k + 1, k), &unit, &A(k + 1, k + 1), &lda, 5);
            }
          } else {
            for (i64 c = k + 1; c <= n; ++c) {
              const R t = r * A(c, k);
              R* dst = &A(1, c);
              const R* src = &A(1, k);
              for (i64 i = c; i <= n; ++i) dst[i - 1] = dst[i - 1] - src[i - 1] * t;
            }
          }
          R* x = &A(k + 1, k);
          if (Rules.scal_from > 0 && n >= Rules.scal_from) {
            const i64 unit = 1;
            core_scal(&m, &r, x, &unit);
          } else {
            for (i64 i = 0; i < m; ++i) x[i] = x[i] * r;
          }
        }
      } else {
        if (k > 1) {
          R r = R(1) / A(k, k);
          const R* x = &A(1, k);
          const i64 blocks = Rules.upper_blocks ? (k - 1) / 8 : 0;
          for (i64 j = 1; j <= k - 1; ++j) {
            const i64 j0 = j <= 8 * blocks ? ((j - 1) / 8) * 8 + 1 : j;  // first column of j's block
            const R xr = x[j - 1] * r;
            R* col = &A(1, j);
            for (i64 i = 1; i < j0; ++i) col[i - 1] = col[i - 1] - (x[i - 1] * r) * x[j - 1];
            for (i64 i = j0; i <= j; ++i) col[i - 1] = col[i - 1] - x[i - 1] * xr;
          }
          i64 m = k - 1;
          R* xs = &A(1, k);
          if (Rules.scal_from > 0 && n >= Rules.scal_from) {
            const i64 unit = 1;
            core_scal(&m, &r, xs, &unit);
          } else {
            for (i64 i = 0; i < m; ++i) xs[i] = xs[i] * r;
          }
        }
      }
      k += lower ? 1 : -1;
    } else {
      if constexpr (lower) {
        ipiv[k - 1] = ipiv[k] = -kp;
        if (k < n - 1) {
          const R b = A(k + 1, k);
          const R p = A(k + 1, k + 1) / b;
          const R q = A(k, k) / b;
          const R w = R(1) / (A(k, k) * p - b);
          R* ck = &A(1, k);
          R* ck1 = &A(1, k + 1);
          for (i64 j = k + 2; j <= n; ++j) {
            const R u = (p * ck[j - 1] - ck1[j - 1]) * w;
            const R v = (ck1[j - 1] * q - ck[j - 1]) * w;
            R* col = &A(1, j);
            for (i64 i = j; i <= n; ++i) col[i - 1] = (col[i - 1] - ck[i - 1] * u) - ck1[i - 1] * v;
            ck[j - 1] = u;
            ck1[j - 1] = v;
          }
        }
        k += 2;
      } else {
        ipiv[k - 1] = ipiv[k - 2] = -kp;
        if (k > 2) {
          const R b = A(k - 1, k);
          const R p = A(k, k) / b;
          const R q = A(k - 1, k - 1) / b;
          const R w = R(1) / (A(k - 1, k - 1) * p - b);
          R* ck1 = &A(1, k - 1);
          R* ck = &A(1, k);
          for (i64 j = k - 2; j >= 1; --j) {
            const R u = (p * ck1[j - 1] - ck[j - 1]) * w;
            const R v = (ck[j - 1] * q - ck1[j - 1]) * w;
            R* col = &A(1, j);
            for (i64 i = 1; i <= j; ++i) col[i - 1] = (col[i - 1] - ck1[i - 1] * u) - ck[i - 1] * v;
            ck1[j - 1] = u;
            ck[j - 1] = v;
          }
        }
        k -= 2;
      }
    }
  }
}

}  // namespace vek::lapack::tuned
