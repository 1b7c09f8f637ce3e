// Single-precision gemv: y := alpha*op(A)*x + beta*y, op(A) = A or A^T, in one routine with its
// own loop nests (no kernels, no buffers).
//
// After the quick returns and the beta step one of four nests runs, chosen by the operation and by
// whether both increments are 1:
//   A1 (A, unit):    column steps of 8 while 8 remain, then at most one each of 4, 2 and 1;
//                    rows four floats wide after a peel that aligns y.
//   A2 (A, strided): steps of 4 columns, then single columns; rows one at a time.
//   T1 (A^T, unit):  steps of 4 columns, then at most one of 2 and one of 1; dot products four
//                    lanes wide after a peel that aligns the step's last column (4 columns) or x.
//   T2 (A^T, strided): steps of 4 columns with gathered x, then single columns with eight scalar
//                    partial sums.
// The column steps, row blocks, peel rules and orders of the additions are fixed (each nest below
// states its own); they decide the rounding of every result. Any array may lie at any byte
// address: scalar elements are moved bytewise and vectors are loaded unaligned except where a
// peel has aligned them.
#include "blas/kernel/qj/level2/gemv_real.h"
#include "blas/kernel/qj/level2/gemv_real_common.hpp"

namespace {

using vek::i64;
using namespace vek::gemv_real;
using vek::load;
using vek::store;
using vek::static_for;
namespace sse = vek::sse;
using sse::f4;

// Rows of the peel that brings the float at address p to a 16-byte boundary (p a multiple of 4).
inline i64 peel_to_16(std::uintptr_t p) { return i64(((16 - (p & 15)) / 4) & 3); }

// Sum of the four lanes as (lane 0 + lane 2) + (lane 1 + lane 3).
VEK_INLINE float lane_sum(f4 v) {
  const f4 pairs = sse::add(v, sse::movehl(v, v));  // (l0 + l2, l1 + l3, ...)
  return sse::low(sse::add_low(pairs, sse::shuffle<1, 0, 0, 0>(pairs, pairs)));
}

// ---- nest A1: op(A) = A, unit increments ----

// One row of a column step: y_i + a_0*t_0 + a_1*t_1 + ..., left to right.
template <int K>
VEK_INLINE void a1_chain_row(const float* const* col, const float* t, float* y, i64 i) {
  float s = load(y, i);
  static_for<K>([&](auto c) { s = s + load(col[c], i) * t[c]; });
  store(y, i, s);
}

// A peel row of the 8-column step: (y_i + the products of columns 0..3 left to right) + (the
// products of columns 4..7 summed left to right).
VEK_INLINE void a1_split_row(const float* const* col, const float* t, float* y, i64 i) {
  float s = load(y, i);
  static_for<4>([&](auto c) { s = s + load(col[c], i) * t[c]; });
  float u = load(col[4], i) * t[4];
  static_for<3>([&](auto c) { u = u + load(col[c + 5], i) * t[c + 5]; });
  store(y, i, s + u);
}

// Rows i .. i+4*V-1 of y (16-byte aligned) updated four wide with the same left-to-right chain.
template <int K, int V>
VEK_INLINE void a1_vector_rows(const float* const* col, const f4* t, float* y, i64 i) {
  f4 acc[V];
#pragma GCC unroll 4
  for (int v = 0; v < V; ++v) acc[v] = sse::load(y + i + 4 * v);
  static_for<K>([&](auto c) {
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) acc[v] = sse::add(acc[v], sse::mul(sse::loadu(col[c] + i + 4 * v), t[c]));
  });
#pragma GCC unroll 4
  for (int v = 0; v < V; ++v) sse::store(y + i + 4 * v, acc[v]);
}

// A step of K columns from column j. The row block is 4 rows for K = 8 and 8 rows otherwise; the
// vector rows need y at a multiple of 4 bytes and m >= p + block, where p peel rows align y.
template <int K>
void a1_step(i64 m, const float* col0, i64 lda, const float* xj, float alpha, float* y) {
  constexpr i64 block = K == 8 ? 4 : 8;
  const float* col[K];
  float ts[K];
  f4 tv[K];
  for (int c = 0; c < K; ++c) {
    col[c] = col0 + c * lda;
    ts[c] = alpha * load(xj, c);
    tv[c] = sse::splat(ts[c]);
  }
  const std::uintptr_t ya = addr(y);
  const i64 p = (ya & 3) == 0 ? peel_to_16(ya) : 0;
  if ((ya & 3) != 0 || m < block || m < p + block) {
    for (i64 i = 0; i < m; ++i) a1_chain_row<K>(col, ts, y, i);
    return;
  }
  i64 i = 0;
  for (; i < p; ++i) {
    if constexpr (K == 8)
      a1_split_row(col, ts, y, i);
    else
      a1_chain_row<K>(col, ts, y, i);
  }
  // Whole blocks; every vector row follows the plain chain, so they may go several blocks at once.
  const i64 end = p + (m - p) / block * block;
  for (; end - i >= 16; i += 16) a1_vector_rows<K, 4>(col, tv, y, i);
  for (; i < end; i += 4) a1_vector_rows<K, 1>(col, tv, y, i);
  for (; i < m; ++i) a1_chain_row<K>(col, ts, y, i);
}

void nest_a1(i64 m, i64 n, float alpha, const float* a, i64 lda, const float* x, float* y) {
  i64 j = 0;
  for (; n - j >= 8; j += 8) a1_step<8>(m, a + j * lda, lda, x + j, alpha, y);
  if (n - j >= 4) {
    a1_step<4>(m, a + j * lda, lda, x + j, alpha, y);
    j += 4;
  }
  if (n - j >= 2) {
    a1_step<2>(m, a + j * lda, lda, x + j, alpha, y);
    j += 2;
  }
  if (n - j >= 1) a1_step<1>(m, a + j * lda, lda, x + j, alpha, y);
}

// ---- nest A2: op(A) = A, strided ----

// A step of K columns from column j; each row is y_i + a_0*t_0 + ... left to right, stored once.
template <int K>
void a2_step(i64 m, const float* col0, i64 lda, const float* xs, i64 incx, i64 j, float alpha, float* ys,
             i64 incy) {
  const float* col[K];
  float t[K];
  for (int c = 0; c < K; ++c) {
    col[c] = col0 + c * lda;
    t[c] = alpha * load(xs, (j + c) * incx);
  }
  for (i64 i = 0; i < m; ++i) {
    float s = load(ys, i * incy);
    static_for<K>([&](auto c) { s = s + load(col[c], i) * t[c]; });
    store(ys, i * incy, s);
  }
}

void nest_a2(i64 m, i64 n, float alpha, const float* a, i64 lda, const float* xs, i64 incx, float* ys, i64 incy) {
  i64 j = 0;
  for (; n - j >= 4; j += 4) a2_step<4>(m, a + j * lda, lda, xs, incx, j, alpha, ys, incy);
  for (; j < n; ++j) a2_step<1>(m, a + j * lda, lda, xs, incx, j, alpha, ys, incy);
}

// ---- nests T1 and T2: op(A) = A^T ----

// x of the transpose nests: contiguous (T1) or walked with its increment (T2).
template <bool Unit>
struct xwalk {
  const float* xs;
  i64 inc;
  float at(i64 i) const { return load(xs, Unit ? i : i * inc); }
  f4 four(i64 i) const {
    if constexpr (Unit)
      return sse::loadu(xs + i);
    else
      return sse::set_lanes(at(i), at(i + 1), at(i + 2), at(i + 3));
  }
};

// A step of 4 columns (both nests). Each sum s_c starts as the row-0 product. The vector form needs
// row 1 of the last column at a multiple of 4 bytes and m - 1 >= p + 4, where the p peel rows bring
// that address to 16 bytes: the peel rows are added one at a time, then blocks of 4 rows go into
// one four-lane sum per column (lane 0 starting from s_c, lane k taking the block's k-th row),
// combined as (lane 0 + lane 2) + (lane 1 + lane 3); the rows after the last block, or all rows
// 1 .. m-1 without the vector form, are added one at a time.
template <bool Unit>
void t_step4(i64 m, const float* col0, i64 lda, xwalk<Unit> x, float* sums) {
  const float* col[4];
  const float x0 = x.at(0);
  for (int c = 0; c < 4; ++c) {
    col[c] = col0 + c * lda;
    sums[c] = load(col[c], 0) * x0;
  }
  if (m < 2) return;
  i64 i = 1;
  const std::uintptr_t la = addr(col[3] + 1);
  const i64 p = (la & 3) == 0 ? peel_to_16(la) : 0;
  if ((la & 3) == 0 && m - 1 >= 4 && m - 1 >= p + 4) {
    for (; i < 1 + p; ++i) {
      const float xi = x.at(i);
      for (int c = 0; c < 4; ++c) sums[c] = sums[c] + load(col[c], i) * xi;
    }
    f4 v[4];
    for (int c = 0; c < 4; ++c) v[c] = sse::set_low(sums[c]);
    for (; m - i >= 4; i += 4) {
      const f4 xv = x.four(i);
      v[0] = sse::add(v[0], sse::mul(sse::loadu(col[0] + i), xv));
      v[1] = sse::add(v[1], sse::mul(sse::loadu(col[1] + i), xv));
      v[2] = sse::add(v[2], sse::mul(sse::loadu(col[2] + i), xv));
      v[3] = sse::add(v[3], sse::mul(sse::load(col[3] + i), xv));
    }
    for (int c = 0; c < 4; ++c) sums[c] = lane_sum(v[c]);
  }
  for (; i < m; ++i) {
    const float xi = x.at(i);
    for (int c = 0; c < 4; ++c) sums[c] = sums[c] + load(col[c], i) * xi;
  }
}

// A step of K = 2 or 1 columns of nest T1. Each sum starts as the row-0 product. The vector form
// needs x[1] at a multiple of 4 bytes and m - 1 >= p + 8, where the p peel rows bring x[1 + p] to
// 16 bytes: after the peel rows, blocks of 8 rows; the first column keeps two four-lane sums (rows
// 0-3 of each block into the one whose lane 0 starts from s_0, rows 4-7 into one starting from
// zero) added lane by lane at the end; the second column keeps one (lane 0 from s_1) into which
// rows 0-3 and then rows 4-7 go; each is combined as (lane 0 + lane 2) + (lane 1 + lane 3); the
// remaining rows are added one at a time.
template <int K>
void t1_step_narrow(i64 m, const float* col0, i64 lda, const float* x, float* sums) {
  const float* col[2] = {col0, col0 + (K == 2 ? lda : 0)};
  const float x0 = load(x, 0);
  for (int c = 0; c < K; ++c) sums[c] = load(col[c], 0) * x0;
  if (m < 2) return;
  i64 i = 1;
  const std::uintptr_t xa = addr(x + 1);
  const i64 p = (xa & 3) == 0 ? peel_to_16(xa) : 0;
  if ((xa & 3) == 0 && m - 1 >= 8 && m - 1 >= p + 8) {
    for (; i < 1 + p; ++i) {
      const float xi = load(x, i);
      for (int c = 0; c < K; ++c) sums[c] = sums[c] + load(col[c], i) * xi;
    }
    f4 lo = sse::set_low(sums[0]), hi = sse::zero<float>();
    f4 second = K == 2 ? sse::set_low(sums[1]) : sse::zero<float>();
    for (; m - i >= 8; i += 8) {
      const f4 xl = sse::load(x + i), xh = sse::load(x + i + 4);
      lo = sse::add(lo, sse::mul(sse::loadu(col[0] + i), xl));
      hi = sse::add(hi, sse::mul(sse::loadu(col[0] + i + 4), xh));
      if constexpr (K == 2) {
        second = sse::add(second, sse::mul(sse::loadu(col[1] + i), xl));
        second = sse::add(second, sse::mul(sse::loadu(col[1] + i + 4), xh));
      }
    }
    sums[0] = lane_sum(sse::add(lo, hi));
    if constexpr (K == 2) sums[1] = lane_sum(second);
  }
  for (; i < m; ++i) {
    const float xi = load(x, i);
    for (int c = 0; c < K; ++c) sums[c] = sums[c] + load(col[c], i) * xi;
  }
}

// A single column of nest T2: s starts as the row-0 product; rows 1 .. m-1 go in blocks of 8 into
// eight scalar sums (s_0 from s, s_r taking the block's r-th row), combined left to right after the
// blocks; the last (m - 1) mod 8 rows are then added from the highest row down.
float t2_column(i64 m, const float* col, xwalk<false> x) {
  float s = load(col, 0) * x.at(0);
  i64 i = 1;
  if (m - i >= 8) {
    float part[8] = {s, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (; m - i >= 8; i += 8) {
      for (int r = 0; r < 8; ++r) part[r] = part[r] + load(col, i + r) * x.at(i + r);
    }
    s = part[0];
    for (int r = 1; r < 8; ++r) s = s + part[r];
  }
  for (i64 k = m - 1; k >= i; --k) s = s + load(col, k) * x.at(k);
  return s;
}

void nest_t1(i64 m, i64 n, float alpha, const float* a, i64 lda, const float* x, float* y) {
  float s[4];
  i64 j = 0;
  for (; n - j >= 4; j += 4) {
    t_step4<true>(m, a + j * lda, lda, xwalk<true>{x, 1}, s);
    for (int c = 0; c < 4; ++c) store(y, j + c, alpha * s[c] + load(y, j + c));
  }
  if (n - j >= 2) {
    t1_step_narrow<2>(m, a + j * lda, lda, x, s);
    for (int c = 0; c < 2; ++c) store(y, j + c, alpha * s[c] + load(y, j + c));
    j += 2;
  }
  if (n - j >= 1) {
    t1_step_narrow<1>(m, a + j * lda, lda, x, s);
    store(y, j, alpha * s[0] + load(y, j));
  }
}

void nest_t2(i64 m, i64 n, float alpha, const float* a, i64 lda, const float* xs, i64 incx, float* ys, i64 incy) {
  const xwalk<false> x{xs, incx};
  float s[4];
  i64 j = 0;
  for (; n - j >= 4; j += 4) {
    t_step4<false>(m, a + j * lda, lda, x, s);
    for (int c = 0; c < 4; ++c) store(ys, (j + c) * incy, alpha * s[c] + load(ys, (j + c) * incy));
  }
  for (; j < n; ++j) {
    const float sj = t2_column(m, a + j * lda, x);
    store(ys, j * incy, alpha * sj + load(ys, j * incy));
  }
}

}  // namespace

VEK_API void vek_blas_qj_xsgemv(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,
                                const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                                const float* beta, float* y, const int64_t* incy, int64_t /*trans_len*/) {
  const i64 rows = *m, cols = *n;
  const float al = *alpha, be = *beta;
  if (quick_return(rows, cols, al, be)) return;

  const bool notrans = decode_op(trans) == vek::opt::trans::n;
  const i64 lenx = notrans ? cols : rows, leny = notrans ? rows : cols;
  const i64 ix = *incx, iy = *incy, ld_a = *lda;
  const float* xs = x + vek::start_offset(lenx, ix);  // logical element 0 of x
  float* ys = y + vek::start_offset(leny, iy);        // logical element 0 of y

  if (be != 1.0f) beta_step(leny, be, ys, iy);
  if (al == 0.0f) return;

  const bool unit = ix == 1 && iy == 1;
  if (notrans) {
    if (unit)
      nest_a1(rows, cols, al, a, ld_a, x, y);
    else
      nest_a2(rows, cols, al, a, ld_a, xs, ix, ys, iy);
  } else {
    if (unit)
      nest_t1(rows, cols, al, a, ld_a, x, y);
    else
      nest_t2(rows, cols, al, a, ld_a, xs, ix, ys, iy);
  }
}
