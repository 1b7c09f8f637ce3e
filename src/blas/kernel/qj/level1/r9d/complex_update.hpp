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

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>
#include <type_traits>

#include "blas/kernel/qj/level1/level1.h"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::cupdate {

// ---- one 16-byte register of complex values ----

template <class R> struct reg;

// Two single-complex elements: (re0, im0, re1, im1).
template <> struct reg<float> {
  using V = __m128;
  static constexpr int per = 2;  // elements per register

  template <bool Aligned> static V load(const float* p) {
    if constexpr (Aligned) return _mm_load_ps(p);
    else return _mm_loadu_ps(p);
  }
  template <bool Aligned> static void store(float* p, V v) {
    if constexpr (Aligned) _mm_store_ps(p, v);
    else _mm_storeu_ps(p, v);
  }
  // One element in the low half (upper half zero); p needs only the alignment of a float.
  static V load1(const float* p) { return load8(p); }
  static void store1(float* p, V v) { store8(p, v); }
  // Two elements from separate places (the lanes of a strided group), and back.
  static V load2(const float* lo, const float* hi) { return load8x2(lo, hi); }
  static void store2(float* lo, float* hi, V v) {
    store8(lo, v);
    store8(hi, _mm_movehl_ps(v, v));
  }

  static V add(V a, V b) { return _mm_add_ps(a, b); }
  static V mul(V a, V b) { return _mm_mul_ps(a, b); }
  // (re, im) in every element.
  static V pair(float re, float im) { return _mm_setr_ps(re, im, re, im); }
  // Each element with its parts exchanged, or with one part in both places. The integer shuffle
  // and the SSE3 duplications leave their source intact, which saves a register copy per element.
  static V swap(V v) { return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(2, 3, 0, 1))); }
  static V dup_re(V v) { return _mm_moveldup_ps(v); }
  static V dup_im(V v) { return _mm_movehdup_ps(v); }
};

// One double-complex element: (re, im).
template <> struct reg<double> {
  using V = __m128d;
  static constexpr int per = 1;

  template <bool Aligned> static V load(const double* p) {
    if constexpr (Aligned) return _mm_load_pd(p);
    else return _mm_loadu_pd(p);
  }
  template <bool Aligned> static void store(double* p, V v) {
    if constexpr (Aligned) _mm_store_pd(p, v);
    else _mm_storeu_pd(p, v);
  }
  static V load1(const double* p) { return _mm_loadu_pd(p); }
  static void store1(double* p, V v) { _mm_storeu_pd(p, v); }

  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V pair(double re, double im) { return _mm_setr_pd(re, im); }
  static V swap(V v) { return _mm_castsi128_pd(_mm_shuffle_epi32(_mm_castpd_si128(v), _MM_SHUFFLE(1, 0, 3, 2))); }
  static V dup_re(V v) { return _mm_movedup_pd(v); }
  static V dup_im(V v) { return _mm_castsi128_pd(_mm_shuffle_epi32(_mm_castpd_si128(v), _MM_SHUFFLE(3, 2, 3, 2))); }
};

template <class R> using vec_t = typename reg<R>::V;

// Pins a value that the arithmetic uses twice (multiplied as it is and shuffled) in a register:
// with generic tuning the compiler would repeat its load as the memory operand of the shuffle,
// and a second load of every element costs more than a register copy in these load-bound loops.
template <class V> inline V loaded(V v) {
  asm("" : "+x"(v));
  return v;
}

// ---- a complex scalar spread over a register ----

// The four arrangements of alpha = (ar, ai) that multiply a register of elements x:
//   re_re  * x          = (P1, P3)
//   nim_im * swap(x)    = (-P2, P4)
//   re_im  * dup_re(x)  = (P1, P4)
//   nim_re * dup_im(x)  = (-P2, P3)
template <class R> struct scalar_regs {
  using G = reg<R>;
  vec_t<R> re_re, nim_im, re_im, nim_re;
  scalar_regs(R re, R im)
      : re_re(G::pair(re, re)), nim_im(G::pair(-im, im)), re_im(G::pair(re, im)), nim_re(G::pair(-im, re)) {}
};

// alpha·x: real part P1 - P2, imaginary part P3 + P4.
template <class R> inline vec_t<R> product(const scalar_regs<R>& a, vec_t<R> x) {
  using G = reg<R>;
  x = loaded(x);
  return G::add(G::mul(a.re_re, x), G::mul(a.nim_im, G::swap(x)));
}

// ---- loop shapes ----

template <int K> using step_of = std::integral_constant<int, K>;

template <int K, int Min, class Step> inline void ladder_tail(i64& left, Step& step) {
  if constexpr (K >= Min) {
    if (left >= K) {
      step(step_of<K>{});
      left -= K;
    }
    ladder_tail<K / 2, Min>(left, step);
  }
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
    const vec_t<R> v = reg<R>::template load<Aligned>(p);
    p += 2 * reg<R>::per;
    return v;
  }
  // One element alone, in the low half.
  vec_t<R> next_one() {
    const vec_t<R> v = reg<R>::load1(p);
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
  __m128d carry;    // upper half: x_re k
  explicit shifted_src(const double* x) : p(x + 1), carry(_mm_set1_pd(x[0])) {}
  __m128d next() {
    const __m128d u = _mm_load_pd(p);
    const __m128d v = _mm_shuffle_pd(carry, u, 1);
    carry = u;
    p += 2;
    return v;
  }
  // The last element: the carried real part and the imaginary part read alone.
  __m128d last() const { return _mm_loadh_pd(_mm_unpackhi_pd(carry, carry), p); }
};

template <> struct shifted_src<float> {
  const float* p;  // next aligned unit: elements k+1 and k+2
  __m128 carry;    // upper half: element k
  explicit shifted_src(const float* x) : p(x + 2), carry(_mm_movelh_ps(reg<float>::load1(x), reg<float>::load1(x))) {}
  __m128 next() {
    const __m128 u = _mm_load_ps(p);
    const __m128 v = _mm_shuffle_ps(carry, u, _MM_SHUFFLE(1, 0, 3, 2));
    carry = u;
    p += 4;
    return v;
  }
  // The last two elements: the carried one and the last element of x read alone.
  __m128 last_pair() const { return _mm_shuffle_ps(carry, reg<float>::load1(p), _MM_SHUFFLE(1, 0, 3, 2)); }
  // The carried element alone, in the low half.
  __m128 last_alone() const { return _mm_movehl_ps(carry, carry); }
};

// A double-complex x 8 bytes past a 16-byte boundary read as straddling pairs, with aligned loads
// only. Pair k is the unit at its place, (x_im k, x_re k+1), and the crossed unit
// (x_re k, x_im k+1) taken from its two neighbours: x_re k is carried from the previous unit
// (for k = 0 from the first real part), x_im k+1 comes from the next unit, which for the last
// pair is the imaginary part of the last element, read alone. The values stay in registers once
// loaded, so x may be scaled in place: each unit is loaded before the pair before it is stored.
struct straddled_x {
  const double* u;  // unit k
  __m128d prev;     // upper half: x_re k
  __m128d cur;      // unit k
  straddled_x(const double* x, i64 n)
      : u(x + 1), prev(_mm_set1_pd(x[0])), cur(n > 1 ? _mm_load_pd(x + 1) : _mm_load_sd(x + 1)) {}
  // Pair k; `last` tells that it is the last pair of the vector.
  void next(bool last, __m128d& same, __m128d& crossed) {
    const __m128d after = last ? _mm_load_sd(u + 2) : _mm_load_pd(u + 2);
    same = cur;
    crossed = _mm_shuffle_pd(prev, after, 1);
    prev = cur;
    cur = after;
    u += 2;
  }
  // The parts of the last element, as loaded.
  double last_re() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(prev, prev)); }
  double last_im() const { return _mm_cvtsd_f64(cur); }
};

// ---- runs of K elements ----
// x comes from a source; AY tells that y lies on a 16-byte boundary. A run shorter than a
// register moves one element alone. Each register is loaded, computed and stored before the next
// one: the elements are independent, and a register freed at once keeps long runs out of memory.

// y := f(x, y) on K consecutive elements.
template <class R, int K, bool AY, class Src, class F> inline void update_run(Src& x, R* y, F&& f) {
  using G = reg<R>;
  if constexpr (K < G::per) {
    const vec_t<R> xv = x.next_one();
    G::store1(y, f(xv, G::load1(y)));
  } else {
    constexpr int width = 2 * G::per;
#pragma GCC unroll 16
    for (int j = 0; j < K / G::per; ++j) {
      const vec_t<R> xv = x.next();
      G::template store<AY>(y + width * j, f(xv, G::template load<AY>(y + width * j)));
    }
  }
}

// y := f(x) on K consecutive elements; y is written only (it may be x itself).
template <class R, int K, bool AY, class Src, class F> inline void store_run(Src& x, R* y, F&& f) {
  using G = reg<R>;
  if constexpr (K < G::per) {
    G::store1(y, f(x.next_one()));
  } else {
    constexpr int width = 2 * G::per;
#pragma GCC unroll 16
    for (int j = 0; j < K / G::per; ++j) G::template store<AY>(y + width * j, f(x.next()));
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
    const __m128d re_re = _mm_set1_pd(ar), im_nim = _mm_setr_pd(ai, -ai);
    i64 done = 0;
    loop(pairs, [&]<int K>(step_of<K>) {
      const bool final_step = done + K == n - 1;
#pragma GCC unroll 16
      for (int j = 0; j < K; ++j) {
        __m128d same, crossed;
        xs.next(final_step && j == K - 1, same, crossed);
        _mm_store_pd(yk, _mm_add_pd(_mm_mul_pd(re_re, same), _mm_mul_pd(im_nim, crossed)));
        yk += 2;
      }
      done += K;
    });
    *yk = ar * xs.last_im() + ai * xs.last_re();
  } else {
    y[0] = ar * x[0] - ai * x[1];
    const __m128d im_re = _mm_setr_pd(ai, ar), re_nim = _mm_setr_pd(ar, -ai);
    const double* xk = x;
    __m128d cur = _mm_load_pd(xk);
    loop(pairs, [&]<int K>(step_of<K>) {
#pragma GCC unroll 16
      for (int j = 0; j < K; ++j) {
        const __m128d next = _mm_load_pd(xk + 2);
        const __m128d v = _mm_mul_pd(im_re, cur), w = _mm_mul_pd(re_nim, next);  // (P4, P3) of k, (P1, -P2) of k+1
        _mm_store_pd(yk, _mm_add_pd(_mm_unpacklo_pd(v, w), _mm_unpackhi_pd(v, w)));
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
  if constexpr (reg<R>::per == 2) return reg<R>::load2(p, p + s);
  else return reg<R>::load1(p);
}
template <class R> inline void scatter(R* p, i64 s, vec_t<R> v) {
  if constexpr (reg<R>::per == 2) reg<R>::store2(p, p + s, v);
  else reg<R>::store1(p, v);
}

// y := f(x, y) on K elements of strided vectors.
template <class R, int K, class F> inline void update_strided(const R* x, i64 sx, R* y, i64 sy, F&& f) {
  using G = reg<R>;
  if constexpr (K < G::per) {
    G::store1(y, f(G::load1(x), G::load1(y)));
  } else {
#pragma GCC unroll 8
    for (int j = 0; j < K / G::per; ++j) {
      const R* xj = x + G::per * sx * j;
      R* yj = y + G::per * sy * j;
      scatter(yj, sy, f(gather(xj, sx), gather(yj, sy)));
    }
  }
}

// y := f(x) on K elements of strided vectors (y may be x itself).
template <class R, int K, class F> inline void store_strided(const R* x, i64 sx, R* y, i64 sy, F&& f) {
  using G = reg<R>;
  if constexpr (K < G::per) {
    G::store1(y, f(G::load1(x)));
  } else {
#pragma GCC unroll 8
    for (int j = 0; j < K / G::per; ++j) scatter(y + G::per * sy * j, sy, f(gather(x + G::per * sx * j, sx)));
  }
}

// ---- addresses ----

inline std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
// The vector's elements lie on 8-byte boundaries.
inline bool on_8(const void* p) { return (address(p) & 7) == 0; }
// The vector starts 8 bytes past a 16-byte boundary.
inline bool past_8(const void* p) { return (address(p) & 8) != 0; }

}  // namespace vek::cupdate
