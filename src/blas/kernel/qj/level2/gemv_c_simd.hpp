// Register-level building blocks of the single-complex gemv: one 16-byte register holds two
// complex values (re0, im0, re1, im1), a "pair" of neighbouring rows of a column or of a vector.
//
// Complex products everywhere are (pr*qr - pi*qi, pr*qi + pi*qr): the four real products rounded,
// then the difference and the sum rounded, nothing fused. Every lane does scalar IEEE operations,
// so a lane gives the bits of the same expression in scalar code.
#pragma once

#include <emmintrin.h>
#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cstdint>
#include <tuple>
#include <utility>

#include "common/vek_types.hpp"

namespace vek::gemv_c {

using v4 = __m128;
using c8 = vek_complex8;

inline std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
inline bool on16(const void* p) { return (addr(p) & 15) == 0; }

inline const float* fp(const c8* p) { return reinterpret_cast<const float*>(p); }
inline float* fp(c8* p) { return reinterpret_cast<float*>(p); }

// ---- loads and stores ----
// One element into the low half (upper half zero) and back; any address with float alignment.
inline v4 ld1(const c8* p) { return _mm_castsi128_ps(_mm_loadu_si64(p)); }
inline void st1(c8* p, v4 v) { _mm_storeu_si64(p, _mm_castps_si128(v)); }
// A pair of elements at a multiple of 16 bytes.
inline v4 ld2a(const c8* p) { return _mm_load_ps(fp(p)); }
inline void st2a(c8* p, v4 v) { _mm_store_ps(fp(p), v); }
// A pair of elements at any address, as one unaligned access.
inline v4 ld2u(const c8* p) { return _mm_loadu_ps(fp(p)); }
inline void st2u(c8* p, v4 v) { _mm_storeu_ps(fp(p), v); }
// A pair at a multiple of 8 bytes, as two 8-byte halves.
inline v4 ld2h(const c8* p) { return _mm_loadh_pi(ld1(p), reinterpret_cast<const __m64*>(p + 1)); }
inline void st2h(c8* p, v4 v) {
  _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
  _mm_storeh_pi(reinterpret_cast<__m64*>(p + 1), v);
}
// Two elements from separate places (a strided pair), and back.
inline v4 ld2s(const c8* lo, const c8* hi) { return _mm_movelh_ps(ld1(lo), ld1(hi)); }
inline void st2s(c8* lo, c8* hi, v4 v) {
  st1(lo, v);
  st1(hi, _mm_movehl_ps(v, v));
}

// A pair of y elements in one of the two forms the kernels use: aligned 16-byte accesses, or two
// 8-byte halves when y is 8 bytes past a multiple of 16.
template <bool Aligned> inline v4 ld2(const c8* p) {
  if constexpr (Aligned) return ld2a(p);
  else return ld2h(p);
}
template <bool Aligned> inline void st2(c8* p, v4 v) {
  if constexpr (Aligned) st2a(p, v);
  else st2h(p, v);
}

// ---- lane arrangements ----
inline v4 dup_re(v4 v) { return _mm_moveldup_ps(v); }  // (r0, r0, r1, r1)
inline v4 dup_im(v4 v) { return _mm_movehdup_ps(v); }  // (i0, i0, i1, i1)
inline v4 swap_parts(v4 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
inline v4 low_twice(v4 v) { return _mm_movelh_ps(v, v); }  // element 0 in both halves
inline v4 high_of(v4 v) { return _mm_movehl_ps(v, v); }    // element 1 moved to the low half
// (upper half of a, lower half of b): the pair that straddles two aligned blocks.
inline v4 join(v4 a, v4 b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 3, 2)); }
// The low element of nw with the high element of keep: an update of the leading half only.
inline v4 merge_low(v4 keep, v4 nw) { return _mm_castpd_ps(_mm_move_sd(_mm_castps_pd(keep), _mm_castps_pd(nw))); }

// p*q for the elements of p with q given twice as (qr, qi, qr, qi) and swapped as
// (qi, qr, qi, qr): the real parts of p duplicated times q, the imaginary parts duplicated times
// the swapped q, then a subtraction in the real lanes and an addition in the imaginary lanes.
inline v4 cmul(v4 p, v4 q, v4 q_sw) {
  return _mm_addsub_ps(_mm_mul_ps(dup_re(p), q), _mm_mul_ps(dup_im(p), q_sw));
}

// A complex scalar held in both arrangements that cmul takes.
struct twice {
  v4 v, sw;
};
inline twice twice_of(v4 low) {  // from an element in the low half
  const v4 v = low_twice(low);
  return twice{v, swap_parts(v)};
}
inline twice twice_of(const c8* p) { return twice_of(ld1(p)); }

// Forces the small lambdas of the kernels inline, so that the register arrays they capture stay in
// registers instead of living in the stack frame.
#define VEK_GEMV_C_INLINE __attribute__((always_inline))

// ---- compile-time loops ----
// Calls f(std::integral_constant<int, i>) for i = 0 .. N-1, so that register arrays indexed by i
// are resolved at compile time and stay in registers.
template <class F, int... I>
inline __attribute__((always_inline)) void static_for_impl(F&& f, std::integer_sequence<int, I...>) {
  (f(std::integral_constant<int, I>{}), ...);
}
template <int N, class F>
inline __attribute__((always_inline)) void static_for(F&& f) {
  static_for_impl(f, std::make_integer_sequence<int, N>{});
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
template <int Rows, bool Shifted> struct column_step;

template <int Rows> struct column_step<Rows, false> {
  const c8* c;
  explicit column_step(const c8* col) : c(col) {}
  template <int R> v4 pair() { return ld2a(c + 2 * R); }
};

template <int Rows> struct column_step<Rows, true> {
  static_assert(Rows == 2 || Rows == 4 || Rows == 8, "row steps are 8, 4 or 2 rows");
  const c8* c;
  v4 carry;  // the block whose upper half starts the next pair
  explicit column_step(const c8* col) : c(col) {
    if constexpr (Rows > 2) carry = _mm_loadh_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(col));
  }
  template <int R> v4 pair() {
    if constexpr (Rows == 2) {
      return ld2h(c);
    } else {
      const v4 next = (R + 1 < Rows / 2) ? ld2a(c + 2 * R + 1) : ld1(c + Rows - 1);
      const v4 p = join(carry, next);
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
inline void prefetch_ahead(const c8* c) {
  _mm_prefetch(reinterpret_cast<const char*>(c) + prefetch_distance, _MM_HINT_T0);
}

}  // namespace vek::gemv_c
