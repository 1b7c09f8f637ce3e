// Column kernels of the single-precision left-side multiply, alpha already in B: B := A*B
// (strmm_lln, strmm_lun) and B := transpose(A)*B (strmm_llt, strmm_lut), for any m and n.
//
// Columns come in groups of four, processed by row pairs (then the odd row, after the pairs of
// every group), and the n mod 4 leftover columns one at a time. Rows are visited in the order
// that leaves every row still to be read unchanged.
//
// Column updates (lln from the bottom, lun from the top): a pair (x0, x1) adds its contribution
// into the rows that depend on it, each such row getting B(r) + (x1*A(r, r1) + x0*A(r, r0)) (the
// two products added first, then their sum to B), and then the pair is rewritten. Leftover
// columns take one row per step, B(r) + A(r, k)*x. These row loops run four rows per register
// (unaligned 16-byte loads and stores within rows 0 .. m-1) and then one row, the same operations
// in every lane.
//
// Dot products (llt from the top over the rows below, lut from the bottom over the rows above):
// the two sums of a pair run by the lane sums of tri_lane_sum.hpp, width 4 in the groups (the
// reference element the first A element of the second row's sum) and width 8 in the leftover
// columns (reference element the first B element of the sum), where the first sum of the pair
// takes two sets of lanes and the second one set.
#include "blas/kernel/qj/level3/r9d/strmm.h"
#include "blas/kernel/qj/level3/r9d/tri_lane_sum.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/sse.hpp"

namespace {

using vek::i64;
using vek::load;
using vek::store;
using vek::tri::address_of;
using vek::tri::lane_op;
using vek::tri::lane_sum;
namespace sse = vek::sse;
using sse::f4;

bool unit_of(const char* diag) { return vek::opt::decode_diag(*diag) == vek::opt::diag::unit; }

// Rows [lo, hi) four at a time through quad(r) (rows r .. r+3 in one register), the rest one at a
// time through one(r); both give each row the same operations.
template <class Quad, class One>
VEK_INLINE void rows(i64 lo, i64 hi, Quad quad, One one) {
  i64 r = lo;
  for (; r + 4 <= hi; r += 4) quad(r);
  for (; r < hi; ++r) one(r);
}

// B := A*B: Lower from the bottom, upper from the top.
template <bool Lower>
void column_updates(bool unit, i64 m, i64 n, const float* a, i64 lda, float* b, i64 ldb) {
  auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
  const i64 grouped = n / 4 * 4;
  for (i64 c = 0; c < grouped; ++c) {
    float* const bc = b + c * ldb;
    for (i64 p = 0; p < m / 2; ++p) {
      const i64 r0 = Lower ? m - 2 - 2 * p : 2 * p, r1 = r0 + 1;
      const float x0 = load(bc, r0), x1 = load(bc, r1);
      const i64 u0 = Lower ? r1 + 1 : 0, u1 = Lower ? m : r0;
      const f4 x0v = sse::splat(x0), x1v = sse::splat(x1);
      rows(u0, u1, [&](i64 r) VEK_INLINE_LAMBDA {
        const f4 t = sse::add(sse::mul(x1v, sse::loadu_as<float>(a + r + r1 * lda)),
                              sse::mul(x0v, sse::loadu_as<float>(a + r + r0 * lda)));
        sse::storeu_as(bc + r, sse::add(sse::loadu_as<float>(bc + r), t));
      }, [&](i64 r) VEK_INLINE_LAMBDA { store(bc + r, load(bc, r) + (x1 * A(r, r1) + x0 * A(r, r0))); });
      if (Lower) {
        if (unit) {
          store(bc + r1, x1 + A(r1, r0) * x0);
        } else {
          store(bc + r1, x0 * A(r1, r0) + x1 * A(r1, r1));
          store(bc + r0, x0 * A(r0, r0));
        }
      } else {
        if (unit) {
          store(bc + r0, x0 + x1 * A(r0, r1));
        } else {
          store(bc + r0, x0 * A(r0, r0) + x1 * A(r0, r1));
          store(bc + r1, x1 * A(r1, r1));
        }
      }
    }
  }
  if (m % 2 == 1)
    for (i64 c = 0; c < grouped; ++c) {
      float* const bc = b + c * ldb;
      const i64 k = Lower ? 0 : m - 1;
      const float x = load(bc, k);
      const i64 u0 = Lower ? 1 : 0, u1 = Lower ? m : m - 1;
      const f4 xv = sse::splat(x);
      rows(u0, u1, [&](i64 r) VEK_INLINE_LAMBDA {
        sse::storeu_as(bc + r, sse::add(sse::loadu_as<float>(bc + r), sse::mul(xv, sse::loadu_as<float>(a + r + k * lda))));
      }, [&](i64 r) VEK_INLINE_LAMBDA { store(bc + r, load(bc, r) + x * A(r, k)); });
      if (!unit) store(bc + k, x * A(k, k));
    }
  for (i64 c = grouped; c < n; ++c) {
    float* const bc = b + c * ldb;
    for (i64 step = 0; step < m; ++step) {
      const i64 k = Lower ? m - 1 - step : step;
      const float x = load(bc, k);
      const i64 u0 = Lower ? k + 1 : 0, u1 = Lower ? m : k;
      const f4 xv = sse::splat(x);
      rows(u0, u1, [&](i64 r) VEK_INLINE_LAMBDA {
        sse::storeu_as(bc + r, sse::add(sse::loadu_as<float>(bc + r), sse::mul(sse::loadu_as<float>(a + r + k * lda), xv)));
      }, [&](i64 r) VEK_INLINE_LAMBDA { store(bc + r, load(bc, r) + A(r, k) * x); });
      if (!unit) store(bc + k, Lower ? A(k, k) * x : x * A(k, k));
    }
  }
}

// B := transpose(A)*B: Lower (llt) from the top, summing the rows below a pair; upper (lut) from
// the bottom, summing the rows above it.
template <bool Lower>
void dot_products(bool unit, i64 m, i64 n, const float* a, i64 lda, float* b, i64 ldb) {
  auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
  const i64 grouped = n / 4 * 4;
  auto pairs = [&](float* bc, bool group) {
    for (i64 p = 0; p < m / 2; ++p) {
      const i64 r0 = Lower ? 2 * p : m - 2 - 2 * p, r1 = r0 + 1;
      const float x0 = load(bc, r0), x1 = load(bc, r1);
      // Rows of the sums: below the pair (llt) or above it (lut).
      const i64 k0 = Lower ? r1 + 1 : 0, count = Lower ? m - r1 - 1 : r0;
      const float* const a0 = a + k0 + r0 * lda;
      const float* const a1 = a + k0 + r1 * lda;
      const std::uintptr_t ref = group ? address_of(a1) : address_of(bc + k0);
      auto sums = [&](float start0, float start1, float& s0, float& s1) {
        if (group) {
          s0 = lane_sum<4, lane_op::add>(start0, a0, bc + k0, count, ref);
          s1 = lane_sum<4, lane_op::add>(start1, a1, bc + k0, count, ref);
        } else {
          s0 = lane_sum<8, lane_op::add, true>(start0, a0, bc + k0, count, ref);
          s1 = lane_sum<8, lane_op::add, false>(start1, a1, bc + k0, count, ref);
        }
      };
      float s0, s1;
      if (Lower) {
        const float start0 = unit ? x0 + A(r1, r0) * x1 : x0 * A(r0, r0) + x1 * A(r1, r0);
        const float start1 = unit ? x1 : x1 * A(r1, r1);
        sums(start0, start1, s0, s1);
        store(bc + r0, s0);
        store(bc + r1, s1);
      } else if (unit) {
        sums(x0, x1, s0, s1);
        store(bc + r0, s0);
        store(bc + r1, s1 + A(r0, r1) * x0);
      } else {
        sums(0.0f, 0.0f, s0, s1);
        store(bc + r0, x0 * A(r0, r0) + s0);
        store(bc + r1, x1 * A(r1, r1) + (A(r0, r1) * x0 + s1));
      }
    }
  };
  auto odd = [&](float* bc) {
    if (m % 2 != 1 || unit) return;
    const i64 k = Lower ? m - 1 : 0;
    store(bc + k, Lower ? A(k, k) * load(bc, k) : load(bc, k) * A(k, k));
  };
  for (i64 c = 0; c < grouped; ++c) pairs(b + c * ldb, true);
  for (i64 c = 0; c < grouped; ++c) odd(b + c * ldb);
  for (i64 c = grouped; c < n; ++c) {
    pairs(b + c * ldb, false);
    odd(b + c * ldb);
  }
}

}  // namespace

VEK_API void vek_blas_qj_strmm_lln(VEK_STRMM_LEFT_ARGS) {
  if (*n != 0) column_updates<true>(unit_of(diag), *m, *n, a, *lda, b, *ldb);
}
VEK_API void vek_blas_qj_strmm_lun(VEK_STRMM_LEFT_ARGS) {
  if (*n != 0) column_updates<false>(unit_of(diag), *m, *n, a, *lda, b, *ldb);
}
VEK_API void vek_blas_qj_strmm_llt(VEK_STRMM_LEFT_ARGS) {
  if (*n != 0) dot_products<true>(unit_of(diag), *m, *n, a, *lda, b, *ldb);
}
VEK_API void vek_blas_qj_strmm_lut(VEK_STRMM_LEFT_ARGS) {
  if (*n != 0) dot_products<false>(unit_of(diag), *m, *n, a, *lda, b, *ldb);
}
