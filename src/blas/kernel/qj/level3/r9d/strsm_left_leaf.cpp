// Leaf kernels of the single-precision left-side solve, alpha already in B: A*X = B
// (strsm_lln, strsm_lun) and transpose(A)*X = B (strsm_llt, strsm_lut), for any m and n.
//
// No transpose: right-looking. Rows become final in solve order (top down for a lower triangle,
// bottom up for an upper one); a final row is divided by its diagonal (non-unit), then its
// product with A's column is subtracted from every later row, in increasing row number. Each
// element thus receives its subtractions in solve order and its division last; the grouping of
// the kernel into four columns by two rows does not change that order. Up to 16 rows, eight
// or four columns go together, one per vector lane; otherwise each column is solved on its own.
//
// Transpose: left-looking by row pairs in solve order. Both rows of a pair gather the rows
// already final in one inner-product sum (tri_lane_sum.hpp), the first-solved row is divided, the
// second row subtracts its coupling term and is divided; an odd row comes last. The reference
// column of a sum is the last column of its four-column group, or the column itself for the
// n mod 4 leftover columns, whose odd-row sum runs at width 8 instead of 4.
#include "blas/kernel/qj/level3/r9d/strsm.h"
#include "blas/kernel/qj/level3/r9d/tri_lane_sum.hpp"
#include "common/options.hpp"
#include "common/sse.hpp"

namespace {

using vek::i64;
using vek::load;
using vek::store;
using vek::tri::address_of;


template <int W>
float subtract_sum(float s, const float* a, const float* b, i64 k, std::uintptr_t ref) {
  return vek::tri::lane_sum<W, vek::tri::lane_op::subtract>(s, a, b, k, ref);
}

bool unit_of(const char* diag) { return vek::opt::decode_diag(*diag) == vek::opt::diag::unit; }

// One column solved on its own: any m.
template <bool Lower>
void column_notrans(bool unit, i64 m, const float* a, i64 lda, float* bc) {
  for (i64 step = 0; step < m; ++step) {
    const i64 j = Lower ? step : m - 1 - step;
    const float* const aj = a + j * lda;
    if (!unit) store(bc + j, load(bc, j) / aj[j]);
    const float x = load(bc, j);
    const i64 r0 = Lower ? j + 1 : 0, r1 = Lower ? m : j;
    for (i64 r = r0; r < r1; ++r) store(bc + r, load(bc, r) - x * aj[r]);
  }
}

// 4*G columns at once, one per vector lane, for m <= 16: the rows of the columns are held in
// registers, and every lane performs exactly the operations of column_notrans in its order.
template <bool Lower, int G>
void columns_notrans(bool unit, i64 m, const float* a, i64 lda, float* b, i64 ldb) {
  namespace sse = vek::sse;
  sse::f4 row[16][G];
  for (i64 r = 0; r < m; ++r)
    for (int g = 0; g < G; ++g) {
      const float* const p = b + r + 4 * g * ldb;
      row[r][g] = sse::set_lanes(load(p), load(p + ldb), load(p + 2 * ldb), load(p + 3 * ldb));
    }
  for (i64 step = 0; step < m; ++step) {
    const i64 j = Lower ? step : m - 1 - step;
    const float* const aj = a + j * lda;
    if (!unit)
      for (int g = 0; g < G; ++g) row[j][g] = sse::div(row[j][g], sse::splat(aj[j]));
    const i64 r0 = Lower ? j + 1 : 0, r1 = Lower ? m : j;
    for (i64 r = r0; r < r1; ++r) {
      const sse::f4 ar = sse::splat(aj[r]);
      for (int g = 0; g < G; ++g) row[r][g] = sse::sub(row[r][g], sse::mul(row[j][g], ar));
    }
  }
  for (i64 r = 0; r < m; ++r)
    for (int g = 0; g < G; ++g) {
      alignas(16) float lanes[4];
      sse::store(lanes, row[r][g]);
      for (int c = 0; c < 4; ++c) store(b + r + (4 * g + c) * ldb, lanes[c]);
    }
}

template <bool Lower>
void leaf_notrans(bool unit, i64 m, i64 n, const float* a, i64 lda, float* b, i64 ldb) {
  i64 c = 0;
  if (m <= 16) {
    for (; c + 8 <= n; c += 8) columns_notrans<Lower, 2>(unit, m, a, lda, b + c * ldb, ldb);
    for (; c + 4 <= n; c += 4) columns_notrans<Lower, 1>(unit, m, a, lda, b + c * ldb, ldb);
  }
  for (; c < n; ++c) column_notrans<Lower>(unit, m, a, lda, b + c * ldb);
}

// Lower: transpose(A) is upper, rows final from the bottom; the sums of pair p run over rows
// m-2p .. m-1. Upper: transpose(A) is lower, rows final from the top; every sum starts at row 0.
// One column; ref_col is the column whose address decides the sums' path.
template <bool Lower>
void column_trans(bool unit, i64 m, const float* a, i64 lda, float* bc, const float* ref_col, int odd_width) {
  auto at = [&](i64 i, i64 j) { return a[i + j * lda]; };
  for (i64 p = 0; p < m / 2; ++p) {
    // first: the row solved first; second: the row solved second.
    const i64 first = Lower ? m - 1 - 2 * p : 2 * p, second = Lower ? m - 2 - 2 * p : 2 * p + 1;
    const i64 r0 = Lower ? m - 2 * p : 0, k = 2 * p;
    const std::uintptr_t ref = address_of(ref_col + r0);
    const float s_first = subtract_sum<4>(load(bc, first), a + r0 + first * lda, bc + r0, k, ref);
    const float s_second = subtract_sum<4>(load(bc, second), a + r0 + second * lda, bc + r0, k, ref);
    const float coupling = at(first, second);  // the one off-diagonal element of the pair's block
    float x_first = s_first;
    if (!unit) x_first = x_first / at(first, first);
    float x_second = s_second - x_first * coupling;
    if (!unit) x_second = x_second / at(second, second);
    store(bc + first, x_first);
    store(bc + second, x_second);
  }
  if (m % 2 == 1) {
    const i64 row = Lower ? 0 : m - 1, r0 = Lower ? 1 : 0;
    const float* const ai = a + r0 + row * lda;
    const std::uintptr_t ref = address_of(ref_col + r0);
    float x = odd_width == 4 ? subtract_sum<4>(load(bc, row), ai, bc + r0, m - 1, ref)
                             : subtract_sum<8>(load(bc, row), ai, bc + r0, m - 1, ref);
    if (!unit) x = x / at(row, row);
    store(bc + row, x);
  }
}

// A group of four columns at once, one per vector lane, for m <= 16: all four share the group's
// reference column, so their sums take one path, and every lane performs exactly the operations
// of column_trans in its order.
template <bool Lower>
void group_trans(bool unit, i64 m, const float* a, i64 lda, float* b, i64 ldb) {
  namespace sse = vek::sse;
  using vek::tri::f4_ops;
  using vek::tri::lane_sum_of;
  auto at = [&](i64 i, i64 j) { return a[i + j * lda]; };
  const float* const ref_col = b + 3 * ldb;
  sse::f4 row[16];
  for (i64 r = 0; r < m; ++r)
    row[r] = sse::set_lanes(load(b, r), load(b, r + ldb), load(b, r + 2 * ldb), load(b, r + 3 * ldb));
  auto sum = [&](i64 i, i64 r0, i64 k, std::uintptr_t ref) {
    const float* const ai = a + r0 + i * lda;
    auto term = [&](i64 j) VEK_INLINE_LAMBDA { return sse::mul(sse::splat(ai[j]), row[r0 + j]); };
    return lane_sum_of<4, vek::tri::lane_op::subtract, true, sse::f4, f4_ops>(row[i], term, k, ref);
  };
  for (i64 p = 0; p < m / 2; ++p) {
    const i64 first = Lower ? m - 1 - 2 * p : 2 * p, second = Lower ? m - 2 - 2 * p : 2 * p + 1;
    const i64 r0 = Lower ? m - 2 * p : 0, k = 2 * p;
    const std::uintptr_t ref = address_of(ref_col + r0);
    const sse::f4 s_first = sum(first, r0, k, ref), s_second = sum(second, r0, k, ref);
    sse::f4 x_first = s_first;
    if (!unit) x_first = sse::div(x_first, sse::splat(at(first, first)));
    sse::f4 x_second = sse::sub(s_second, sse::mul(x_first, sse::splat(at(first, second))));
    if (!unit) x_second = sse::div(x_second, sse::splat(at(second, second)));
    row[first] = x_first;
    row[second] = x_second;
  }
  if (m % 2 == 1) {
    const i64 r = Lower ? 0 : m - 1, r0 = Lower ? 1 : 0;
    sse::f4 x = sum(r, r0, m - 1, address_of(ref_col + r0));
    if (!unit) x = sse::div(x, sse::splat(at(r, r)));
    row[r] = x;
  }
  for (i64 r = 0; r < m; ++r) {
    alignas(16) float lanes[4];
    sse::store(lanes, row[r]);
    for (int c = 0; c < 4; ++c) store(b + r + c * ldb, lanes[c]);
  }
}

template <bool Lower>
void leaf_trans(bool unit, i64 m, i64 n, const float* a, i64 lda, float* b, i64 ldb) {
  const i64 grouped = n / 4 * 4;
  for (i64 c = 0; c < grouped; c += 4) {
    if (m <= 16)
      group_trans<Lower>(unit, m, a, lda, b + c * ldb, ldb);
    else
      for (i64 g = 0; g < 4; ++g) column_trans<Lower>(unit, m, a, lda, b + (c + g) * ldb, b + (c + 3) * ldb, 4);
  }
  for (i64 c = grouped; c < n; ++c) column_trans<Lower>(unit, m, a, lda, b + c * ldb, b + c * ldb, 8);
}

}  // namespace

VEK_API void vek_blas_qj_strsm_lln(VEK_STRSM_LEFT_ARGS) { leaf_notrans<true>(unit_of(diag), *m, *n, a, *lda, b, *ldb); }
VEK_API void vek_blas_qj_strsm_lun(VEK_STRSM_LEFT_ARGS) { leaf_notrans<false>(unit_of(diag), *m, *n, a, *lda, b, *ldb); }
VEK_API void vek_blas_qj_strsm_llt(VEK_STRSM_LEFT_ARGS) { leaf_trans<true>(unit_of(diag), *m, *n, a, *lda, b, *ldb); }
VEK_API void vek_blas_qj_strsm_lut(VEK_STRSM_LEFT_ARGS) { leaf_trans<false>(unit_of(diag), *m, *n, a, *lda, b, *ldb); }
