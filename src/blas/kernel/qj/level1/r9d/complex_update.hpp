// Building blocks of the complex update kernels (axpy, axpby and scal in single and double
// complex): one 16-byte register of complex values, the products of a complex scalar with the
// elements of a register, and the loop shapes the kernels share (halving ladders, blocked loops
// with pair and single tails, runs of contiguous or strided elements).
//
// Notation used throughout: for alpha = (ar, ai) and an element x = (xr, xi) the rounded products
// are P1 = ar*xr, P2 = ai*xi, P3 = ar*xi and P4 = ai*xr. Each register lane computes one part of
// one element with scalar IEEE operations, so a lane yields exactly the bits of the same
// expression evaluated in scalar code; what a kernel fixes is which products are added first.
// A subtraction of a product is done as the addition of the product of the negated scalar part,
// which rounds to the same value.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas/kernel/qj/level1/level1.h"
#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::cupdate {

// ---- one 16-byte register of complex values ----
// Two single-complex elements (re0, im0, re1, im1) in an f4, one double-complex element (re, im)
// in a d2.

template <class R> using vec_t = sse::reg<R>;
// Complex elements per register.
template <class R> inline constexpr int per = sse::lanes<R> / 2;

// One element in the low half (upper half zero for single complex); p needs only the alignment
// of a part.
VEK_INLINE sse::f4 load_one(const float* p) { return sse::load_pair(p); }
VEK_INLINE sse::d2 load_one(const double* p) { return sse::loadu(p); }
VEK_INLINE void store_one(float* p, sse::f4 v) { sse::store_pair(p, v); }
VEK_INLINE void store_one(double* p, sse::d2 v) { sse::storeu(p, v); }
// Two single-complex elements from separate places (the lanes of a strided group), and back.
VEK_INLINE sse::f4 load_two(const float* lo, const float* hi) { return load8x2(lo, hi); }
VEK_INLINE void store_two(float* lo, float* hi, sse::f4 v) {
  sse::store_pair(lo, v);
  sse::store_pair(hi, sse::movehl(v, v));
}
// (re, im) in every element.
VEK_INLINE sse::f4 pair_of(float re, float im) { return sse::set_lanes(re, im, re, im); }
VEK_INLINE sse::d2 pair_of(double re, double im) { return sse::set_lanes(re, im); }
// Each element with its parts exchanged, or with its imaginary part in both places. The integer
// shuffle (and for single complex the SSE3 duplication) leaves its source intact, which saves a
// register copy per element; the real part's duplication is sse::dup_re.
VEK_INLINE sse::f4 swap_copy(sse::f4 v) { return sse::permute_words<1, 0, 3, 2>(v); }
VEK_INLINE sse::d2 swap_copy(sse::d2 v) { return sse::permute_words<2, 3, 0, 1>(v); }
VEK_INLINE sse::f4 dup_im_copy(sse::f4 v) { return sse::dup_im(v); }
VEK_INLINE sse::d2 dup_im_copy(sse::d2 v) { return sse::permute_words<2, 3, 2, 3>(v); }

// A value that the arithmetic uses twice (multiplied as it is and shuffled) is pinned with
// sse::pin: with generic tuning the compiler would repeat its load as the memory operand of the
// shuffle, and a second load of every element costs more than a register copy in these
// load-bound loops.

// ---- a complex scalar spread over a register ----

// The four arrangements of alpha = (ar, ai) that multiply a register of elements x:
//   re_re  * x          = (P1, P3)
//   nim_im * swap(x)    = (-P2, P4)
//   re_im  * dup_re(x)  = (P1, P4)
//   nim_re * dup_im(x)  = (-P2, P3)
template <class R> struct scalar_regs {
  vec_t<R> re_re, nim_im, re_im, nim_re;
  scalar_regs(R re, R im)
      : re_re(pair_of(re, re)), nim_im(pair_of(-im, im)), re_im(pair_of(re, im)), nim_re(pair_of(-im, re)) {}
};

// alpha·x: real part P1 - P2, imaginary part P3 + P4.
template <class R> VEK_INLINE vec_t<R> product(const scalar_regs<R>& a, vec_t<R> x) {
  sse::pin(x);
  return sse::add(sse::mul(a.re_re, x), sse::mul(a.nim_im, swap_copy(x)));
}

// ---- loop shapes ----

template <int K> using step_of = std::integral_constant<int, K>;

// One step each of K, K/2, ..., Min units, each only when that many remain.
template <int K, int Min, class Step> VEK_INLINE void ladder_tail(i64& left, Step& step) {
  constexpr int rungs = [] {
    int r = 0;
    for (int rung = K; rung >= Min && rung > 0; rung /= 2) ++r;
    return r;
  }();
  static_for<rungs>([&](auto r) VEK_INLINE_LAMBDA {
    constexpr int rung = K >> decltype(r)::value;
    if (left >= rung) {
      step(step_of<rung>{});
      left -= rung;
    }
  });
}

// Halving ladder: steps of Top units while at least Top remain, then one step each of Top/2, ...,
// Min units, each only when that many remain. `left` counts the units not yet done; on return it
// is below Min. The step receives its size as a constant, so that each size is unrolled apart.
template <int Top, int Min = 1, class Step> inline void ladder(i64& left, Step&& step) {
  while (left >= Top) {
    step(step_of<Top>{});
    left -= Top;
  }
  ladder_tail<Top / 2, Min>(left, step);
}

// Blocks of Block units while one fits, then single units.
template <int Block, class Step> inline void blocked_singles(i64& left, Step&& step) {
  while (left >= Block) {
    step(step_of<Block>{});
    left -= Block;
  }
  for (; left > 0; --left) step(step_of<1>{});
}

// Blocked loop: blocks of Block units while one fits, then pairs, then (for Min = 1) a last
// single unit. `left` counts the units not yet done; on return it is below Min.
template <int Block, int Min = 1, class Step> inline void blocked(i64& left, Step&& step) {
  while (left >= Block) {
    step(step_of<Block>{});
    left -= Block;
  }
  while (left >= 2) {
    step(step_of<2>{});
    left -= 2;
  }
  if constexpr (Min == 1) {
    if (left > 0) {
      step(step_of<1>{});
      left -= 1;
    }
  }
}

// ---- sources of x on a contiguous path ----
// A source hands out the registers of consecutive elements of x in order.

// x read where it lies: aligned loads when it is on a 16-byte boundary, unaligned otherwise.
template <class R, bool Aligned> struct direct_src {
  const R* p;
  vec_t<R> next() {
    const vec_t<R> v = sse::load<Aligned>(p);
    p += 2 * per<R>;
    return v;
  }
  // One element alone, in the low half.
  vec_t<R> next_one() {
    const vec_t<R> v = load_one(p);
    p += 2;
    return v;
  }
};

// x 8 bytes past a 16-byte boundary, read with aligned loads only: every register joins the
// upper half carried from the previous aligned load with the lower half of the next one, whose
// upper half is carried on. The last register of the vector would need an aligned load that
// reaches past its end, so it is finished from the carried half and its last 8 bytes read alone.
template <class R> struct shifted_src;

template <> struct shifted_src<double> {
  const double* p;  // next aligned unit: (x_im k, x_re k+1)
  sse::d2 carry;    // upper half: x_re k
  explicit shifted_src(const double* x) : p(x + 1), carry(sse::splat(x[0])) {}
  VEK_INLINE sse::d2 next() {
    const sse::d2 u = sse::load(p);
    const sse::d2 v = sse::shuffle<1, 0>(carry, u);
    carry = u;
    p += 2;
    return v;
  }
  // The last element: the carried real part and the imaginary part read alone.
  sse::d2 last() const { return sse::load_high_half(sse::dup_im(carry), p); }
};

template <> struct shifted_src<float> {
  const float* p;  // next aligned unit: elements k+1 and k+2
  sse::f4 carry;   // upper half: element k
  explicit shifted_src(const float* x) : p(x + 2), carry(sse::movelh(load_one(x), load_one(x))) {}
  VEK_INLINE sse::f4 next() {
    const sse::f4 u = sse::load(p);
    const sse::f4 v = sse::shuffle<2, 3, 0, 1>(carry, u);
    carry = u;
    p += 4;
    return v;
  }
  // The last two elements: the carried one and the last element of x read alone.
  sse::f4 last_pair() const { return sse::shuffle<2, 3, 0, 1>(carry, load_one(p)); }
  // The carried element alone, in the low half.
  sse::f4 last_alone() const { return sse::movehl(carry, carry); }
};

// A double-complex x 8 bytes past a 16-byte boundary read as straddling pairs, with aligned loads
// only. Pair k is the unit at its place, (x_im k, x_re k+1), and the crossed unit
// (x_re k, x_im k+1) taken from its two neighbours: x_re k is carried from the previous unit
// (for k = 0 from the first real part), x_im k+1 comes from the next unit, which for the last
// pair is the imaginary part of the last element, read alone. The values stay in registers once
// loaded, so x may be scaled in place: each unit is loaded before the pair before it is stored.
struct straddled_x {
  const double* u;  // unit k
  sse::d2 prev;     // upper half: x_re k
  sse::d2 cur;      // unit k
  straddled_x(const double* x, i64 n)
      : u(x + 1), prev(sse::splat(x[0])), cur(n > 1 ? sse::load(x + 1) : sse::load_low(x + 1)) {}
  // Pair k; `last` tells that it is the last pair of the vector.
  VEK_INLINE void next(bool last, sse::d2& same, sse::d2& crossed) {
    const sse::d2 after = last ? sse::load_low(u + 2) : sse::load(u + 2);
    same = cur;
    crossed = sse::shuffle<1, 0>(prev, after);
    prev = cur;
    cur = after;
    u += 2;
  }
  // The parts of the last element, as loaded.
  double last_re() const { return sse::low(sse::dup_im(prev)); }
  double last_im() const { return sse::low(cur); }
};

// ---- runs of K elements ----
// x comes from a source; AY tells that y lies on a 16-byte boundary. A run shorter than a
// register moves one element alone. Each register is loaded, computed and stored before the next
// one: the elements are independent, and a register freed at once keeps long runs out of memory.

// y := f(x, y) on K consecutive elements.
template <class R, int K, bool AY, class Src, class F> inline void update_run(Src& x, R* y, F&& f) {
  if constexpr (K < per<R>) {
    const vec_t<R> xv = x.next_one();
    store_one(y, f(xv, load_one(y)));
  } else {
    constexpr int width = 2 * per<R>;
#pragma GCC unroll 16
    for (int j = 0; j < K / per<R>; ++j) {
      const vec_t<R> xv = x.next();
      sse::store<AY>(y + width * j, f(xv, sse::load<AY>(y + width * j)));
    }
  }
}

// y := f(x) on K consecutive elements; y is written only (it may be x itself).
template <class R, int K, bool AY, class Src, class F> inline void store_run(Src& x, R* y, F&& f) {
  if constexpr (K < per<R>) {
    store_one(y, f(x.next_one()));
  } else {
    constexpr int width = 2 * per<R>;
#pragma GCC unroll 16
    for (int j = 0; j < K / per<R>; ++j) sse::store<AY>(y + width * j, f(x.next()));
  }
}

// y := alpha·x on a double-complex y 8 bytes past a 16-byte boundary: the real part of element 0
// alone, then straddling pairs of y stored aligned, each (P3 + P4 of element k, P1 - P2 of
// element k+1), then the imaginary part of the last element alone. An x 8 bytes past as well
// (possibly y itself: every value is loaded before its place is stored) is read as straddled
// pairs; an x on a 16-byte boundary is read in whole aligned elements. Loop runs the pairs:
// loop(pairs, step) with the step sizes of the kernel's shape.
template <bool XPast8, class Loop>
void product_straddled(i64 n, double ar, double ai, const double* x, double* y, Loop&& loop) {
  double* yk = y + 1;  // pair k of y
  i64 pairs = n - 1;
  if constexpr (XPast8) {
    straddled_x xs(x, n);
    y[0] = ar * x[0] - ai * x[1];
    const sse::d2 re_re = sse::splat(ar), im_nim = sse::set_lanes(ai, -ai);
    i64 done = 0;
    loop(pairs, [&]<int K>(step_of<K>) {
      const bool final_step = done + K == n - 1;
#pragma GCC unroll 16
      for (int j = 0; j < K; ++j) {
        sse::d2 same, crossed;
        xs.next(final_step && j == K - 1, same, crossed);
        sse::store(yk, sse::add(sse::mul(re_re, same), sse::mul(im_nim, crossed)));
        yk += 2;
      }
      done += K;
    });
    *yk = ar * xs.last_im() + ai * xs.last_re();
  } else {
    y[0] = ar * x[0] - ai * x[1];
    const sse::d2 im_re = sse::set_lanes(ai, ar), re_nim = sse::set_lanes(ar, -ai);
    const double* xk = x;
    sse::d2 cur = sse::load(xk);
    loop(pairs, [&]<int K>(step_of<K>) {
#pragma GCC unroll 16
      for (int j = 0; j < K; ++j) {
        const sse::d2 next = sse::load(xk + 2);
        const sse::d2 v = sse::mul(im_re, cur), w = sse::mul(re_nim, next);  // (P4, P3) of k, (P1, -P2) of k+1
        sse::store(yk, sse::add(sse::unpacklo(v, w), sse::unpackhi(v, w)));
        cur = next;
        xk += 2;
        yk += 2;
      }
    });
    *yk = ar * xk[1] + ai * xk[0];
  }
}

// Element j of a strided run lies at p + j*s (s counted in reals); single-complex runs pair two
// elements in one register.
template <class R> inline vec_t<R> gather(const R* p, i64 s) {
  if constexpr (per<R> == 2) return load_two(p, p + s);
  else return load_one(p);
}
template <class R> inline void scatter(R* p, i64 s, vec_t<R> v) {
  if constexpr (per<R> == 2) store_two(p, p + s, v);
  else store_one(p, v);
}

// y := f(x, y) on K elements of strided vectors.
template <class R, int K, class F> inline void update_strided(const R* x, i64 sx, R* y, i64 sy, F&& f) {
  if constexpr (K < per<R>) {
    store_one(y, f(load_one(x), load_one(y)));
  } else {
#pragma GCC unroll 8
    for (int j = 0; j < K / per<R>; ++j) {
      const R* xj = x + per<R> * sx * j;
      R* yj = y + per<R> * sy * j;
      scatter(yj, sy, f(gather(xj, sx), gather(yj, sy)));
    }
  }
}

// y := f(x) on K elements of strided vectors (y may be x itself).
template <class R, int K, class F> inline void store_strided(const R* x, i64 sx, R* y, i64 sy, F&& f) {
  if constexpr (K < per<R>) {
    store_one(y, f(load_one(x)));
  } else {
#pragma GCC unroll 8
    for (int j = 0; j < K / per<R>; ++j) scatter(y + per<R> * sy * j, sy, f(gather(x + per<R> * sx * j, sx)));
  }
}

// ---- addresses ----

inline std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
// The vector's elements lie on 8-byte boundaries.
inline bool on_8(const void* p) { return (address(p) & 7) == 0; }
// The vector starts 8 bytes past a 16-byte boundary.
inline bool past_8(const void* p) { return (address(p) & 8) != 0; }

}  // namespace vek::cupdate
