// The tiled twiddle-and-scatter of the four-step method's first pass: each element (i, k) of a
// block of `rows` transformed rows (row i at src + i * ld_src) times its twiddle factor, written
// transposed to dst[k * ld_dst + i]. Twiddling and transposition are one sweep: every element is
// read once from the block and written once to its place; nothing else of dst is touched.
//
// Rounding, fixed: with a = first + i the grid row and T the table (T(i) = exp(-j pi i^2 / (2N)),
// mirrored guard entries in front), forward y = (x conj(T(a - k))) T(a + k), backward
// y = (x conj(T(a + k))) T(a - k): two complex products one after the other, each
// (pr qr - pi qi, pr qi + pi qr) with every real product rounded first (creg::mul); the twiddle
// itself is never formed, and every element is multiplied (row 0 and column 0 included).
//
// Tiles: columns four at a time (then the len1 mod 4 last ones as one narrower tile), inside each
// the row groups in increasing order. Double: one complex value per register, rows in pairs (each
// destination row receives two adjacent results, stored as 8-byte halves), then an odd last row.
// Single: two complex values per register, rows in quads (four adjacent results per destination
// row, two unaligned 16-byte stores), then the rows mod 4 left over one element at a time (8-byte
// stores). The forms of a fixed row count (double 2, 4, 8; single 2, 4, 8, 16) run a fixed number
// of groups and have no odd or leftover step; the single 2-row form is one pair per column.
// Twiddle entries: a group whose first grid row a0 and first column K0 give a0 - K0 >= 0 (double)
// or >= -4 (single) reads T at the signed a - k (guard entries down to -3 or -7); otherwise at
// k - a. Both read equal values; the choice decides which entries are touched. T(a + k) is read
// at a + k. Arguments run from -3 (double) or -7 (single) up to a + k.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/complex_reg.hpp"
#include "common/inline.hpp"
#include "common/sse.hpp"

namespace vek::dft::twist {

using sse::d2;
using sse::f4;

enum class way { forward, backward };

// The complex product p q of every pair in a register is creg::mul: (re p duplicated) q and
// (im p duplicated) (q with its parts swapped), joined by one alternating subtract-add, so that each
// part is (pr qr - pi qi, pr qi + pi qr) with every real product rounded before the difference or sum.
using creg::mul;

template <way W, class V>
VEK_INLINE V twisted(V x, V t_diff, V t_sum) {
  if constexpr (W == way::forward) return mul(mul(x, sse::conj(t_diff)), t_sum);
  else return mul(mul(x, sse::conj(t_sum)), t_diff);
}

// Double: Rows rows from buffer row i0 (grid row a0), the columns K0 .. K0 + nc - 1 (NC > 0: nc
// is NC).
template <way W, int Rows, int NC>
VEK_INLINE void d_tile(const double* src, int64_t ld_src, double* dst, int64_t ld_dst, const double* T, int64_t i0,
                       int64_t a0, int64_t K0, int64_t nc) {
  // Entry of T(|a - k|) for (row r, column c): base + step * (c - r).
  const bool signed_arg = a0 - K0 >= 0;
  const double* base = T + 2 * (signed_arg ? a0 - K0 : K0 - a0);
  const int64_t step = signed_arg ? -2 : 2;
  auto one = [&](int64_t c, int r) VEK_INLINE_LAMBDA {
    const int64_t k = K0 + c, i = i0 + r;
    const d2 x = sse::loadu(src + 2 * (i * ld_src + k));
    const d2 td = sse::loadu(base + step * (c - r));
    const d2 ts = sse::loadu(T + 2 * (a0 + r + k));
    sse::store_halves(dst + 2 * (k * ld_dst + i), twisted<W>(x, td, ts));
  };
  if constexpr (NC > 0) {
    static_for<NC>([&](auto c) VEK_INLINE_LAMBDA { static_for<Rows>([&](auto r) VEK_INLINE_LAMBDA { one(c, r); }); });
  } else {
    for (int64_t c = 0; c < nc; ++c) static_for<Rows>([&](auto r) VEK_INLINE_LAMBDA { one(c, r); });
  }
}

// Single, row pairs: Pairs pairs from buffer row i0 (grid row a0), the columns K0 .. K0 + nc - 1;
// each pair of one column is one register and one 16-byte store.
template <way W, int Pairs, int NC>
VEK_INLINE void s_tile(const float* src, int64_t ld_src, float* dst, int64_t ld_dst, const float* T, int64_t i0,
                       int64_t a0, int64_t K0, int64_t nc) {
  const bool signed_arg = a0 - K0 >= -4;
  auto one = [&](int64_t c, int p) VEK_INLINE_LAMBDA {
    const int64_t k = K0 + c, i = i0 + 2 * p, a = a0 + 2 * p;
    const f4 x = sse::load_high_half(sse::load_pair(src + 2 * (i * ld_src + k)), src + 2 * ((i + 1) * ld_src + k));
    // (T(|a - k|), T(|a + 1 - k|)): adjacent entries, upward for the signed argument, downward
    // otherwise.
    const f4 td = signed_arg ? sse::loadu(T + 2 * (a - k)) : sse::swap_halves(sse::loadu(T + 2 * (k - a - 1)));
    const f4 ts = sse::loadu(T + 2 * (a + k));
    sse::storeu(dst + 2 * (k * ld_dst + i), twisted<W>(x, td, ts));
  };
  if constexpr (NC > 0) {
    static_for<NC>([&](auto c) VEK_INLINE_LAMBDA { static_for<Pairs>([&](auto p) VEK_INLINE_LAMBDA { one(c, p); }); });
  } else {
    for (int64_t c = 0; c < nc; ++c) static_for<Pairs>([&](auto p) VEK_INLINE_LAMBDA { one(c, p); });
  }
}

// Single, the left-over rows (fewer than four) one element at a time, column by column.
template <way W>
VEK_INLINE void s_left(const float* src, int64_t ld_src, float* dst, int64_t ld_dst, const float* T, int64_t i0,
                       int64_t a0, int64_t K0, int64_t nc, int64_t left) {
  const bool signed_arg = a0 - K0 >= -4;
  for (int64_t c = 0; c < nc; ++c)
    for (int64_t r = 0; r < left; ++r) {
      const int64_t k = K0 + c, i = i0 + r, a = a0 + r;
      const f4 x = sse::load_pair(src + 2 * (i * ld_src + k));
      const f4 td = sse::load_pair(T + 2 * (signed_arg ? a - k : k - a));
      const f4 ts = sse::load_pair(T + 2 * (a + k));
      sse::store_pair(dst + 2 * (k * ld_dst + i), twisted<W>(x, td, ts));
    }
}

// Fixed: the row count of a specialised form, 0 for the general form (rows read at run time).
template <way W, int Fixed, class R>
void scatter(int64_t rows, int64_t len1, const R* src, int64_t ld_src, R* dst, int64_t ld_dst, const R* T,
             int64_t first) {
  const int64_t n = Fixed ? Fixed : rows;
  if (n <= 0 || len1 <= 0) return;
  // The row groups of one column tile, in increasing order.
  auto columns = [&](int64_t K0, auto nc_t, int64_t nc) VEK_INLINE_LAMBDA {
    constexpr int NC = decltype(nc_t)::value;
    if constexpr (sizeof(R) == 8) {
      if constexpr (Fixed > 0) {
        static_for<Fixed / 2>([&](auto p) VEK_INLINE_LAMBDA {
          d_tile<W, 2, NC>(src, ld_src, dst, ld_dst, T, 2 * p, first + 2 * p, K0, nc);
        });
      } else {
        for (int64_t p = 0; p < n / 2; ++p) d_tile<W, 2, NC>(src, ld_src, dst, ld_dst, T, 2 * p, first + 2 * p, K0, nc);
        if (n & 1) d_tile<W, 1, NC>(src, ld_src, dst, ld_dst, T, n - 1, first + n - 1, K0, nc);
      }
    } else if constexpr (Fixed == 2) {
      s_tile<W, 1, NC>(src, ld_src, dst, ld_dst, T, 0, first, K0, nc);
    } else if constexpr (Fixed > 0) {
      static_for<Fixed / 4>([&](auto q) VEK_INLINE_LAMBDA {
        s_tile<W, 2, NC>(src, ld_src, dst, ld_dst, T, 4 * q, first + 4 * q, K0, nc);
      });
    } else {
      for (int64_t q = 0; q < n / 4; ++q) s_tile<W, 2, NC>(src, ld_src, dst, ld_dst, T, 4 * q, first + 4 * q, K0, nc);
      const int64_t i0 = n / 4 * 4;
      if (i0 < n) s_left<W>(src, ld_src, dst, ld_dst, T, i0, first + i0, K0, nc, n - i0);
    }
  };
  int64_t K0 = 0;
  for (; K0 + 4 <= len1; K0 += 4) columns(K0, std::integral_constant<int, 4>{}, 4);
  if (K0 < len1) columns(K0, std::integral_constant<int, 0>{}, len1 - K0);
}

// The form for `rows` rows of a block of the pass (full blocks of 8 double or 16 single rows)
// and the direction (sign 1 forward, anything else backward): table points at the first guard
// entry (G = 4 double, 8 single), twice_first the grid row of buffer row 0, doubled.
template <int Fixed, class R>
void scatter_form(int64_t rows, int64_t len1, const R* src, int64_t ld_src, R* dst, int64_t ld_dst, const R* table,
                  int64_t twice_first, int64_t sign) {
  const R* T = table + 2 * (sizeof(R) == 8 ? 4 : 8);
  auto run = [&](auto w) VEK_INLINE_LAMBDA {
    constexpr way W = decltype(w)::value;
    scatter<W, Fixed>(rows, len1, src, ld_src, dst, ld_dst, T, twice_first / 2);
  };
  if (sign == 1) run(std::integral_constant<way, way::forward>{});
  else run(std::integral_constant<way, way::backward>{});
}

// The form pass 1-2 takes for a block of `rows` rows: the full block's, the 4- and 2-row forms (and
// in single the 8-row form) for a last block of that many rows, the general form otherwise.
template <class R>
void scatter_twist_rows(int64_t rows, int64_t len1, const R* src, int64_t ld_src, R* dst, int64_t ld_dst,
                        const R* table, int64_t twice_first, int64_t sign) {
  if constexpr (sizeof(R) == 8) {
    if (rows == 8) return scatter_form<8>(rows, len1, src, ld_src, dst, ld_dst, table, twice_first, sign);
  } else {
    if (rows == 16) return scatter_form<16>(rows, len1, src, ld_src, dst, ld_dst, table, twice_first, sign);
    if (rows == 8) return scatter_form<8>(rows, len1, src, ld_src, dst, ld_dst, table, twice_first, sign);
  }
  if (rows == 4) return scatter_form<4>(rows, len1, src, ld_src, dst, ld_dst, table, twice_first, sign);
  if (rows == 2) return scatter_form<2>(rows, len1, src, ld_src, dst, ld_dst, table, twice_first, sign);
  scatter_form<0>(rows, len1, src, ld_src, dst, ld_dst, table, twice_first, sign);
}

}  // namespace vek::dft::twist
