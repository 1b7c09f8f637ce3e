// The correlation building blocks: runs of consecutive outputs of a linear cross-correlation inside
// one region of its lag axis, for five element kinds (32f, 64f, 32fc, 64fc, and 16-bit integers
// with single-float outputs).
//
//   forward filter   dst[j]     = sum over i < n        of a[i+j] * conj(b[i])
//   backward filter  dst[j]     = sum over i < n        of conj(a[i-j]) * b[i]
//   last triangle    dst[j]     = sum over i < n - j    of a[i+j] * conj(b[i])    (count <= n)
//   first triangle   last[-j]   = sum over i < n - j    of conj(a[i+j]) * b[i]    (count <= n)
//
// for j = 0 .. count-1 (conj only for the complex kinds). All four are one engine: the sliding
// sequence walks forward from a; the backward filter is the forward walk from a - (count-1) with
// its outputs stored from the highest address down, and the first triangle is the last triangle
// with the outputs stored downward from last. Every output is written, whatever it held before.
//
// Sums: a block of outputs keeps one accumulator register per output register over all the taps
// that reach the whole block (the float kinds take the taps class by class of equal residue modulo
// the outputs per register, increasing within a class; the 16-bit kind in increasing pairs, then
// its odd last tap). The outputs of a triangle's slanted edge and those past the last whole
// register are single dot products (a vector accumulator over the taps, its lanes added at the
// end); an edge output adds its remaining taps to the block's sum. The order of the floating-point
// additions is not promised beyond that.
//
// 16-bit kind: the products are formed two taps at a time, a[.]*b[2k] + a[.]*b[2k+1] exactly in
// 32-bit integers (pmaddwd) and converted to a single float once (to nearest); the taps are used as
// they stand. The one pair sum that leaves the 32-bit range, 2^31 from four -32768, wraps to
// 0x80000000, the only pattern below the smallest true pair sum (-2^31 + 2^16), and is read back
// as +2^31. An output with an odd number of taps multiplies its last (even-indexed) tap alone.
//
// Memory: outputs by unaligned 16-byte stores; the sliding sequence read only inside
// a[0 .. n+count-2] (filters, relative to the start of the walk) or a[0 .. n-1] (triangles), the
// taps inside b[0 .. n-1]. No allocation, no call, no state.
#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "primitives/ps_corr.hpp"

namespace vek::ps::corr {
namespace {

namespace sse = vek::sse;
using sse::d2;
using sse::f4;
using sse::i4;

// Which factor of a complex product is conjugated.
enum class conj_of { taps, sliding };
// Every output over all n taps, or output j over the first n - j.
enum class region { full, triangle };
// Output j at base + j, or at base - j.
enum class walk { up, down };

// A register's lanes added as (0 + 2) + (1 + 3), or 0 + 1.
VEK_INLINE float sum_lanes(f4 v) {
  const f4 h = sse::add(v, sse::movehl(v, v));
  return sse::low(sse::add_low(h, sse::shuffle<1, 1, 1, 1>(h, h)));
}
VEK_INLINE double sum_lanes(d2 v) { return sse::low(sse::add_low(v, sse::swap_halves(v))); }

// ---- the element kinds ----
// Each kind names its elements, its output register V, the outputs one accumulator unit covers
// (span), the units of a block (units, as many as the registers hold), the taps one step applies
// (step), and:
//   tap_at<C>(b)            the prepared tap(s) b[0 .. step-1]
//   apply<U>(s, x, t)       s[u] += the step's products for the span outputs whose sliding
//                           elements start at x + u * span
//   finish<C>(s, o)         the unit's outputs as regs_out registers in address order
//   reverse(v)              a register's outputs in reversed address order
//   dot<C>(a, b, from, to)  one output over the taps from .. to-1 (from a multiple of step)

// Real kinds: a tap broadcast, one product and one sum per output register.
template <class R>
struct real_kind {
  using in = R;
  using out = R;
  using real = R;
  using V = sse::reg<R>;
  static constexpr int lanes = sse::lanes<R>;
  static constexpr int span = lanes, units = 7, step = 1, regs_out = 1;
  static constexpr bool windowed = true;
  struct acc {
    V v;
  };
  struct tap {
    V t;
  };
  VEK_INLINE static V load(const in* p) { return sse::loadu(p); }
  VEK_INLINE static void madd(acc& s, V x, const tap& t) { s.v = sse::add(s.v, sse::mul(x, t.t)); }
  VEK_INLINE static void zero(acc& s) { s.v = sse::zero<R>(); }
  template <conj_of C>
  VEK_INLINE static tap tap_at(const in* b) {
    return {sse::load_dup(b)};
  }
  template <conj_of C>
  VEK_INLINE static void finish(const acc& s, V* o) {
    o[0] = s.v;
  }
  VEK_INLINE static V reverse(V v) { return sse::reverse_lanes(v); }
  template <conj_of C>
  static out dot(const in* a, const in* b, i64 from, i64 to) {
    i64 i = from;
    R sum = 0;
    if (to - from >= lanes) {
      V v = sse::zero<R>();
      for (; i + lanes <= to; i += lanes) v = sse::add(v, sse::mul(sse::loadu(a + i), sse::loadu(b + i)));
      sum = sum_lanes(v);
    }
    for (; i < to; ++i) sum += a[i] * b[i];
    return sum;
  }
};

// Complex kinds. A register of sliding elements x = (ar, ai, ...) is multiplied by the tap as
// (br, bi) and as (-bi, br) (conjugated taps) or (bi, -br) (conjugated sliding elements); the
// neighbouring lanes of the two products then sum to the real and the imaginary part.
template <class T>
struct complex_kind {
  using in = T;
  using out = T;
  using real = part_t<T>;
  using V = sse::reg<real>;
  static constexpr int span = sse::lanes<real> / 2, units = 4, step = 1, regs_out = 1;
  static constexpr bool windowed = true;
  struct acc {
    V re, im;
  };
  struct tap {
    V re, im;
  };
  VEK_INLINE static V load(const in* p) { return sse::loadu(reinterpret_cast<const real*>(p)); }
  VEK_INLINE static void madd(acc& s, V x, const tap& t) {
    s.re = sse::add(s.re, sse::mul(x, t.re));
    s.im = sse::add(s.im, sse::mul(x, t.im));
  }
  VEK_INLINE static void zero(acc& s) { s.re = s.im = sse::zero<real>(); }
  template <conj_of C>
  VEK_INLINE static tap tap_at(const in* b) {
    V t;
    if constexpr (span == 2) {
      const f4 pair = sse::load_pair(b);
      t = sse::movelh(pair, pair);
    } else {
      t = sse::loadu(reinterpret_cast<const real*>(b));
    }
    const V swapped = sse::swap_parts(t);  // (bi, br)
    if constexpr (C == conj_of::taps)
      return {t, sse::negate(sse::conj(swapped))};  // (-bi, br)
    else
      return {t, sse::conj(swapped)};  // (bi, -br)
  }
  template <conj_of C>
  VEK_INLINE static void finish(const acc& s, V* o) {
    const V h = sse::hadd(s.re, s.im);
    if constexpr (span == 2)
      o[0] = sse::shuffle<0, 2, 1, 3>(h, h);  // (re0, re1, im0, im1) to (re0, im0, re1, im1)
    else
      o[0] = h;
  }
  VEK_INLINE static V reverse(V v) {
    if constexpr (span == 2)
      return sse::swap_halves(v);
    else
      return v;
  }
  template <conj_of C>
  static out dot(const in* a, const in* b, i64 from, i64 to) {
    T sum = zero_of<T>();
    for (i64 i = from; i < to; ++i) sum = add(sum, C == conj_of::taps ? mul_conj(b[i], a[i]) : mul_conj(a[i], b[i]));
    return sum;
  }
};

// 16-bit integers into single floats. A unit covers eight outputs as two registers: the even ones
// (pairs of sliding elements loaded from x) and the odd ones (loaded from x + 1), each lane one
// pmaddwd pair sum per tap pair.
struct s16_kind {
  using in = std::int16_t;
  using out = float;
  using real = float;
  using V = f4;
  static constexpr int span = 8, units = 4, step = 2, regs_out = 2;
  static constexpr bool windowed = false;
  struct acc {
    f4 even, odd;
  };
  struct tap {
    i4 t;        // (b[0], b[1]) in every 32-bit lane
    bool wraps;  // both taps -32768: a pair sum may wrap
  };
  VEK_INLINE static void zero(acc& s) { s.even = s.odd = sse::zero<float>(); }
  template <conj_of C>
  VEK_INLINE static tap tap_at(const in* b) {
    std::int32_t pair;
    __builtin_memcpy(&pair, b, 4);
    return {sse::splat_i32(pair), pair == static_cast<std::int32_t>(0x80008000u)};
  }
  // Pair sums as floats; with Wraps, the wrapped 2^31 read as +2^31 (its sign bit flipped).
  template <bool Wraps>
  VEK_INLINE static f4 pair_sums(i4 x, i4 t) {
    const i4 p = sse::madd_i16(x, t);
    if constexpr (Wraps) {
      const i4 wrapped = sse::bit_and(sse::cmp_eq_i32(p, sse::splat_i32(INT32_MIN)), p);
      return sse::bit_xor(sse::to_f32(p), sse::as_f4(wrapped));
    } else {
      return sse::to_f32(p);
    }
  }
  template <bool Wraps, int U>
  VEK_INLINE static void apply_pairs(acc (&s)[U], const in* x, i4 t) {
    static_for<U>([&](auto u) VEK_INLINE_LAMBDA {
      s[u].even = sse::add(s[u].even, pair_sums<Wraps>(sse::loadu_i4(x + u * span), t));
      s[u].odd = sse::add(s[u].odd, pair_sums<Wraps>(sse::loadu_i4(x + u * span + 1), t));
    });
  }
  template <int U>
  VEK_INLINE static void apply(acc (&s)[U], const in* x, const tap& t) {
    if (t.wraps)
      apply_pairs<true>(s, x, t.t);
    else
      apply_pairs<false>(s, x, t.t);
  }
  // A last tap alone: the eight sliding elements of the unit against (b, 0) for the even outputs
  // and (0, b) for the odd ones; one exact product per lane.
  template <int U>
  VEK_INLINE static void apply_single(acc (&s)[U], const in* x, const in* b) {
    const std::int32_t v = static_cast<std::uint16_t>(*b);
    const i4 te = sse::splat_i32(v),
             to = sse::splat_i32(static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16));
    static_for<U>([&](auto u) VEK_INLINE_LAMBDA {
      const i4 w = sse::loadu_i4(x + u * span);
      s[u].even = sse::add(s[u].even, sse::to_f32(sse::madd_i16(w, te)));
      s[u].odd = sse::add(s[u].odd, sse::to_f32(sse::madd_i16(w, to)));
    });
  }
  template <conj_of C>
  VEK_INLINE static void finish(const acc& s, V* o) {
    o[0] = sse::unpacklo(s.even, s.odd);
    o[1] = sse::unpackhi(s.even, s.odd);
  }
  VEK_INLINE static V reverse(V v) { return sse::reverse_lanes(v); }
  // One exact pair sum of 64-bit products, the wrapped case included by construction.
  VEK_INLINE static float pair(const in* a, const in* b) {
    const std::int64_t p = std::int64_t{a[0]} * b[0] + std::int64_t{a[1]} * b[1];
    return static_cast<float>(p);
  }
  template <conj_of C>
  static out dot(const in* a, const in* b, i64 from, i64 to) {
    i64 i = from;
    float sum = 0;
    if (to - from >= 8) {
      f4 v = sse::zero<float>();
      for (; i + 8 <= to; i += 8) v = sse::add(v, pair_sums<true>(sse::loadu_i4(a + i), sse::loadu_i4(b + i)));
      sum = sum_lanes(v);
    }
    for (; i + 2 <= to; i += 2) sum += pair(a + i, b + i);
    if (i < to) sum += static_cast<float>(std::int32_t{a[i]} * b[i]);
    return sum;
  }
};

template <class K, walk W>
VEK_INLINE typename K::out& out_at(typename K::out* base, i64 j) {
  return W == walk::up ? base[j] : *(base - j);
}

// Outputs j0 .. j0 + U*span - 1 from U accumulator units.
template <class K, conj_of C, region G, walk W, int U>
VEK_INLINE void block(const typename K::in* a, const typename K::in* b, i64 n, typename K::out* base, i64 j0) {
  using real = typename K::real;
  constexpr i64 width = i64{U} * K::span;
  constexpr int per = K::span / K::regs_out;
  // The taps that reach every output of the block: all of them in the full overlap; in a triangle
  // output j has n - j, so the block's last output n - (j0 + width - 1), whole steps only (the
  // pairs of the 16-bit kind start at even taps).
  i64 taps = n;
  if constexpr (G == region::triangle) {
    taps = n - (j0 + width - 1);
    taps = taps > 0 ? taps - taps % K::step : 0;
  }
  typename K::acc s[U];
  static_for<U>([&](auto u) VEK_INLINE_LAMBDA { K::zero(s[u]); });
  const typename K::in* x = a + j0;
  if constexpr (K::windowed) {
    // Taps in classes of equal residue modulo span: within a class, unit u at one tap reads what
    // unit u + 1 read at the tap before, so the registers slide down and one load is new per tap.
    constexpr int L = K::span;
    for (int r = 0; r < L && r < taps; ++r) {
      typename K::V w[U];
      static_for<U>([&](auto u) VEK_INLINE_LAMBDA { w[u] = K::load(x + r + L * u); });
      for (i64 i = r;;) {
        const auto t = K::template tap_at<C>(b + i);
        static_for<U>([&](auto u) VEK_INLINE_LAMBDA { K::madd(s[u], w[u], t); });
        i += L;
        if (i >= taps) break;
        static_for<U - 1>([&](auto u) VEK_INLINE_LAMBDA { w[u] = w[u + 1]; });
        w[U - 1] = K::load(x + i + L * (U - 1));
      }
    }
  } else {
    i64 i = 0;
    for (; i + K::step <= taps; i += K::step) K::apply(s, x + i, K::template tap_at<C>(b + i));
    if (i < taps) K::apply_single(s, x + i, b + i);
  }
  static_for<U>([&](auto u) VEK_INLINE_LAMBDA {
    typename K::V o[K::regs_out];
    K::template finish<C>(s[u], o);
    for (int r = 0; r < K::regs_out; ++r) {
      const i64 j = j0 + u * K::span + r * per;
      if constexpr (W == walk::up)
        sse::storeu(reinterpret_cast<real*>(base + j), o[r]);
      else
        sse::storeu(reinterpret_cast<real*>(base - j - (per - 1)), K::reverse(o[r]));
    }
  });
  // The slanted edge: each output adds the taps beyond the block's common ones.
  if constexpr (G == region::triangle) {
    for (i64 j = j0; j < j0 + width; ++j)
      if (n - j > taps) {
        typename K::out& o = out_at<K, W>(base, j);
        o = add(o, K::template dot<C>(a + j, b, taps, n - j));
      }
  }
}

template <class K, conj_of C, region G, walk W>
void run(const typename K::in* a, const typename K::in* b, i64 n, typename K::out* base, i64 count) {
  constexpr i64 wide = i64{K::units} * K::span;
  i64 j = 0;
  for (; j + wide <= count; j += wide) block<K, C, G, W, K::units>(a, b, n, base, j);
  for (; j + K::span <= count; j += K::span) block<K, C, G, W, 1>(a, b, n, base, j);
  for (; j < count; ++j) out_at<K, W>(base, j) = K::template dot<C>(a + j, b, 0, G == region::triangle ? n - j : n);
}

using k32f = real_kind<float>;
using k64f = real_kind<double>;
using k32fc = complex_kind<vek_complex8>;
using k64fc = complex_kind<vek_complex16>;
using k16s32f = s16_kind;

}  // namespace
}  // namespace vek::ps::corr

// The exported members: each kind's four operations over the one engine.
#define VEK_CORR_EXPORTS(suffix, K)                                                                                \
  VEK_API void zq_ownForwFilter_##suffix(const K::in* a, const K::in* b, int n, K::out* dst, int count) {          \
    run<K, conj_of::taps, region::full, walk::up>(a, b, n, dst, count);                                            \
  }                                                                                                                \
  VEK_API void zq_ownBackFilter_##suffix(const K::in* a, const K::in* b, int n, K::out* dst, int count) {          \
    run<K, conj_of::sliding, region::full, walk::down>(a - (i64{count} - 1), b, n, dst + (i64{count} - 1), count); \
  }                                                                                                                \
  VEK_API void zq_ownLastTriangle_##suffix(const K::in* a, const K::in* b, int n, K::out* dst, int count) {        \
    run<K, conj_of::taps, region::triangle, walk::up>(a, b, n, dst, count);                                        \
  }                                                                                                                \
  VEK_API void zq_ownFirstTriangle_##suffix(const K::in* a, const K::in* b, int n, K::out* last, int count) {      \
    run<K, conj_of::sliding, region::triangle, walk::down>(a, b, n, last, count);                                  \
  }

using namespace vek::ps::corr;
using vek::i64;
VEK_CORR_EXPORTS(32f, k32f)
VEK_CORR_EXPORTS(64f, k64f)
VEK_CORR_EXPORTS(32fc, k32fc)
VEK_CORR_EXPORTS(64fc, k64fc)
VEK_CORR_EXPORTS(16s32f, k16s32f)
