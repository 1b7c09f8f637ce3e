// Register-level building blocks of the single-complex gemv: one 16-byte register holds two
// complex values (re0, im0, re1, im1), a "pair" of neighbouring rows of a column or of a vector.
// The kernels use the vek::sse names; what is here combines them the way this family needs.
//
// Complex products everywhere are (pr*qr - pi*qi, pr*qi + pi*qr) (gemv_complex::mul_dup): the four
// real products rounded, then the difference and the sum rounded, nothing fused. Every lane does
// scalar IEEE operations, so a lane gives the bits of the same expression in scalar code.
#pragma once

#include <cstdint>
#include <tuple>
#include <utility>

#include "blas/kernel/qj/level2/gemv_complex_lanes.hpp"
#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace vek::gemv_c {

using sse::f4;
using c8 = vek_complex8;
using gemv_complex::mul_dup;

inline std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
inline bool on16(const void* p) { return (addr(p) & 15) == 0; }

inline const float* fp(const c8* p) { return reinterpret_cast<const float*>(p); }
inline float* fp(c8* p) { return reinterpret_cast<float*>(p); }

// ---- pairs of elements ----
// One element moves as 8 bytes in the low half (sse::load_pair, sse::store_pair); a pair at a
// multiple of 16 bytes as one aligned access (sse::load, sse::store), at any address as one
// unaligned access (sse::loadu, sse::storeu).

// A pair at a multiple of 8 bytes as two 8-byte halves (movq + movhps, movlps + movhps).
inline f4 load_halves(const c8* p) { return sse::load_halves(fp(p)); }
inline void store_halves(c8* p, f4 v) {
  sse::store_low_pair(p, v);
  sse::store_high_pair(p + 1, v);
}
// Two elements from separate places (a strided pair), and back.
VEK_INLINE f4 load_apart(const c8* lo, const c8* hi) { return sse::movelh(sse::load_pair(lo), sse::load_pair(hi)); }
VEK_INLINE void store_apart(c8* lo, c8* hi, f4 v) {
  sse::store_pair(lo, v);
  sse::store_pair(hi, sse::movehl(v, v));
}

// A pair of y elements in one of the two forms the kernels use: aligned 16-byte accesses, or two
// 8-byte halves when y is 8 bytes past a multiple of 16.
template <bool Aligned>
inline f4 load_y(const c8* p) {
  if constexpr (Aligned)
    return sse::load(fp(p));
  else
    return load_halves(p);
}
template <bool Aligned>
inline void store_y(c8* p, f4 v) {
  if constexpr (Aligned)
    sse::store(fp(p), v);
  else
    store_halves(p, v);
}

// The low element of nw with the high element of keep: an update of the leading half only (movsd).
VEK_INLINE f4 merge_low(f4 keep, f4 nw) { return sse::as_f4(sse::move_low(sse::as_d2(keep), sse::as_d2(nw))); }

// A complex scalar in the two arrangements mul_dup takes, from an element in the low half: given
// twice as (r, i, r, i) and swapped as (i, r, i, r).
VEK_INLINE void arrange(f4 low, f4& v, f4& sw) {
  v = sse::movelh(low, low);
  sw = sse::swap_parts(v);
}

// ---- the row pairs of one column through one row step ----
// A step of Rows rows starts at element c[0] of a column. An aligned column (c at a multiple of 16
// bytes) gives its pairs with aligned loads. A shifted column (c 8 bytes past a multiple of 16,
// the columns at an odd distance from the first of a group when lda is odd) gives them as
// assembled loads in the steps of 8 and 4 rows: c[0] by an 8-byte load into an upper half, the
// inner elements by the aligned blocks (c[1], c[2]), (c[3], c[4]) ..., c[Rows-1] by an 8-byte load,
// each pair joining the upper half of one block with the lower half of the next; nothing outside
// the step's rows is read. In the step of 2 rows a shifted column is read as two 8-byte halves.
// pair(r) must be called for r = 0, 1, .. in order.
template <int Rows, bool Shifted>
struct column_step;

template <int Rows>
struct column_step<Rows, false> {
  const c8* c;
  explicit column_step(const c8* col) : c(col) {}
  template <int R>
  f4 pair() {
    return sse::load(fp(c + 2 * R));
  }
};

template <int Rows>
struct column_step<Rows, true> {
  static_assert(Rows == 2 || Rows == 4 || Rows == 8, "row steps are 8, 4 or 2 rows");
  const c8* c;
  f4 carry;  // the block whose upper half starts the next pair
  explicit column_step(const c8* col) : c(col) {
    if constexpr (Rows > 2) carry = sse::load_high_half(sse::zero<float>(), col);
  }
  template <int R>
  f4 pair() {
    if constexpr (Rows == 2) {
      return load_halves(c);
    } else {
      const f4 next = (R + 1 < Rows / 2) ? sse::load(fp(c + 2 * R + 1)) : sse::load_pair(c + Rows - 1);
      // (upper half of carry, lower half of next): the pair that straddles two aligned blocks.
      const f4 p = sse::shuffle<2, 3, 0, 1>(carry, next);
      carry = next;
      return p;
    }
  }
};

// The steps of the W columns of a group at row i, col[k] pointing at row 0 of column k: with an
// odd lda the columns at an odd distance from the first are the shifted ones.
template <int Rows, bool OddLda, int... K>
inline auto group_steps_impl(const c8* const* col, i64 i, std::integer_sequence<int, K...>) {
  return std::tuple<column_step<Rows, OddLda && (K % 2 == 1)>...>(
      column_step<Rows, OddLda && (K % 2 == 1)>(col[K] + i)...);
}
template <int Rows, bool OddLda, int W>
inline auto group_steps(const c8* const (&col)[W], i64 i) {
  return group_steps_impl<Rows, OddLda>(col, i, std::make_integer_sequence<int, W>{});
}

// The 8-row steps of a group of four columns prefetch each column, once per step, into all cache
// levels. The distance is 1024 bytes (128 rows, 16 steps) ahead: with four column streams a
// shorter distance (128 bytes was measured) leaves the kernels at about three quarters of the
// memory bandwidth once A lies beyond the caches, while 1024 bytes reaches it. A prefetch never
// faults, so it may point past the block.
inline constexpr int prefetch_distance = 1024;
inline void prefetch_ahead(const c8* c) { sse::prefetch_t0_at(addr(c) + prefetch_distance); }

}  // namespace vek::gemv_c
