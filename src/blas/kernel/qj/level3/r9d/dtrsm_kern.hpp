// The four TRSM register kernels: one template per side, instantiated for the two directions.
//
// Both sides solve a lower-triangular system in solve order from a packed triangle (pairs of
// equal doubles, panel after panel of four solve-order rows: the rectangle of earlier rows, then
// the 4 x 4 diagonal triangle column by column, reciprocals on its diagonal). For every element
// the sum of the earlier solved values times their coefficients starts at +0.0 and runs in
// ascending order, each product and each sum rounded on its own; it is subtracted from B once
// and the difference is multiplied by the stored reciprocal (non-unit) or kept (unit).
//
// Left side (op(A) X = B): four columns of B at a time; the solved rows of a column group are
// copied into a row-major m4 x 4 panel of the work area and read back from there for the updates
// of the later row blocks. Forward steps down the rows of B, backward up from the given row.
//
// Right side (X op(A) = B): groups of four rows of B, two groups side by side; the solved columns
// of a row group are copied into a slice of the work area, 4 doubles per column in row-pair order,
// and read back from there for the updates of the later columns. Forward steps right from column 0, backward left
// from the given column, with its row pairs taken bottom pair first.
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace vek::dtrsm_kern {

// Solve direction: +1 forward, -1 backward.
enum class dir : int { forward = 1, backward = -1 };

namespace detail {

using sse::d2;

// The coefficient pair (both lanes equal) at pair index i of the packed triangle.
inline d2 pair(const double* t, i64 i) { return sse::load(t + 2 * i); }

// Two doubles from lo and hi (lo in the low lane) and back, one 8-byte access each: two entries of
// one row of B, ldb apart.
inline d2 load_apart(const double* lo, const double* hi) { return sse::load_high_half(sse::load_low(lo), hi); }
inline void store_apart(double* lo, double* hi, d2 v) {
  sse::store_low(lo, v);
  sse::store_high(hi, v);
}

// acc += x * t, the product rounded before the sum.
inline void madd(d2& acc, d2 x, d2 t) { acc = sse::add(acc, sse::mul(x, t)); }

}  // namespace detail

// ---- left side ----

namespace detail {

// Pair number at which row block ib of the packed triangle begins.
constexpr i64 panel_start(i64 ib) { return 8 * ib * ib + 2 * ib; }

// Row block ib (solve-order rows 4ib .. 4ib+3) of one column group: base is the group's column 0
// at solve-order row 0, panel its work panel, t the block's part of the packed triangle.
template <dir D>
inline void left_block(i64 ib, const double* t, double* panel, double* base, i64 ldb, bool nonunit) {
  constexpr i64 step = static_cast<i64>(D);
  // s(i, 0..1) in ai0, s(i, 2..3) in ai1.
  d2 a00 = sse::zero<double>(), a01 = sse::zero<double>();
  d2 a10 = sse::zero<double>(), a11 = sse::zero<double>();
  d2 a20 = sse::zero<double>(), a21 = sse::zero<double>();
  d2 a30 = sse::zero<double>(), a31 = sse::zero<double>();

  // Update by the 4*ib rows solved before this block, four at a time.
  const i64 earlier = 4 * ib;
  for (i64 k0 = 0; k0 < earlier; k0 += 4) {
#pragma GCC unroll 2
    for (i64 k = k0; k < k0 + 4; ++k) {
      const d2 p0 = sse::load(panel + 4 * k);
      const d2 p1 = sse::load(panel + 4 * k + 2);
      const d2 t0 = pair(t, 4 * k), t1 = pair(t, 4 * k + 1);
      const d2 t2 = pair(t, 4 * k + 2), t3 = pair(t, 4 * k + 3);
      madd(a00, t0, p0), madd(a01, t0, p1);
      madd(a10, t1, p0), madd(a11, t1, p1);
      madd(a20, t2, p0), madd(a21, t2, p1);
      madd(a30, t3, p0), madd(a31, t3, p1);
    }
  }

  // The diagonal triangle: pairs (0,0) (1,0) (2,0) (3,0) (1,1) (2,1) (3,1) (2,2) (3,2) (3,3).
  // Row i is solved, stored, and its contributions go at once to the rows below it.
  const double* const dg = t + 2 * 16 * ib;
  double* const panel_rows = panel + 4 * earlier;
  auto solve_row = [&](i64 i, d2 s0, d2 s1, d2& x0, d2& x1, i64 diag_pair) {
    double* const row = base + step * (earlier + i);
    x0 = sse::sub(load_apart(row, row + ldb), s0);
    x1 = sse::sub(load_apart(row + 2 * ldb, row + 3 * ldb), s1);
    if (nonunit) {
      const d2 d = pair(dg, diag_pair);
      x0 = sse::mul(x0, d);
      x1 = sse::mul(x1, d);
    }
    store_apart(row, row + ldb, x0);
    store_apart(row + 2 * ldb, row + 3 * ldb, x1);
    sse::store(panel_rows + 4 * i, x0);
    sse::store(panel_rows + 4 * i + 2, x1);
  };
  d2 x0, x1;
  solve_row(0, a00, a01, x0, x1, 0);
  madd(a10, pair(dg, 1), x0), madd(a11, pair(dg, 1), x1);
  madd(a20, pair(dg, 2), x0), madd(a21, pair(dg, 2), x1);
  madd(a30, pair(dg, 3), x0), madd(a31, pair(dg, 3), x1);
  solve_row(1, a10, a11, x0, x1, 4);
  madd(a20, pair(dg, 5), x0), madd(a21, pair(dg, 5), x1);
  madd(a30, pair(dg, 6), x0), madd(a31, pair(dg, 6), x1);
  solve_row(2, a20, a21, x0, x1, 7);
  madd(a30, pair(dg, 8), x0), madd(a31, pair(dg, 8), x1);
  solve_row(3, a30, a31, x0, x1, 9);
}

}  // namespace detail

// Solves the m4-row block of B at b (row r of solve order at b + r (forward) or b - r (backward))
// for floor(n/4) groups of four columns; the last n mod 4 columns are not touched.
template <dir D>
inline void left_solve(i64 m4, i64 n, const double* tri, double* work, i64 work_stride, double* b, i64 ldb,
                       bool nonunit) {
  const i64 groups = n / 4;
  const i64 blocks = m4 / 4;
  if (n < 4 || blocks <= 0) return;
  for (i64 g = 0; g < groups; ++g)
    for (i64 ib = 0; ib < blocks; ++ib)
      detail::left_block<D>(ib, tri + 2 * detail::panel_start(ib), work + g * work_stride, b + 4 * g * ldb, ldb,
                            nonunit);
}

// ---- right side ----

namespace detail {

// A pair of consecutive rows of one column of B: one 16-byte access when B and its column step
// keep every pair aligned, two 8-byte halves otherwise.
template <bool Aligned>
inline d2 load_rows(const double* p) {
  if constexpr (Aligned) return sse::load(p);
  else return sse::load_halves(p);
}
template <bool Aligned>
inline void store_rows(double* p, d2 v) {
  if constexpr (Aligned) sse::store(p, v);
  else sse::store_halves(p, v);
}

// Pair index, within the 10-pair diagonal part of a block panel, of (j, c), j <= c: the part
// holds (0,0) (0,1) (0,2) (0,3) (1,1) (1,2) (1,3) (2,2) (2,3) (3,3).
constexpr i64 right_diag_pair(i64 j, i64 c) { return (j == 0 ? 0 : j == 1 ? 4 : j == 2 ? 7 : 9) + (c - j); }

// One pass over W consecutive columns q+o .. q+o+W-1 of the block at logical column q, for G row
// groups at once (group h: pointer gp + h group steps, slice + h work strides); t is the block's
// panel of the packed triangle. The G*W*2 accumulator pairs stay in registers. Every accumulator
// takes its products in ascending logical column: the columns of the earlier blocks (rectangle
// rows), the earlier columns of this block that earlier passes solved (read back from the slice),
// then the columns this pass solves, as soon as each is solved. Running two groups side by side
// lets the chain of one group's diagonal solve overlap the other's; a block taken two columns at a
// time keeps the accumulators of both groups in registers.
template <dir D, bool Aligned, int G, int W>
inline void right_pass(i64 q, i64 o, const double* t, double* slice, i64 work_stride, double* gp, i64 ldb,
                       bool nonunit) {
  constexpr i64 step = static_cast<i64>(D);
  const i64 col_step = step * ldb;     // from one logical column to the next
  constexpr i64 pair_step = 2 * step;  // from the first row pair of a group to the second
  constexpr i64 group_step = 4 * step;
  d2 acc[G][W][2];
#pragma GCC unroll 4
  for (int h = 0; h < G; ++h)
#pragma GCC unroll 4
    for (int w = 0; w < W; ++w) acc[h][w][0] = acc[h][w][1] = sse::zero<double>();
  double* const cols = gp + (q + o) * col_step;
  if (q > 0) {
    // Each group's top row in the columns of the pass, toward the second-level cache.
#pragma GCC unroll 4
    for (int h = 0; h < G; ++h)
#pragma GCC unroll 4
      for (int w = 0; w < W; ++w)
        sse::prefetch_t1(cols + h * group_step + w * col_step + (step < 0 ? -2 : 0));
    // Columns of the earlier blocks: rectangle row k holds T(k, q .. q+3).
#pragma GCC unroll 2
    for (i64 k = 0; k < q; ++k) {
      d2 x[G][2];
#pragma GCC unroll 4
      for (int h = 0; h < G; ++h) {
        x[h][0] = sse::load(slice + h * work_stride + 4 * k);
        x[h][1] = sse::load(slice + h * work_stride + 4 * k + 2);
      }
#pragma GCC unroll 4
      for (int w = 0; w < W; ++w) {
        const d2 tk = pair(t, 4 * k + o + w);
#pragma GCC unroll 4
        for (int h = 0; h < G; ++h) madd(acc[h][w][0], x[h][0], tk), madd(acc[h][w][1], x[h][1], tk);
      }
    }
  }
  const double* const dg = t + 8 * q;
  // Earlier columns of this block, solved by the earlier passes.
  for (i64 j = 0; j < o; ++j) {
#pragma GCC unroll 4
    for (int h = 0; h < G; ++h) {
      const d2 x0 = sse::load(slice + h * work_stride + 4 * (q + j));
      const d2 x1 = sse::load(slice + h * work_stride + 4 * (q + j) + 2);
#pragma GCC unroll 4
      for (int w = 0; w < W; ++w) {
        const d2 tk = pair(dg, right_diag_pair(j, o + w));
        madd(acc[h][w][0], x0, tk), madd(acc[h][w][1], x1, tk);
      }
    }
  }
  // The pass's own columns: solve, store into B and the slice, pass on to the later columns.
#pragma GCC unroll 4
  for (int w = 0; w < W; ++w) {
    const i64 c = o + w;
#pragma GCC unroll 4
    for (int h = 0; h < G; ++h) {
      double* const col = cols + h * group_step + w * col_step;
      d2 x0 = sse::sub(load_rows<Aligned>(col), acc[h][w][0]);
      d2 x1 = sse::sub(load_rows<Aligned>(col + pair_step), acc[h][w][1]);
      if (nonunit) {
        const d2 d = pair(dg, right_diag_pair(c, c));
        x0 = sse::mul(x0, d);
        x1 = sse::mul(x1, d);
      }
      store_rows<Aligned>(col, x0);
      store_rows<Aligned>(col + pair_step, x1);
      double* const s = slice + h * work_stride + 4 * (q + c);
      sse::store(s, x0);
      sse::store(s + 2, x1);
#pragma GCC unroll 4
      for (int w2 = w + 1; w2 < W; ++w2) {
        const d2 tk = pair(dg, right_diag_pair(c, o + w2));
        madd(acc[h][w2][0], x0, tk), madd(acc[h][w2][1], x1, tk);
      }
    }
  }
}

// G row groups from the one at gp (slices from slice, work_stride apart) over all n columns:
// every block of four columns (the last one 1 to 3 wide) in passes of two columns and one.
template <dir D, bool Aligned, int G>
inline void right_group_set(i64 n, const double* tri, double* slice, i64 work_stride, double* gp, i64 ldb,
                            bool nonunit) {
  const double* t = tri;
  for (i64 q = 0; q < n; q += 4) {
    const i64 width = n - q < 4 ? n - q : 4;
    for (i64 o = 0; o + 2 <= width; o += 2) right_pass<D, Aligned, G, 2>(q, o, t, slice, work_stride, gp, ldb, nonunit);
    if (width & 1) right_pass<D, Aligned, G, 1>(q, width - 1, t, slice, work_stride, gp, ldb, nonunit);
    t += 8 * q + 20;  // past the block's panel: 64 q + 160 bytes
  }
}

// Solves the row groups of B for the right side, b oriented for the direction, two groups at a
// time when their slices are apart (an odd last group alone), else one group after the other, so
// that slices shared by several groups end with the last group's values.
template <dir D, bool Aligned>
inline void right_groups(i64 groups, i64 n, const double* tri, double* work, i64 work_stride, double* b, i64 ldb,
                         bool nonunit) {
  constexpr i64 group_step = 4 * static_cast<i64>(D);  // four rows down (forward) or up (backward)
  const bool apart = work_stride >= 4 * n || work_stride <= -4 * n;
  i64 g = 0;
  if (apart)
    for (; g + 2 <= groups; g += 2)
      right_group_set<D, Aligned, 2>(n, tri, work + g * work_stride, work_stride, b + g * group_step, ldb, nonunit);
  for (; g < groups; ++g)
    right_group_set<D, Aligned, 1>(n, tri, work + g * work_stride, work_stride, b + g * group_step, ldb, nonunit);
}

}  // namespace detail

// Solves floor(m4/4) groups of four rows of the n columns of B: forward with b at B(0, 0),
// backward with b at B(m4-2, n-1). The rows m4 mod 4 are not touched.
template <dir D>
inline void right_solve(i64 m4, i64 n, const double* tri, double* work, i64 work_stride, double* b, i64 ldb,
                        bool nonunit) {
  if (m4 < 4 || n <= 0) return;
  const i64 groups = m4 / 4;
  const std::uintptr_t col_bytes = static_cast<std::uintptr_t>(static_cast<i64>(D) * 8 * ldb);
  const bool aligned = ((reinterpret_cast<std::uintptr_t>(b) & 15) + (col_bytes & 15)) == 0;
  if (aligned)
    detail::right_groups<D, true>(groups, n, tri, work, work_stride, b, ldb, nonunit);
  else
    detail::right_groups<D, false>(groups, n, tri, work, work_stride, b, ldb, nonunit);
}

}  // namespace vek::dtrsm_kern
