// Symmetric and Hermitian matrix-vector products restricted to a panel: y := beta*y + alpha*H_J*x,
// H_J the symmetric (Hermitian) matrix of the panel's stored triangle and its mirror, zero in the
// block the panel leaves out. Members: dsymv_nb, ssymv_nb, chemv_nb, zhemv_nb.
//
// Order of one call:
//   n < 1 or nb < 1: return. beta: (1, 0) leaves y; otherwise both parts == 0 store zeros without
//   reading y; otherwise y(i) := beta*y(i). Then vek_serv_cbwr_get(1): 1 the blocked path.
//   Products: t = alpha*x(j) (complex (xr*ar - xi*ai, xr*ai + xi*ar)); a row's term A(k,j)*t;
//   a column's dot term conj(A(k,j))*x(k); the diagonal Re A(j,j)*t; alpha*s once per column.
// Plain path, one column at a time (upper j = n-1 down to n-nb, lower j = 0 up to nb-1):
//   upper: rows 0..j-1 get y(k) += A(k,j)*t, s sums the dot terms; y(j) := (y(j) + alpha*s) + d*t;
//   lower: y(j) += d*t; rows j+1..n-1 as above; y(j) += alpha*s.
//   The dot sum s of m rows follows the member's `plain_sum`:
//     running  one sum in row order (double complex);
//     pairs4   rows four at a time into two lanes (even, odd offsets), s = lane0 + lane1, then
//              the last m mod 4 rows one at a time (single complex);
//     pairs8   rows eight at a time into two accumulators of two lanes, the first taking rows 0,1
//              and 4,5 of each eight, s = (p0 + q0) + (p1 + q1), then the rest (double);
//     quads8   rows eight at a time into two four-lane sums P (rows 0..3) and Q (rows 4..7),
//              R = P + Q, s = (R0 + R2) + (R1 + R3), then the rest (single real).
//   With fewer rows than one step, s is the plain sum from zero.
// Blocked path (cbwr answer 1): groups of four columns (upper from the right end, lower from the
// left), then the nb mod 4 remaining columns with the plain arithmetic. One pass over the rows
// outside a group's 4x4 diagonal block serves its four columns: y(k) gains the four terms one
// after another in the member's column order, the four dot sums run over row pairs into two
// lanes (double complex: one running sum), s_i = lane0 + lane1, then a leftover row.
//   upper group: rows above, then y(c_r) := y(c_r) + alpha*s_r plus the block terms B(r,i)*t_i
//     one at a time, i = 1,2,3,0 in the aligned class and 0,1,2,3 otherwise;
//   lower group: y(c_r) := (((y(c_r) + B(r,0)t0) + B(r,1)t1) + B(r,2)t2) + B(r,3)t3, then the rows
//     below, then y(c_r) += alpha*s_r.
//   In the aligned and offset classes a row range whose first element does not lie on a multiple
//   of 16 starts with that row alone: its terms are added to y first (in an upper group of the
//   offset class as y(0) := (((P0 + P1) + P2) + P3) + y(0)) and its dot term is lane 0 itself.
//   A remaining column without rows off the diagonal adds no alpha*s in the classes the member
//   names (`skips_empty`).
// The single real member's blocked orders are free; it runs the double member's orders without
// peeled rows.
#pragma once

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"
#include "lapack/kernel/tuned/complex_lanes.hpp"
#include "lapack/kernel/tuned/core_calls.hpp"
#include "lapack/kernel/tuned/panel_common.hpp"

namespace vek::lapack::tuned {

enum class plain_sum : std::uint8_t { running, pairs4, pairs8, quads8 };
enum class term_order : std::uint8_t { c0_first, c3_first };

struct mv_rules {
  plain_sum sum;                  // the plain path's dot sum
  term_order row_terms;           // order of a group's four terms added to y(k)
  bool pair_lanes;                // group dot sums over row pairs (else one running sum)
  bool element_16;                // 16-byte elements: classes aligned/general, no peeled rows
  bool classes;                   // the blocked path depends on the class (false: free orders, general)
  bool skip_empty_aligned_lower;  // the classes where an empty remaining column adds no alpha*s
  bool skip_empty_offset;
};

template <class T>
VEK_INLINE T row_term(T e, T t) {
  return mul(e, t);
}
// conj(e)*x: (er*xr + ei*xi, er*xi - ei*xr).
template <class T>
VEK_INLINE T dot_term(T e, T x) {
  return mul_conj(e, x);
}
template <class T>
VEK_INLINE T diag_term(T e, T t) {
  if constexpr (is_complex_v<T>)
    return mul(t, e.re);
  else
    return mul(e, t);
}

// Dot sum and row updates of one column over rows lo..hi-1 with the plain path's grouping; a
// peeled first row's dot term starts lane 0 of the first accumulator.
// The double plain sum's eight-row steps in two two-lane accumulators (rows 0,1 and 4,5 to the
// first, 2,3 and 6,7 to the second), the rows' y updates in the same pass; unaligned accesses.
VEK_INLINE i64 column_chunks_d2(const double* col, const double* x, double* y, i64 i, i64 hi, double t,
                                double (&acc)[2][4]) {
  using namespace sse;
  const d2 tv = splat(t);
  d2 p = set_lanes(acc[0][0], acc[0][1]), q = set_lanes(acc[1][0], acc[1][1]);
  for (; hi - i >= 8; i += 8) {
    const d2 a0 = loadu(col + i), a1 = loadu(col + i + 2), a2 = loadu(col + i + 4), a3 = loadu(col + i + 6);
    storeu(y + i, add(loadu(y + i), mul(a0, tv)));
    storeu(y + i + 2, add(loadu(y + i + 2), mul(a1, tv)));
    storeu(y + i + 4, add(loadu(y + i + 4), mul(a2, tv)));
    storeu(y + i + 6, add(loadu(y + i + 6), mul(a3, tv)));
    p = add(p, mul(a0, loadu(x + i)));
    q = add(q, mul(a1, loadu(x + i + 2)));
    p = add(p, mul(a2, loadu(x + i + 4)));
    q = add(q, mul(a3, loadu(x + i + 6)));
  }
  acc[0][0] = low(p), acc[0][1] = low(swap_halves(p));
  acc[1][0] = low(q), acc[1][1] = low(swap_halves(q));
  return i;
}

// The single real plain sum's eight-row steps: P takes rows 0..3 and Q rows 4..7 lane by lane,
// the rows' y updates in the same pass; s = (R0 + R2) + (R1 + R3) with R = P + Q.
VEK_INLINE i64 column_chunks_f4(const float* col, const float* x, float* y, i64 i, i64 hi, float t, float& s) {
  using namespace sse;
  const f4 tv = splat(t);
  f4 p = zero<float>(), q = zero<float>();
  for (; hi - i >= 8; i += 8) {
    const f4 a0 = loadu(col + i), a1 = loadu(col + i + 4);
    storeu(y + i, add(loadu(y + i), mul(a0, tv)));
    storeu(y + i + 4, add(loadu(y + i + 4), mul(a1, tv)));
    p = add(p, mul(a0, loadu(x + i)));
    q = add(q, mul(a1, loadu(x + i + 4)));
  }
  const f4 r = add(p, q);
  const f4 h = add(r, movehl(r, r));  // (R0 + R2, R1 + R3)
  s = low(add(h, shuffle<1, 1, 1, 1>(h, h)));
  return i;
}

template <class T, plain_sum S>
VEK_INLINE T column_rows(const T* col, const T* x, T* y, i64 lo, i64 hi, T t, bool peel) {
  const T zero = zero_of<T>();
  if constexpr (std::is_same_v<T, vek_complex8> && S == plain_sum::pairs4) {
    // rows four at a time as two registers of two into one sum register: its low half the rows
    // at even offsets, its high half those at odd offsets
    using namespace sse;
    auto at = [](const vek_complex8* p) VEK_INLINE_LAMBDA { return reinterpret_cast<const float*>(p); };
    auto atw = [](vek_complex8* p) VEK_INLINE_LAMBDA { return reinterpret_cast<float*>(p); };
    i64 i = lo;
    bool grouped = false;
    f4 acc = sse::zero<float>();
    if (peel && i < hi) {
      y[i] = add(y[i], row_term(col[i], t));
      const vek_complex8 p0 = dot_term(col[i], x[i]);
      acc = set_lanes(p0.re, p0.im, 0.0f, 0.0f);
      ++i;
      grouped = true;
    }
    const f4 tr = splat(t.re), ti = splat(t.im);
    for (; hi - i >= 4; i += 4) {
      grouped = true;
      const f4 e0 = loadu(at(col + i)), e1 = loadu(at(col + i + 2));
      const f4 x0 = loadu(at(x + i)), x1 = loadu(at(x + i + 2));
      storeu(atw(y + i), add(loadu(at(y + i)), c_times(e0, tr, ti)));
      storeu(atw(y + i + 2), add(loadu(at(y + i + 2)), c_times(e1, tr, ti)));
      acc = add(acc, c_conj_times(e0, x0, swap_parts(x0)));
      acc = add(acc, c_conj_times(e1, x1, swap_parts(x1)));
    }
    vek_complex8 s = zero;
    if (grouped) {
      alignas(16) float v[4];
      store(v, acc);
      s = add(vek_complex8{v[0], v[1]}, vek_complex8{v[2], v[3]});
    }
    for (; i < hi; ++i) {
      y[i] = add(y[i], row_term(col[i], t));
      s = add(s, dot_term(col[i], x[i]));
    }
    return s;
  }
  if constexpr (std::is_same_v<T, float> && S == plain_sum::quads8) {
    (void)peel;  // the single real member peels nothing
    float s = 0.0f;
    i64 i = lo;
    if (hi - lo >= 8) i = column_chunks_f4(col, x, y, i, hi, t, s);
    for (; i < hi; ++i) {
      y[i] = y[i] + col[i] * t;
      s = s + col[i] * x[i];
    }
    return s;
  }
  if constexpr (std::is_same_v<T, double> && S == plain_sum::pairs8) {
    double acc[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    i64 i = lo;
    bool grouped = false;
    if (peel && i < hi) {
      y[i] = y[i] + col[i] * t;
      acc[0][0] = col[i] * x[i];
      ++i;
      grouped = true;
    }
    if (hi - i >= 8) grouped = true;
    i = column_chunks_d2(col, x, y, i, hi, t, acc);
    double s = grouped ? (acc[0][0] + acc[1][0]) + (acc[0][1] + acc[1][1]) : 0.0;
    for (; i < hi; ++i) {
      y[i] = y[i] + col[i] * t;
      s = s + col[i] * x[i];
    }
    return s;
  }
  if constexpr (S == plain_sum::running) {
    T s = zero;
    if constexpr (std::is_same_v<T, vek_complex16>) {
      using namespace sse;
      const d2 tr = splat(t.re), ti = splat(t.im);
      d2 sv = sse::zero<double>();
      for (i64 i = lo; i < hi; ++i) {
        const double* e_at = reinterpret_cast<const double*>(col + i);
        const d2 e = loadu(e_at), xv = loadu(reinterpret_cast<const double*>(x + i));
        double* y_at = reinterpret_cast<double*>(y + i);
        storeu(y_at, add(loadu(y_at), z_times(e, tr, ti)));
        sv = add(sv, z_conj_times(e, xv, swap_parts(xv)));
      }
      return vek_complex16{low(sv), low(swap_halves(sv))};
    }
    for (i64 i = lo; i < hi; ++i) {
      y[i] = add(y[i], row_term(col[i], t));
      s = add(s, dot_term(col[i], x[i]));
    }
    return s;
  } else {
    for (i64 i = lo; i < hi; ++i) y[i] = add(y[i], row_term(col[i], t));
    constexpr i64 step = S == plain_sum::pairs4 ? 4 : 8;
    i64 i = lo;
    T acc[2][4] = {{zero, zero, zero, zero}, {zero, zero, zero, zero}};
    bool grouped = false;
    if (peel && i < hi) {
      acc[0][0] = dot_term(col[i], x[i]);
      ++i;
      grouped = true;
    }
    for (; hi - i >= step; i += step) {
      grouped = true;
      for (int r = 0; r < step; ++r) {
        const int which = S == plain_sum::pairs4 ? 0 : S == plain_sum::pairs8 ? (r >> 1) & 1 : r >> 2;
        const int lane = S == plain_sum::quads8 ? r & 3 : r & 1;
        acc[which][lane] = add(acc[which][lane], dot_term(col[i + r], x[i + r]));
      }
    }
    T s = zero;
    if (grouped) {
      if constexpr (S == plain_sum::pairs4) {
        s = add(acc[0][0], acc[0][1]);
      } else if constexpr (S == plain_sum::pairs8) {
        s = add(add(acc[0][0], acc[1][0]), add(acc[0][1], acc[1][1]));
      } else {
        T r0 = add(acc[0][0], acc[1][0]), r1 = add(acc[0][1], acc[1][1]);
        T r2 = add(acc[0][2], acc[1][2]), r3 = add(acc[0][3], acc[1][3]);
        s = add(add(r0, r2), add(r1, r3));
      }
    }
    for (; i < hi; ++i) s = add(s, dot_term(col[i], x[i]));
    return s;
  }
}

// The row pairs of a double group in two-lane vectors: lane 0 the first row of each pair, lane 1
// the second, so that the lanes are the pair sums and every y(k) gets its four terms in column
// order. Aligned: the pairs start on multiples of 16 in A's columns, x and y.
template <bool Aligned>
VEK_INLINE i64 group_pairs_d2(const double* const* col, const double* x, double* y, i64 k, i64 hi, const double* t,
                              double* lane0, double* lane1) {
  using namespace sse;
  const d2 t0 = splat(t[0]), t1 = splat(t[1]), t2 = splat(t[2]), t3 = splat(t[3]);
  d2 s0 = set_lanes(lane0[0], lane1[0]), s1 = set_lanes(lane0[1], lane1[1]);
  d2 s2 = set_lanes(lane0[2], lane1[2]), s3 = set_lanes(lane0[3], lane1[3]);
  for (; hi - k >= 2; k += 2) {
    const d2 xv = load<Aligned>(x + k);
    const d2 a0 = load<Aligned>(col[0] + k), a1 = load<Aligned>(col[1] + k);
    const d2 a2 = load<Aligned>(col[2] + k), a3 = load<Aligned>(col[3] + k);
    d2 yv = load<Aligned>(y + k);
    yv = add(yv, mul(a0, t0));
    yv = add(yv, mul(a1, t1));
    yv = add(yv, mul(a2, t2));
    yv = add(yv, mul(a3, t3));
    store<Aligned>(y + k, yv);
    s0 = add(s0, mul(a0, xv));
    s1 = add(s1, mul(a1, xv));
    s2 = add(s2, mul(a2, xv));
    s3 = add(s3, mul(a3, xv));
  }
  lane0[0] = low(s0), lane1[0] = low(swap_halves(s0));
  lane0[1] = low(s1), lane1[1] = low(swap_halves(s1));
  lane0[2] = low(s2), lane1[2] = low(swap_halves(s2));
  lane0[3] = low(s3), lane1[3] = low(swap_halves(s3));
  return k;
}

// A double complex group's rows: each y(k) gains the terms of c3, c2, c1, c0 in that order, each
// dot sum runs in row order.
template <bool Aligned>
VEK_INLINE void group_rows_z(const vek_complex16* const* col, const vek_complex16* x, vek_complex16* y, i64 k, i64 hi,
                             const vek_complex16* t, vek_complex16* s) {
  using namespace sse;
  auto at = [](const vek_complex16* p) VEK_INLINE_LAMBDA { return reinterpret_cast<const double*>(p); };
  d2 tr[4], ti[4], sv[4];
  for (int c = 0; c < 4; ++c) {
    tr[c] = splat(t[c].re);
    ti[c] = splat(t[c].im);
    sv[c] = set_lanes(s[c].re, s[c].im);
  }
  for (; k < hi; ++k) {
    const d2 xv = load<Aligned>(at(x + k)), xs = swap_parts(xv);
    d2 yv = load<Aligned>(at(y + k));
    static_for<4>([&](auto q) VEK_INLINE_LAMBDA {
      constexpr int c = 3 - decltype(q)::value;
      const d2 e = load<Aligned>(at(col[c] + k));
      yv = add(yv, z_times(e, tr[c], ti[c]));
      sv[c] = add(sv[c], z_conj_times(e, xv, xs));
    });
    store<Aligned>(reinterpret_cast<double*>(y + k), yv);
  }
  for (int c = 0; c < 4; ++c) s[c] = vek_complex16{low(sv[c]), low(swap_halves(sv[c]))};
}

// The single real group's rows four at a time (its blocked association is free): one four-lane
// sum per column, reduced as (lane0 + lane2) + (lane1 + lane3); returns the first row left.
VEK_INLINE i64 group_quads_f4(const float* const* col, const float* x, float* y, i64 k, i64 hi, const float* t,
                              float* s) {
  using namespace sse;
  const f4 t0 = splat(t[0]), t1 = splat(t[1]), t2 = splat(t[2]), t3 = splat(t[3]);
  f4 s0 = zero<float>(), s1 = zero<float>(), s2 = zero<float>(), s3 = zero<float>();
  for (; hi - k >= 4; k += 4) {
    const f4 xv = loadu(x + k);
    const f4 a0 = loadu(col[0] + k), a1 = loadu(col[1] + k), a2 = loadu(col[2] + k), a3 = loadu(col[3] + k);
    f4 yv = loadu(y + k);
    yv = add(yv, mul(a0, t0));
    yv = add(yv, mul(a1, t1));
    yv = add(yv, mul(a2, t2));
    yv = add(yv, mul(a3, t3));
    storeu(y + k, yv);
    s0 = add(s0, mul(a0, xv));
    s1 = add(s1, mul(a1, xv));
    s2 = add(s2, mul(a2, xv));
    s3 = add(s3, mul(a3, xv));
  }
  const auto reduce = [](f4 v) VEK_INLINE_LAMBDA {
    const f4 h = add(v, movehl(v, v));  // (lane0 + lane2, lane1 + lane3)
    return low(add(h, shuffle<1, 1, 1, 1>(h, h)));
  };
  s[0] = reduce(s0), s[1] = reduce(s1), s[2] = reduce(s2), s[3] = reduce(s3);
  return k;
}

// The row pairs of a single complex group: the first row of each pair in the register's low half
// (the first partial sum), the second in the high half.
template <bool Aligned>
VEK_INLINE i64 group_pairs_c(const vek_complex8* const* col, const vek_complex8* x, vek_complex8* y, i64 k, i64 hi,
                             const vek_complex8* t, vek_complex8* lane0, vek_complex8* lane1) {
  using namespace sse;
  auto at = [](const vek_complex8* p) VEK_INLINE_LAMBDA { return reinterpret_cast<const float*>(p); };
  f4 tr[4], ti[4], sv[4];
  for (int c = 0; c < 4; ++c) {
    tr[c] = splat(t[c].re);
    ti[c] = splat(t[c].im);
    sv[c] = set_lanes(lane0[c].re, lane0[c].im, lane1[c].re, lane1[c].im);
  }
  for (; hi - k >= 2; k += 2) {
    const f4 xv = load<Aligned>(at(x + k)), xs = swap_parts(xv);
    f4 yv = load<Aligned>(at(y + k));
    static_for<4>([&](auto q) VEK_INLINE_LAMBDA {
      constexpr int c = decltype(q)::value;
      const f4 e = load<Aligned>(at(col[c] + k));
      yv = add(yv, c_times(e, tr[c], ti[c]));
      sv[c] = add(sv[c], c_conj_times(e, xv, xs));
    });
    store<Aligned>(reinterpret_cast<float*>(y + k), yv);
  }
  for (int c = 0; c < 4; ++c) {
    alignas(16) float v[4];
    store(v, sv[c]);
    lane0[c] = vek_complex8{v[0], v[1]};
    lane1[c] = vek_complex8{v[2], v[3]};
  }
  return k;
}

// One pass of a group of four columns over rows lo..hi-1: the row terms and the four dot sums.
template <class T, mv_rules Rules>
VEK_INLINE void group_rows(const T* const* col, const T* x, T* y, i64 lo, i64 hi, const T* t, T* s, bool peel,
                           bool peel_sums_first, bool aligned_pairs) {
  const T zero = zero_of<T>();
  T lane0[4] = {zero, zero, zero, zero}, lane1[4] = {zero, zero, zero, zero};
  auto add_terms = [&](i64 k) VEK_INLINE_LAMBDA {
    T v = y[k];
    if constexpr (Rules.row_terms == term_order::c0_first) {
      for (int c = 0; c < 4; ++c) v = add(v, row_term(col[c][k], t[c]));
    } else {
      for (int c = 3; c >= 0; --c) v = add(v, row_term(col[c][k], t[c]));
    }
    y[k] = v;
  };
  i64 k = lo;
  if constexpr (std::is_same_v<T, float>) {
    k = group_quads_f4(col, x, y, k, hi, t, s);
    for (; k < hi; ++k) {
      add_terms(k);
      for (int c = 0; c < 4; ++c) s[c] = add(s[c], dot_term(col[c][k], x[k]));
    }
    return;
  }
  if (peel && k < hi) {
    if (peel_sums_first) {
      T p = row_term(col[0][k], t[0]);
      for (int c = 1; c < 4; ++c) p = add(p, row_term(col[c][k], t[c]));
      y[k] = add(p, y[k]);
    } else {
      add_terms(k);
    }
    for (int c = 0; c < 4; ++c) lane0[c] = dot_term(col[c][k], x[k]);
    ++k;
  }
  if constexpr (Rules.pair_lanes) {
    if constexpr (std::is_same_v<T, double>) {
      k = aligned_pairs ? group_pairs_d2<true>(col, x, y, k, hi, t, lane0, lane1)
                        : group_pairs_d2<false>(col, x, y, k, hi, t, lane0, lane1);
    } else if constexpr (std::is_same_v<T, vek_complex8>) {
      k = aligned_pairs ? group_pairs_c<true>(col, x, y, k, hi, t, lane0, lane1)
                        : group_pairs_c<false>(col, x, y, k, hi, t, lane0, lane1);
    }
    for (; hi - k >= 2; k += 2) {
      add_terms(k);
      add_terms(k + 1);
      for (int c = 0; c < 4; ++c) {
        lane0[c] = add(lane0[c], dot_term(col[c][k], x[k]));
        lane1[c] = add(lane1[c], dot_term(col[c][k + 1], x[k + 1]));
      }
    }
    for (int c = 0; c < 4; ++c) s[c] = add(lane0[c], lane1[c]);
    if (k < hi) {
      add_terms(k);
      for (int c = 0; c < 4; ++c) s[c] = add(s[c], dot_term(col[c][k], x[k]));
    }
  } else {
    for (int c = 0; c < 4; ++c) s[c] = lane0[c];
    if constexpr (std::is_same_v<T, vek_complex16>) {
      if (aligned_pairs)
        group_rows_z<true>(col, x, y, k, hi, t, s);
      else
        group_rows_z<false>(col, x, y, k, hi, t, s);
      return;
    }
    for (; k < hi; ++k) {
      add_terms(k);
      for (int c = 0; c < 4; ++c) s[c] = add(s[c], dot_term(col[c][k], x[k]));
    }
  }
}

template <class T, mv_rules Rules>
void panel_mv(const char* uplo, const i64* n_arg, const i64* nb_arg, const T* alpha_arg, const T* a, const i64* lda_arg,
              const T* x, const T* beta_arg, T* y) {
  const i64 n = *n_arg;
  if (n < 1 || *nb_arg < 1) return;
  const i64 nb = panel_width(n, *nb_arg), lda = *lda_arg;
  const T alpha = *alpha_arg, beta = *beta_arg;
  if (!is_one(beta)) {
    if (is_zero(beta)) {
      for (i64 i = 0; i < n; ++i) y[i] = zero_of<T>();
    } else {
      for (i64 i = 0; i < n; ++i) y[i] = mul(beta, y[i]);
    }
  }
  const bool blocked = blocked_allowed();
  const bool upper = panel_triangle(uplo) == opt::uplo::upper;
  auto col = [&](i64 j) VEK_INLINE_LAMBDA { return a + j * lda; };
  auto t_of = [&](i64 j) VEK_INLINE_LAMBDA { return mul(x[j], alpha); };

  if (!blocked) {
    if (upper) {
      for (i64 j = n - 1; j >= n - nb; --j) {
        const T t = t_of(j);
        const T s = column_rows<T, Rules.sum>(col(j), x, y, 0, j, t, false);
        y[j] = add(add(y[j], mul(alpha, s)), diag_term(col(j)[j], t));
      }
    } else {
      for (i64 j = 0; j < nb; ++j) {
        const T t = t_of(j);
        y[j] = add(y[j], diag_term(col(j)[j], t));
        const T s = column_rows<T, Rules.sum>(col(j), x, y, j + 1, n, t, false);
        y[j] = add(y[j], mul(alpha, s));
      }
    }
    return;
  }

  align_class cls = align_class::general;
  if constexpr (Rules.classes) {
    if constexpr (Rules.element_16)
      cls = class_of_16(a, x, y);
    else
      cls = class_of_8(lda, a, x, y);
  }
  const bool can_peel = !Rules.element_16 && Rules.classes;
  const i64 groups = nb / 4;
  // The block entry B(r, i) = H(c_r, c_i) times t_i, from the stored triangle.
  auto block_term = [&](const i64* c, int r, int i, const T* t) VEK_INLINE_LAMBDA {
    if (r == i) return diag_term(col(c[r])[c[r]], t[i]);
    const bool stored = upper ? r < i : r > i;
    if (stored) return row_term(col(c[i])[c[r]], t[i]);
    return dot_term(col(c[r])[c[i]], t[i]);
  };
  auto single_column = [&](i64 j) VEK_INLINE_LAMBDA {
    const T t = t_of(j);
    const i64 lo = upper ? 0 : j + 1, hi = upper ? j : n;
    const bool empty = lo >= hi;
    const bool skip = empty &&
        ((Rules.skip_empty_aligned_lower && !upper && cls == align_class::aligned) ||
         (Rules.skip_empty_offset && cls == align_class::offset));
    if (!upper) y[j] = add(y[j], diag_term(col(j)[j], t));
    const T s = column_rows<T, Rules.sum>(col(j), x, y, lo, hi, t, can_peel && peels(cls, lo));
    if (upper) {
      T v = skip ? y[j] : add(y[j], mul(alpha, s));
      y[j] = add(v, diag_term(col(j)[j], t));
    } else if (!skip) {
      y[j] = add(y[j], mul(alpha, s));
    }
  };

  for (i64 g = 0; g < groups; ++g) {
    const i64 c0 = upper ? n - 4 * g - 4 : 4 * g;
    const i64 c[4] = {c0, c0 + 1, c0 + 2, c0 + 3};
    const T* cols[4] = {col(c[0]), col(c[1]), col(c[2]), col(c[3])};
    T t[4], s[4];
    for (int r = 0; r < 4; ++r) t[r] = t_of(c[r]);
    if (upper) {
      const bool peel = can_peel && peels(cls, 0);
      group_rows<T, Rules>(cols, x, y, 0, c0, t, s, peel, peel && cls == align_class::offset,
                           cls != align_class::general);
      static constexpr int aligned_order[4] = {1, 2, 3, 0};
      for (int r = 0; r < 4; ++r) {
        T v = add(y[c[r]], mul(alpha, s[r]));
        for (int q = 0; q < 4; ++q) {
          const int i = cls == align_class::aligned ? aligned_order[q] : q;
          v = add(v, block_term(c, r, i, t));
        }
        y[c[r]] = v;
      }
    } else {
      for (int r = 0; r < 4; ++r) {
        T v = y[c[r]];
        for (int i = 0; i < 4; ++i) v = add(v, block_term(c, r, i, t));
        y[c[r]] = v;
      }
      group_rows<T, Rules>(cols, x, y, c0 + 4, n, t, s, can_peel && peels(cls, c0 + 4), false,
                           cls != align_class::general);
      for (int r = 0; r < 4; ++r) y[c[r]] = add(y[c[r]], mul(alpha, s[r]));
    }
  }
  if (upper) {
    for (i64 j = n - 4 * groups - 1; j >= n - nb; --j) single_column(j);
  } else {
    for (i64 j = 4 * groups; j < nb; ++j) single_column(j);
  }
}

}  // namespace vek::lapack::tuned
