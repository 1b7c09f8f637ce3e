// Register kernel of the double-complex gemv for op(A) = A: y := y + alpha*A*x on an m-by-n block
// stored by columns, x and y of unit stride, beta already applied by the driver.
//
// Columns go in groups of 4, then at most one group of 2 and one of 1; every group starts again
// at y[0] with all m rows. At the start of a group t_k = alpha*x_k = (tr, ti) is formed once per
// column, (xr*alr - xi*ali, xr*ali + xi*alr), and the negated imaginary part is 0 - ti (+0.0 for
// a zero ti). Each element of y then receives, per column, the four real products ar*tr, ai*nti
// (real part) and ai*tr, ar*ti (imaginary part); only the grouping of their additions depends on
// the path, which the addresses of y and a choose once per call (y tested first):
//
//   aligned-load (y, a at multiples of 16): each element (ar, ai) times (tr, tr) summed over the
//     group's columns in ascending order into P, times (ti, nti) into Q; then
//       group of 4: y = P + (sse::swap_parts(Q) + y);  groups of 2 and 1: y = (P + y) + sse::swap_parts(Q).
//   half-load (y at a multiple of 16, a not): one running sum per element from y, per column in
//     ascending order first ar*(tr, ti), then ai*(nti, tr), ar and ai loaded alone and duplicated.
//   shifted-slot (y 8 bytes past a multiple of 16): y is worked in the aligned slots
//     (yi_i, yr_i+1), i = 0 .. m-2, each a running sum from the slot that adds per column in
//     ascending order first the "joined" product, then the other:
//       A shifted (a 8 past 16): (ar_i, ai_i+1)*(ti, nti), then (ai_i, ar_i+1)*(tr, tr);
//       A aligned (a at 16):     (ai_i, ai_i+1)*(tr, nti), then (ar_i, ar_i+1)*(ti, tr);
//     before the slots yr_0 = (h0 - h1) + yr_0 with h = sum over the columns of (ar_0*tr, ai_0*ti);
//     after them yi_m-1 = (g0 + g1) + yi_m-1 with g = sum of (ar_m-1*ti, ai_m-1*tr).
// The row (or slot) steps only decide how memory is touched: every step size applies the same
// expression to its rows, so the values do not depend on the step ladder or on m's remainder.
#include "blas/kernel/qj/level2/gemv_z.h"
#include "blas/kernel/qj/level2/gemv_z_simd.hpp"

namespace vek::gemv_z {
namespace {

// The factors of one column group.
template <int W>
struct factors {
  double tr[W], ti[W];
};

template <int W>
inline factors<W> form_factors(const c16* alpha, const c16* x) {
  const c16 al = parts_of(alpha);
  factors<W> f;
  vek::static_for<W>([&](auto k) {
    const double xr = re_of(x + k), xi = im_of(x + k);
    f.tr[k] = xr * al.re - xi * al.im;
    f.ti[k] = xr * al.im + xi * al.re;
  });
  return f;
}

// Runs step(i, rows) over the rows i .. m-1: steps of Top rows while they fit, then of Top/2,
// .., 1 rows, each while it fits (the smaller ones at most once).
template <int Top, class Step>
VEK_INLINE void row_ladder(i64 i, i64 m, Step&& step) {
  for (; m - i >= Top; i += Top) step(i, std::integral_constant<int, Top>{});
  if constexpr (Top > 1) row_ladder<Top / 2>(i, m, step);
}

// The column pointers of a group, passed by value: a store to y cannot change them, so they stay
// in registers across the row steps.
template <int W>
struct cols {
  const c16* p[W];
  const c16* operator[](int k) const { return p[k]; }
};

// ---- aligned-load path ----
template <int W>
void group_aligned(i64 m, const factors<W> f, const cols<W> col, c16* y) {
  d2 trr[W], tin[W];  // (tr, tr) and (ti, 0 - ti)
  vek::static_for<W>([&](auto k) {
    trr[k] = sse::splat(f.tr[k]);
    tin[k] = sse::set_lanes(f.ti[k], 0.0 - f.ti[k]);
  });
  auto rows = [&](i64 i, auto rows_c) VEK_INLINE_LAMBDA {
    constexpr int R = decltype(rows_c)::value;
    if constexpr (W == 4 && R == 8) {
      vek::static_for<W>([&](auto k) { prefetch_ahead(col[k] + i); });
      prefetch_ahead(col[3] + i + 4);
    }
    vek::static_for<R>([&](auto r) {
      const i64 row = i + decltype(r)::value;
      d2 P = sse::zero<double>(), Q = sse::zero<double>();
      vek::static_for<W>([&](auto k) {
        const d2 e = sse::load(dp(col[k] + row));
        if constexpr (decltype(k)::value == 0) {
          P = sse::mul(e, trr[k]);
          Q = sse::mul(e, tin[k]);
        } else {
          P = sse::add(P, sse::mul(e, trr[k]));
          Q = sse::add(Q, sse::mul(e, tin[k]));
        }
      });
      const d2 yv = sse::load(dp(y + row));
      if constexpr (W == 4) sse::store(dp(y + row), sse::add(P, sse::add(sse::swap_parts(Q), yv)));
      else sse::store(dp(y + row), sse::add(sse::add(P, yv), sse::swap_parts(Q)));
    });
  };
  // Steps of 8 rows in groups of 4 and 1, then of 4, 2 and 1.
  if constexpr (W == 2) row_ladder<4>(0, m, rows);
  else row_ladder<8>(0, m, rows);
}

// ---- half-load path ----
template <int W>
void group_half(i64 m, const factors<W> f, const cols<W> col, c16* y) {
  d2 tp[W], tq[W];  // (tr, ti) and (0 - ti, tr)
  vek::static_for<W>([&](auto k) {
    tp[k] = sse::set_lanes(f.tr[k], f.ti[k]);
    tq[k] = sse::set_lanes(0.0 - f.ti[k], f.tr[k]);
  });
  auto rows = [&](i64 i, auto rows_c) VEK_INLINE_LAMBDA {
    constexpr int R = decltype(rows_c)::value;
    vek::static_for<R>([&](auto r) {
      const i64 row = i + decltype(r)::value;
      d2 s = sse::load(dp(y + row));
      vek::static_for<W>([&](auto k) {
        s = sse::add(s, sse::mul(sse::splat(re_of(col[k] + row)), tp[k]));
        s = sse::add(s, sse::mul(sse::splat(im_of(col[k] + row)), tq[k]));
      });
      sse::store(dp(y + row), s);
    });
  };
  row_ladder<4>(0, m, rows);
}

// ---- shifted-slot path ----
// Slot s of y is the aligned block (yi_s, yr_s+1), s = 0 .. m-2, read and stored once per group.
// A aligned: the whole elements of rows s and s+1 give (ai_s, ai_s+1) and (ar_s, ar_s+1); each
// column carries its element of row s from one slot to the next, so one aligned load per slot.
// A shifted: a lies 8 bytes past a multiple of 16 like y, so the aligned block at ai_s holds
// (ai_s, ar_s+1); the joined pair (ar_s, ai_s+1) takes ar_s as an 8-byte load and ai_s+1 from the
// block of the next slot, which each column carries on. The last slot of a column takes ai_m-1 as
// an 8-byte load instead: the aligned block that holds it ends 8 bytes past the column.
template <int W, bool AShifted>
void group_slots(i64 m, const factors<W> f, const cols<W> col, c16* y) {
  // Real part of row 0.
  {
    d2 h = sse::zero<double>();
    vek::static_for<W>([&](auto k) {
      const d2 e = AShifted ? load_parts(col[k]) : sse::load(dp(col[k]));
      const d2 p = sse::mul(e, sse::set_lanes(f.tr[k], f.ti[k]));  // (ar*tr, ai*ti)
      h = decltype(k)::value == 0 ? p : sse::add(h, p);
    });
    set_part(y, 0, (sse::low(h) - high(h)) + re_of(y));
  }

  d2 tj[W], to[W];  // factors of the joined (or imaginary-part) pair and of the other pair
  vek::static_for<W>([&](auto k) {
    if constexpr (AShifted) {
      tj[k] = sse::set_lanes(f.ti[k], 0.0 - f.ti[k]);  // (ti, nti)
      to[k] = sse::splat(f.tr[k]);                // (tr, tr)
    } else {
      tj[k] = sse::set_lanes(f.tr[k], 0.0 - f.ti[k]);  // (tr, nti)
      to[k] = sse::set_lanes(f.ti[k], f.tr[k]);        // (ti, tr)
    }
  });

  // carry[k]: A aligned, the element (ar_s, ai_s) of column k; A shifted, the block (ai_s, ar_s+1).
  const i64 S = m - 1;
  d2 carry[W];
  vek::static_for<W>([&](auto k) {
    if (S > 0) carry[k] = AShifted ? load_from_im(col[k]) : sse::load(dp(col[k]));
  });
  // Slot s: a running sum from the slot adds, per column in ascending order, the joined (or
  // imaginary-part) product first and the other second. Last: s is the column's last slot.
  auto slot = [&](i64 s, auto last_c) VEK_INLINE_LAMBDA {
    constexpr bool Last = decltype(last_c)::value;
    d2 acc = load_from_im(y + s);
    vek::static_for<W>([&](auto k) {
      const c16* c = col[k] + s;
      if constexpr (AShifted) {
        const d2 cur = carry[k];  // (ai_s, ar_s+1)
        d2 joined;                // (ar_s, ai_s+1)
        if constexpr (Last) {
          joined = sse::set_lanes(re_of(c), im_of(c + 1));
        } else {
          carry[k] = load_from_im(c + 1);  // (ai_s+1, ar_s+2)
          joined = sse::unpacklo(sse::set_low(re_of(c)), carry[k]);
        }
        acc = sse::add(acc, sse::mul(joined, tj[k]));
        acc = sse::add(acc, sse::mul(cur, to[k]));
      } else {
        const d2 e0 = carry[k], e1 = sse::load(dp(c + 1));  // rows s and s+1
        carry[k] = e1;
        acc = sse::add(acc, sse::mul(sse::unpackhi(e0, e1), tj[k]));  // (ai_s, ai_s+1)
        acc = sse::add(acc, sse::mul(sse::unpacklo(e0, e1), to[k]));  // (ar_s, ar_s+1)
      }
    });
    store_from_im(y + s, acc);
  };
  // Steps of 4 slots (the columns prefetched once per step in a group of 4), then 2 and 1.
  auto slots = [&](i64 s, auto slots_c) VEK_INLINE_LAMBDA {
    constexpr int R = decltype(slots_c)::value;
    if constexpr (W == 4 && R == 4) vek::static_for<W>([&](auto k) { prefetch_ahead(col[k] + s); });
    vek::static_for<R - 1>([&](auto j) { slot(s + decltype(j)::value, std::false_type{}); });
    if (s + R == S) slot(s + R - 1, std::true_type{});
    else slot(s + R - 1, std::false_type{});
  };
  row_ladder<4>(0, S, slots);

  // Imaginary part of row m-1.
  {
    const c16* last[W];
    d2 g = sse::zero<double>();
    vek::static_for<W>([&](auto k) {
      last[k] = col[k] + (m - 1);
      const d2 e = AShifted ? load_parts(last[k]) : sse::load(dp(last[k]));
      const d2 p = sse::mul(e, sse::set_lanes(f.ti[k], f.tr[k]));  // (ar*ti, ai*tr)
      g = decltype(k)::value == 0 ? p : sse::add(g, p);
    });
    set_part(y + (m - 1), 1, (sse::low(g) + high(g)) + im_of(y + (m - 1)));
  }
}

enum class path { aligned, half, slots_a_shifted, slots_a_aligned };

template <path P, int W>
inline void group(i64 m, const c16* alpha, const c16* a, i64 lda, const c16* x, c16* y) {
  cols<W> col;
  vek::static_for<W>([&](auto k) { col.p[k] = a + decltype(k)::value * lda; });
  const factors<W> f = form_factors<W>(alpha, x);
  if constexpr (P == path::aligned) group_aligned<W>(m, f, col, y);
  else if constexpr (P == path::half) group_half<W>(m, f, col, y);
  else group_slots<W, P == path::slots_a_shifted>(m, f, col, y);
}

template <path P>
void columns(i64 m, i64 n, const c16* alpha, const c16* a, i64 lda, const c16* x, c16* y) {
  i64 j = 0;
  for (; n - j >= 4; j += 4) group<P, 4>(m, alpha, a + j * lda, lda, x + j, y);
  if (n - j >= 2) {
    group<P, 2>(m, alpha, a + j * lda, lda, x + j, y);
    j += 2;
  }
  if (n - j >= 1) group<P, 1>(m, alpha, a + j * lda, lda, x + j, y);
}

// Every column starts at a's remainder modulo 16, so one test of a serves the whole block.
void kernel_n(const i64* m_, const i64* n_, const c16* alpha, const c16* a, const i64* lda_, const c16* x, c16* y) {
  const i64 m = *m_, n = *n_, lda = *lda_;
  if (m < 1 || n < 1) return;
  if (on16(y)) {
    if (on16(a)) columns<path::aligned>(m, n, alpha, a, lda, x, y);
    else columns<path::half>(m, n, alpha, a, lda, x, y);
  } else {
    if (on16(a)) columns<path::slots_a_aligned>(m, n, alpha, a, lda, x, y);
    else columns<path::slots_a_shifted>(m, n, alpha, a, lda, x, y);
  }
}

}  // namespace
}  // namespace vek::gemv_z

VEK_API void vek_blas_qj_zgemv_n(const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                                 const vek_complex16* a, const int64_t* lda, const vek_complex16* x,
                                 vek_complex16* y) {
  vek::gemv_z::kernel_n(m, n, alpha, a, lda, x, y);
}
