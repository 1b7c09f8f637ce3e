// Direct one-dimensional convolution and correlation: the entries, the four-output correlation
// core and the partial-overlap sum, one template over the type pair and the operation.
//
// Every unit that includes this header gets its own private copies (the whole header lies in an
// unnamed namespace): the entries of a unit call the core of that unit, and the core calls the
// partial-overlap sum of that unit.
//
// What is computed. Output i of the core is the sum over j = lo_i..hi_i of x[j]*y[p_i + j] with
// p_i = shift + i*decimation, lo_i = max(0, -p_i), hi_i = min(xshape - 1, yshape - 1 - p_i), and
// +0 when the range is empty. Convolution reaches the core as a correlation: its entry passes the
// shorter input reversed into a dense buffer and shift = start - N + 1.
//
// The order of the additions is part of the result. Outputs are taken in groups of four:
// - a full group whose four ranges share [L, H] = [lo of the first, hi of the last]: each output
//   is (head + common) + tail, the common sum over [L, H] swept for the four outputs together,
//   the head over [lo_i, L - 1] and the tail over [H + 1, hi_i] as range sums (+0 when empty,
//   still added);
// - a full group without common range: the first output is the partial-overlap sum
//   (`correlation_simple`), the other three range sums over their own ranges;
// - the last one to three outputs: range sums over their own ranges.
// A range sum of n products is +0 for n = 0, q0 for n = 1, left to right from q0 for n = 2..4, and
// from n = 5 on the member's scheme. The schemes (every accumulator from +0 unless named
// otherwise):
//   ltr       q0, then + q1, + q2, ... one at a time
//   running   s = +0, then + q0, + q1, ...
//   pair      E over the even k, O over the odd k of the first 2*floor(n/2); E + O; + q(n-1) if odd
//   four      A := (A + qk) + q(k+2), B := (B + q(k+1)) + q(k+3) over the first 4*floor(n/4);
//             A + B; the rest one at a time
//   eight     S_r over the k = r mod 4 of the first 8*floor(n/8); (S0 + S2) + (S1 + S3); the rest
//   lanes8    L_l over the k = l mod 8 of the first 8*floor(n/8); A_l = L_l + L_(l+4);
//             (A0 + A2) + (A1 + A3); the rest
//   lanes4    V_l over the k = l mod 4 of the first 4*floor(n/4); (V0 + V2) + (V1 + V3); the rest
// and the member table below says which scheme serves the common sum, the range sums and the
// partial-overlap sum on the unit-stride path (every stride the member reads is 1), on the
// general path, and when a stride the member reads is 0. The convolution members read only
// ystride: their x is always the dense reversed copy.
//
// Arithmetic: products and sums in the member's working type (single complex for cc, double
// complex for cz and zz, double for dd and sd, float for ss), complex products as the four rounded
// real products, then one difference and one sum; cz and sd widen each element exactly on load and
// round each output once when they store it. Nothing is fused.
//
// Offsets (an element number times a stride) are formed in 64 bits, so strides whose products pass
// 2^31 elements address correctly; the argument checks and the copy rules are evaluated exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/serv.h"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace vek::conv {

enum class type_pair { cc, cz, dd, sd, ss, zz };
enum class operation { conv, corr };
// The _nd entries behave as decimation 1 and skip the decimation check.
enum class decimation_arg { given, absent };

// The status codes of the direct entries.
enum : int {
  status_ok = 0,
  status_no_kernel = -2000,
  status_no_memory = -2001,
  status_bad_start = -2302,
  status_bad_decimation = -2303,
  status_bad_xshape = -2311,
  status_bad_yshape = -2312,
  status_bad_zshape = -2313,
  status_bad_zstride = -2323,
  status_null_x = -2331,
  status_null_y = -2332,
  status_null_z = -2333,
};

namespace {

// ---- element and working types of a pair ----

template <type_pair P>
struct pair_types;
template <>
struct pair_types<type_pair::cc> {
  using elem = vek_complex8;
  using work = vek_complex8;
};
template <>
struct pair_types<type_pair::cz> {
  using elem = vek_complex8;
  using work = vek_complex16;
};
template <>
struct pair_types<type_pair::dd> {
  using elem = double;
  using work = double;
};
template <>
struct pair_types<type_pair::sd> {
  using elem = float;
  using work = double;
};
template <>
struct pair_types<type_pair::ss> {
  using elem = float;
  using work = float;
};
template <>
struct pair_types<type_pair::zz> {
  using elem = vek_complex16;
  using work = vek_complex16;
};

// Exact widening on load, one rounding on store.
template <class W, class E>
VEK_INLINE W widen(E e) {
  if constexpr (is_complex_v<W>)
    return W{static_cast<part_t<W>>(e.re), static_cast<part_t<W>>(e.im)};
  else
    return static_cast<W>(e);
}
template <class E, class W>
VEK_INLINE E round_to(W w) {
  if constexpr (is_complex_v<E>)
    return E{static_cast<part_t<E>>(w.re), static_cast<part_t<E>>(w.im)};
  else
    return static_cast<E>(w);
}

// ---- the summation schemes ----

enum class scheme { ltr, running, pair, four, eight, lanes8, lanes4 };

// The sum of q(0..n-1) by scheme S; q(k) returns product k in the working type.
template <scheme S, class W, class Q>
VEK_INLINE W sum_by(i64 n, Q&& q) {
  const W zero = zero_of<W>();
  if constexpr (S == scheme::ltr) {
    if (n <= 0) return zero;
    W s = q(0);
    for (i64 k = 1; k < n; ++k) s = add(s, q(k));
    return s;
  } else if constexpr (S == scheme::running) {
    W s = zero;
    for (i64 k = 0; k < n; ++k) s = add(s, q(k));
    return s;
  } else if constexpr (S == scheme::pair) {
    W e = zero, o = zero;
    i64 k = 0;
    for (; k + 2 <= n; k += 2) {
      e = add(e, q(k));
      o = add(o, q(k + 1));
    }
    W s = add(e, o);
    if (k < n) s = add(s, q(k));
    return s;
  } else if constexpr (S == scheme::four) {
    W a = zero, b = zero;
    i64 k = 0;
    for (; k + 4 <= n; k += 4) {
      a = add(add(a, q(k)), q(k + 2));
      b = add(add(b, q(k + 1)), q(k + 3));
    }
    W s = add(a, b);
    for (; k < n; ++k) s = add(s, q(k));
    return s;
  } else if constexpr (S == scheme::eight) {
    W p[4] = {zero, zero, zero, zero};
    i64 k = 0;
    for (; k + 8 <= n; k += 8) {
      for (int r = 0; r < 4; ++r) p[r] = add(p[r], q(k + r));
      for (int r = 0; r < 4; ++r) p[r] = add(p[r], q(k + 4 + r));
    }
    W s = add(add(p[0], p[2]), add(p[1], p[3]));
    for (; k < n; ++k) s = add(s, q(k));
    return s;
  } else if constexpr (S == scheme::lanes8) {
    W l[8] = {zero, zero, zero, zero, zero, zero, zero, zero};
    i64 k = 0;
    for (; k + 8 <= n; k += 8)
      for (int r = 0; r < 8; ++r) l[r] = add(l[r], q(k + r));
    W a[4];
    for (int r = 0; r < 4; ++r) a[r] = add(l[r], l[r + 4]);
    W s = add(add(a[0], a[2]), add(a[1], a[3]));
    for (; k < n; ++k) s = add(s, q(k));
    return s;
  } else {
    static_assert(S == scheme::lanes4);
    W v[4] = {zero, zero, zero, zero};
    i64 k = 0;
    for (; k + 4 <= n; k += 4)
      for (int r = 0; r < 4; ++r) v[r] = add(v[r], q(k + r));
    W s = add(add(v[0], v[2]), add(v[1], v[3]));
    for (; k < n; ++k) s = add(s, q(k));
    return s;
  }
}

// A range sum: +0, q0, left to right up to four products, the scheme from five on.
template <scheme S, class W, class Q>
VEK_INLINE W range_sum(i64 n, Q&& q) {
  if (n <= 4) return sum_by<scheme::ltr, W>(n, q);
  return sum_by<S, W>(n, q);
}

// ---- four outputs side by side ----

// With decimation 1 on the unit path the four outputs of a group meet x[j] at four consecutive
// elements of y, so lane r of a register group can carry output r: each lane then runs its
// output's own sequence of additions, the scheme applied to registers instead of scalars. The
// sums are found by sum_by through `add` (a hidden friend) and zero_of (value-initialised).
template <type_pair P>
struct quad;
template <>
struct quad<type_pair::dd> {
  sse::d2 lo, hi;
  static VEK_INLINE quad product(const double* x, const double* y) {
    const sse::d2 xb = sse::splat(*x);
    return {sse::mul(xb, sse::loadu(y)), sse::mul(xb, sse::loadu(y + 2))};
  }
  friend VEK_INLINE quad add(quad a, quad b) { return {sse::add(a.lo, b.lo), sse::add(a.hi, b.hi)}; }
  VEK_INLINE void put(double* c) const {
    sse::storeu(c, lo);
    sse::storeu(c + 2, hi);
  }
};
template <>
struct quad<type_pair::sd> {
  sse::d2 lo, hi;
  static VEK_INLINE quad product(const float* x, const float* y) {
    const sse::d2 xb = sse::splat(double(*x));
    const sse::f4 yv = sse::loadu(y);
    return {sse::mul(xb, sse::widen_low(yv)), sse::mul(xb, sse::widen_low(sse::movehl(yv, yv)))};
  }
  friend VEK_INLINE quad add(quad a, quad b) { return {sse::add(a.lo, b.lo), sse::add(a.hi, b.hi)}; }
  VEK_INLINE void put(double* c) const {
    sse::storeu(c, lo);
    sse::storeu(c + 2, hi);
  }
};
template <>
struct quad<type_pair::ss> {
  sse::f4 v;
  static VEK_INLINE quad product(const float* x, const float* y) { return {sse::mul(sse::splat(*x), sse::loadu(y))}; }
  friend VEK_INLINE quad add(quad a, quad b) { return {sse::add(a.v, b.v)}; }
  VEK_INLINE void put(float* c) const { sse::storeu(c, v); }
};
// x times a register of complex values, as (xr*yr - xi*yi, xr*yi + xi*yr) in every pair.
template <class V>
VEK_INLINE V complex_times(V xr, V xi, V y) {
  return sse::addsub(sse::mul(xr, y), sse::mul(xi, sse::swap_parts(y)));
}
template <>
struct quad<type_pair::cc> {
  sse::f4 lo, hi;  // outputs 0, 1 and 2, 3
  static VEK_INLINE quad product(const vek_complex8* x, const vek_complex8* y) {
    const sse::f4 xp = sse::load_pair(x);
    const sse::f4 xr = sse::dup_re(sse::movelh(xp, xp)), xi = sse::dup_im(sse::movelh(xp, xp));
    return {complex_times(xr, xi, sse::loadu(&y[0].re)), complex_times(xr, xi, sse::loadu(&y[2].re))};
  }
  friend VEK_INLINE quad add(quad a, quad b) { return {sse::add(a.lo, b.lo), sse::add(a.hi, b.hi)}; }
  VEK_INLINE void put(vek_complex8* c) const {
    sse::storeu(&c[0].re, lo);
    sse::storeu(&c[2].re, hi);
  }
};
template <type_pair P>
  requires(P == type_pair::cz || P == type_pair::zz)
struct quad<P> {
  sse::d2 v[4];
  using elem = std::conditional_t<P == type_pair::cz, vek_complex8, vek_complex16>;
  static VEK_INLINE sse::d2 load(const elem* e) {
    if constexpr (P == type_pair::zz)
      return sse::loadu(&e->re);
    else
      return sse::widen_low(sse::load_pair(e));
  }
  static VEK_INLINE quad product(const elem* x, const elem* y) {
    const sse::d2 xe = load(x), xr = sse::dup_re(xe), xi = sse::dup_im(xe);
    quad q;
    for (int r = 0; r < 4; ++r) q.v[r] = complex_times(xr, xi, load(y + r));
    return q;
  }
  friend VEK_INLINE quad add(quad a, quad b) {
    quad q;
    for (int r = 0; r < 4; ++r) q.v[r] = sse::add(a.v[r], b.v[r]);
    return q;
  }
  VEK_INLINE void put(vek_complex16* c) const {
    for (int r = 0; r < 4; ++r) sse::storeu(&c[r].re, v[r]);
  }
};

// ---- the member table ----

// Which stride case a call runs: every stride the member reads is 1; one of them is 0; anything
// else (negative strides included).
enum class stride_case { unit, zero, general };

template <type_pair P, stride_case K>
struct member_schemes;
// dd: common sums in two partial sums (a running sum with a zero stride); range sums and the
// partial-overlap sum in two partial sums on every path.
template <stride_case K>
struct member_schemes<type_pair::dd, K> {
  static constexpr scheme common = K == stride_case::zero ? scheme::running : scheme::pair;
  static constexpr scheme range = scheme::pair;
  static constexpr scheme simple = scheme::pair;
};
// sd: as dd for the common sums; range sums run from +0 on the unit path and in four partial sums
// over blocks of eight on the general path; the partial-overlap sum takes two partial sums on the
// unit path. A zero stride makes both running sums.
template <stride_case K>
struct member_schemes<type_pair::sd, K> {
  static constexpr scheme common = K == stride_case::zero ? scheme::running : scheme::pair;
  static constexpr scheme range =
      K == stride_case::unit ? scheme::running : K == stride_case::zero ? scheme::running : scheme::eight;
  static constexpr scheme simple =
      K == stride_case::unit ? scheme::pair : K == stride_case::zero ? scheme::running : scheme::eight;
};
// cc: two partial sums for the common sums, the four-element scheme for range and partial-overlap
// sums; a zero stride makes them running sums.
template <stride_case K>
struct member_schemes<type_pair::cc, K> {
  static constexpr scheme common = K == stride_case::zero ? scheme::running : scheme::pair;
  static constexpr scheme range = K == stride_case::zero ? scheme::running : scheme::four;
  static constexpr scheme simple = range;
};
// cz: running sums everywhere.
template <stride_case K>
struct member_schemes<type_pair::cz, K> {
  static constexpr scheme common = scheme::running;
  static constexpr scheme range = scheme::running;
  static constexpr scheme simple = scheme::running;
};
// ss: four lanes for the common sums on the unit path (a running sum otherwise); the
// partial-sum rule (eight lanes on the unit path, two partial sums otherwise) for every range and
// for every output of a group without common range.
template <stride_case K>
struct member_schemes<type_pair::ss, K> {
  static constexpr scheme common = K == stride_case::unit ? scheme::lanes4 : scheme::running;
  static constexpr scheme range = K == stride_case::unit ? scheme::lanes8 : scheme::pair;
  static constexpr scheme simple = range;
};
// zz: running common sums, left-to-right range sums, two partial sums in the partial-overlap sum.
template <stride_case K>
struct member_schemes<type_pair::zz, K> {
  static constexpr scheme common = scheme::running;
  static constexpr scheme range = scheme::ltr;
  static constexpr scheme simple = scheme::pair;
};

// ---- strided vectors ----

// Element k of a vector of n elements with stride s: k*s elements after the address for s > 0,
// (n-1-k)*(-s) for s <= 0; all in 64 bits.
template <class E>
struct strided {
  const E* first;  // element 0
  i64 step;
  strided(const E* base, i64 n, i64 s) : first(base + start_offset(n, s)), step(s) {}
  VEK_INLINE const E& operator[](i64 k) const { return first[k * step]; }
};

template <type_pair P, operation O>
struct member {
  using elem = typename pair_types<P>::elem;
  using work = typename pair_types<P>::work;

  static VEK_INLINE stride_case case_of(i64 xstride, i64 ystride) {
    if constexpr (O == operation::conv) {
      return ystride == 1 ? stride_case::unit : ystride == 0 ? stride_case::zero : stride_case::general;
    } else {
      if (xstride == 1 && ystride == 1) return stride_case::unit;
      if (xstride == 0 || ystride == 0) return stride_case::zero;
      return stride_case::general;
    }
  }

  // ---- the partial-overlap sum ----

  template <stride_case K>
  static work simple_in(const elem* x, i32 xshape, i32 xstride, const elem* y, i32 yshape, i32 ystride, i32 lo,
                        i32 hi, i32 shift) {
    // The convolution members take x dense and read neither its length nor its stride.
    const strided<elem> xv = O == operation::conv ? strided<elem>(x, 1, 1) : strided<elem>(x, xshape, xstride);
    const strided<elem> yv(y, yshape, ystride);
    const i64 n = i64(hi) - lo + 1;
    const i64 j0 = lo, p = shift;
    return range_sum<member_schemes<P, K>::simple, work>(
        n, [&](i64 k) VEK_INLINE_LAMBDA { return mul(widen<work>(xv[j0 + k]), widen<work>(yv[p + j0 + k])); });
  }

  static work correlation_simple(const elem* x, i32 xshape, i32 xstride, const elem* y, i32 yshape, i32 ystride,
                                 i32 lo, i32 hi, i32 shift) {
    if (hi < lo) return zero_of<work>();
    switch (case_of(O == operation::conv ? 1 : xstride, ystride)) {
      case stride_case::unit:
        return simple_in<stride_case::unit>(x, xshape, xstride, y, yshape, ystride, lo, hi, shift);
      case stride_case::zero:
        return simple_in<stride_case::zero>(x, xshape, xstride, y, yshape, ystride, lo, hi, shift);
      default:
        return simple_in<stride_case::general>(x, xshape, xstride, y, yshape, ystride, lo, hi, shift);
    }
  }

  // ---- the common sums of a full group ----

  // The four outputs' common sums over [L, H]; the unit path sweeps them in registers, two
  // products per register where the scheme pairs them, keeping each output's sequence.
  template <stride_case K>
  static VEK_INLINE void common_sums(const strided<elem>& xv, const strided<elem>& yv, const i64* p, i64 L, i64 H,
                                     work* c) {
    constexpr scheme S = member_schemes<P, K>::common;
    const i64 m = H - L + 1;
    if constexpr (K == stride_case::unit) {
      const elem* xs = xv.first + L;
      if (p[1] == p[0] + 1 && p[2] == p[0] + 2 && p[3] == p[0] + 3) {
        const elem* y0 = yv.first + p[0] + L;
        const quad<P> s = sum_by<S, quad<P>>(
            m, [&](i64 t) VEK_INLINE_LAMBDA { return quad<P>::product(xs + t, y0 + t); });
        s.put(c);
        return;
      }
      const elem* ys[4];
      for (int r = 0; r < 4; ++r) ys[r] = yv.first + p[r] + L;
      if constexpr (S == scheme::pair && !is_complex_v<elem>) {
        // Lane 0 the even offsets, lane 1 the odd ones.
        sse::d2 acc[4] = {sse::zero<double>(), sse::zero<double>(), sse::zero<double>(), sse::zero<double>()};
        i64 t = 0;
        for (; t + 2 <= m; t += 2) {
          const sse::d2 xp = load2(xs + t);
          for (int r = 0; r < 4; ++r) acc[r] = sse::add(acc[r], sse::mul(xp, load2(ys[r] + t)));
        }
        for (int r = 0; r < 4; ++r) {
          double s = sse::low(acc[r]) + sse::low(sse::swap_halves(acc[r]));
          if (t < m) s = s + double(xs[t]) * double(ys[r][t]);
          c[r] = s;
        }
        return;
      } else if constexpr (S == scheme::pair && P == type_pair::cc) {
        // One register per output: A in the low complex lane, B in the high one.
        sse::f4 acc[4] = {sse::zero<float>(), sse::zero<float>(), sse::zero<float>(), sse::zero<float>()};
        i64 t = 0;
        for (; t + 2 <= m; t += 2) {
          const sse::f4 xp = sse::loadu(&xs[t].re);
          const sse::f4 xr = sse::dup_re(xp), xi = sse::dup_im(xp);
          for (int r = 0; r < 4; ++r) {
            const sse::f4 yp = sse::loadu(&ys[r][t].re);
            acc[r] = sse::add(acc[r], sse::addsub(sse::mul(xr, yp), sse::mul(xi, sse::swap_parts(yp))));
          }
        }
        for (int r = 0; r < 4; ++r) {
          const sse::f4 s = sse::add(acc[r], sse::movehl(acc[r], acc[r]));
          alignas(16) float part[4];
          sse::store(part, s);
          work v{part[0], part[1]};
          if (t < m) v = add(v, mul(xs[t], ys[r][t]));
          c[r] = v;
        }
        return;
      } else if constexpr (S == scheme::lanes4) {
        sse::f4 acc[4] = {sse::zero<float>(), sse::zero<float>(), sse::zero<float>(), sse::zero<float>()};
        i64 t = 0;
        for (; t + 4 <= m; t += 4) {
          const sse::f4 xq = sse::loadu(xs + t);
          for (int r = 0; r < 4; ++r) acc[r] = sse::add(acc[r], sse::mul(xq, sse::loadu(ys[r] + t)));
        }
        for (int r = 0; r < 4; ++r) {
          // (V0 + V2) in lane 0, (V1 + V3) in lane 1.
          const sse::f4 h = sse::add(acc[r], sse::movehl(acc[r], acc[r]));
          float s = sse::low(h) + sse::low(sse::shuffle<1, 1, 1, 1>(h, h));
          for (i64 u = t; u < m; ++u) s = s + xs[u] * ys[r][u];
          c[r] = s;
        }
        return;
      } else if constexpr (S == scheme::running && is_complex_v<work> && sizeof(part_t<work>) == 8) {
        // cz and zz: one double-complex register per output.
        sse::d2 acc[4] = {sse::zero<double>(), sse::zero<double>(), sse::zero<double>(), sse::zero<double>()};
        for (i64 t = 0; t < m; ++t) {
          const sse::d2 xe = loadc(xs + t);
          const sse::d2 xr = sse::dup_re(xe), xi = sse::dup_im(xe);
          for (int r = 0; r < 4; ++r) {
            const sse::d2 ye = loadc(ys[r] + t);
            acc[r] = sse::add(acc[r], sse::addsub(sse::mul(xr, ye), sse::mul(xi, sse::swap_parts(ye))));
          }
        }
        for (int r = 0; r < 4; ++r) {
          alignas(16) double part[2];
          sse::store(part, acc[r]);
          c[r] = work{part[0], part[1]};
        }
        return;
      }
    }
    // Every other case: each output's sequence in turn.
    for (int r = 0; r < 4; ++r) {
      const i64 pr = p[r];
      c[r] = sum_by<S, work>(m, [&](i64 t) VEK_INLINE_LAMBDA {
        return mul(widen<work>(xv[L + t]), widen<work>(yv[pr + L + t]));
      });
    }
  }

  // Two consecutive real elements as doubles (exact for floats).
  static VEK_INLINE sse::d2 load2(const elem* e) {
    if constexpr (sizeof(elem) == 8)
      return sse::loadu(reinterpret_cast<const double*>(e));
    else
      return sse::widen_low(sse::load_pair(e));
  }
  // One complex element as a double-complex register (exact for single complex).
  static VEK_INLINE sse::d2 loadc(const elem* e) {
    if constexpr (sizeof(elem) == 16)
      return sse::loadu(&e->re);
    else
      return sse::widen_low(sse::load_pair(e));
  }

  // ---- the four-output core ----

  // Groups g0..g1-1 of a run whose outputs use all of x: output 4g + r is (+0 + common) + +0 with
  // the common sum over x[0..n-1] and y[4g + r + t] (y already advanced by the shift).
  template <type_pair Q>
  static VEK_INLINE void run_plain(const typename pair_types<Q>::elem* x, i64 n, const typename pair_types<Q>::elem* y,
                                   elem* z0, i64 zstride, i64 g0, i64 g1) {
    constexpr scheme S = member_schemes<P, stride_case::unit>::common;
    for (i64 g = g0; g < g1; ++g) {
      const auto* y0 = y + 4 * g;
      const quad<Q> c = sum_by<S, quad<Q>>(n, [&](i64 t) VEK_INLINE_LAMBDA { return quad<Q>::product(x + t, y0 + t); });
      const quad<Q> v = add(add(quad<Q>{}, c), quad<Q>{});
      if (zstride == 1) {
        store_quad(z0 + 4 * g, v);
      } else {
        work out[4];
        v.put(out);
        for (int r = 0; r < 4; ++r) z0[(4 * g + r) * zstride] = round_to<elem>(out[r]);
      }
    }
  }
  // Four consecutive outputs stored, each rounded once to the element type.
  template <type_pair Q>
  static VEK_INLINE void store_quad(elem* z, const quad<Q>& v) {
    if constexpr (P == type_pair::sd && Q == type_pair::dd) {
      sse::storeu(z, sse::movelh(sse::narrow(v.lo), sse::narrow(v.hi)));
    } else if constexpr (P == type_pair::cz && Q == type_pair::zz) {
      for (int r = 0; r < 4; ++r) sse::store_pair(z + r, sse::narrow(v.v[r]));
    } else if constexpr (std::is_same_v<elem, work>) {
      v.put(z);
    } else {
      work out[4];
      v.put(out);
      for (int r = 0; r < 4; ++r) z[r] = round_to<elem>(out[r]);
    }
  }
  // Elements from[0..count-1] widened exactly into to (four floats per step).
  template <class W>
  static VEK_INLINE void widen_run(W* to, const elem* from, i64 count) {
    const float* f = reinterpret_cast<const float*>(from);
    double* d = reinterpret_cast<double*>(to);
    const i64 floats = count * i64(sizeof(elem) / sizeof(float));
    i64 k = 0;
    for (; k + 4 <= floats; k += 4) {
      const sse::f4 v = sse::loadu(f + k);
      sse::storeu(d + k, sse::widen_low(v));
      sse::storeu(d + k + 2, sse::widen_low(sse::movehl(v, v)));
    }
    for (; k < floats; ++k) d[k] = double(f[k]);
  }
  // The widening pairs (sd, cz) widen short x and a window of y once on the stack and run the
  // double pair's registers over them: widening is exact, so the products and sums are the same.
  static void run_groups(const elem* x, i64 n, const elem* y, elem* z0, i64 zstride, i64 g0, i64 g1) {
    if constexpr (P == type_pair::sd || P == type_pair::cz) {
      constexpr type_pair Q = P == type_pair::sd ? type_pair::dd : type_pair::zz;
      using wide = typename pair_types<Q>::elem;
      constexpr i64 x_room = 256, y_room = 4096 / sizeof(wide) * 2;
      if (n <= x_room) {
        wide xw[x_room], yw[y_room];
        widen_run(xw, x, n);
        const i64 per_chunk = (y_room - n + 1) / 4;
        for (i64 g = g0; g < g1; g += per_chunk) {
          const i64 ge = g + per_chunk < g1 ? g + per_chunk : g1;
          const i64 count = 4 * (ge - g) + n - 1;
          // Elements 4g .. 4(ge - 1) + 3 + (n - 1) of y: every one the run reads, none beyond.
          widen_run(yw, y + 4 * g, count);
          run_plain<Q>(xw, n, yw - 4 * g, z0, zstride, g, ge);
        }
        return;
      }
    }
    run_plain<P>(x, n, y, z0, zstride, g0, g1);
  }

  template <stride_case K>
  static void core_in(const elem* x, i32 xshape, i32 xstride, const elem* y, i32 yshape, i32 ystride, elem* z,
                      i32 zshape, i32 zstride, i32 shift, i32 decimation) {
    using schemes = member_schemes<P, K>;
    const i64 xs = O == operation::conv ? 1 : xstride;
    const strided<elem> xv(x, xshape, xs), yv(y, yshape, ystride);
    elem* const z0 = z + start_offset(zshape, zstride);
    const i64 xlast = i64(xshape) - 1, ylast = i64(yshape) - 1;
    auto lo_of = [](i64 p) VEK_INLINE_LAMBDA { return p < 0 ? -p : i64(0); };
    auto hi_of = [&](i64 p) VEK_INLINE_LAMBDA { return xlast < ylast - p ? xlast : ylast - p; };
    auto range = [&](i64 a, i64 b, i64 p) VEK_INLINE_LAMBDA {
      return range_sum<schemes::range, work>(
          b - a + 1, [&](i64 k) VEK_INLINE_LAMBDA { return mul(widen<work>(xv[a + k]), widen<work>(yv[p + a + k])); });
    };
    const i64 full = i64(zshape) / 4 * 4;
    // With decimation 1 on the unit path the groups whose four outputs use all of x form one run
    // (p of the first output at least 0, p of the last at most yshape - xshape): there the head and
    // tail are empty and the common sum is the whole output, (+0 + common) + +0.
    i64 run_begin = 0, run_end = 0;
    if constexpr (K == stride_case::unit) {
      if (decimation == 1) {
        const i64 groups = full / 4;
        run_begin = shift >= 0 ? 0 : (i64(3) - shift) / 4;
        const i64 room = ylast - xlast - 3 - shift;  // 4g may not exceed it
        run_end = room < 0 ? 0 : room / 4 + 1;
        if (run_end > groups) run_end = groups;
        if (run_begin > run_end) run_begin = run_end;
      }
    }
    for (i64 i0 = 0; i0 < full; i0 += 4) {
      if constexpr (K == stride_case::unit) {
        if (i0 == run_begin * 4 && run_begin < run_end) {
          run_groups(xv.first, xshape, yv.first + shift, z0, zstride, run_begin, run_end);
          i0 = run_end * 4 - 4;
          continue;
        }
      }
      i64 p[4], lo[4], hi[4];
      for (int r = 0; r < 4; ++r) {
        p[r] = shift + (i0 + r) * i64(decimation);
        lo[r] = lo_of(p[r]);
        hi[r] = hi_of(p[r]);
      }
      const i64 L = lo[0], H = hi[3];
      work v[4];
      if (L <= H) {
        work c[4];
        common_sums<K>(xv, yv, p, L, H, c);
        for (int r = 0; r < 4; ++r) {
          const work head = range(lo[r], L - 1, p[r]);
          const work tail = range(H + 1, hi[r], p[r]);
          v[r] = add(add(head, c[r]), tail);
        }
      } else {
        v[0] = correlation_simple(x, xshape, O == operation::conv ? 1 : xstride, y, yshape, ystride, i32(lo[0]),
                                  i32(hi[0]), i32(p[0]));
        for (int r = 1; r < 4; ++r) v[r] = range(lo[r], hi[r], p[r]);
      }
      for (int r = 0; r < 4; ++r) z0[(i0 + r) * i64(zstride)] = round_to<elem>(v[r]);
    }
    for (i64 i = full; i < zshape; ++i) {
      const i64 p = shift + i * i64(decimation);
      z0[i * i64(zstride)] = round_to<elem>(range(lo_of(p), hi_of(p), p));
    }
  }

  static int correlation_core_unrolled_by_4(const elem* x, i32 xshape, i32 xstride, const elem* y, i32 yshape,
                                            i32 ystride, elem* z, i32 zshape, i32 zstride, i32 shift,
                                            i32 decimation) {
    if (zshape <= 0) return 0;
    switch (case_of(O == operation::conv ? 1 : xstride, ystride)) {
      case stride_case::unit:
        core_in<stride_case::unit>(x, xshape, xstride, y, yshape, ystride, z, zshape, zstride, shift, decimation);
        break;
      case stride_case::zero:
        core_in<stride_case::zero>(x, xshape, xstride, y, yshape, ystride, z, zshape, zstride, shift, decimation);
        break;
      default:
        core_in<stride_case::general>(x, xshape, xstride, y, yshape, ystride, z, zshape, zstride, shift,
                                      decimation);
    }
    return 0;
  }

  // ---- the entries ----

  // Element i of the strided vector (base, n, s) copied to position i, or to n-1-i when reversed.
  static void copy_in(elem* to, const elem* base, i64 n, i64 s, bool reversed) {
    const strided<elem> v(base, n, s);
    if (s == 0) {
      const elem e = v[0];
      for (i64 i = 0; i < n; ++i) to[i] = e;
    } else if (reversed) {
      for (i64 i = 0; i < n; ++i) to[i] = v[n - 1 - i];
    } else {
      for (i64 i = 0; i < n; ++i) to[i] = v[i];
    }
  }
  static elem* take(i64 n) { return static_cast<elem*>(vek_serv_malloc(size_t(n) * sizeof(elem), 128)); }

  // The checks in table order; the limits as exact integers.
  static int check(const elem* x, i32 xshape, const elem* y, i32 yshape, const elem* z, i32 zshape, i32 zstride,
                   i32 start, i32 decimation, decimation_arg d) {
    if (!x) return status_null_x;
    if (xshape < 1) return status_bad_xshape;
    if (!y) return status_null_y;
    if (yshape < 1) return status_bad_yshape;
    if (!z) return status_null_z;
    if (zshape < 1) return status_bad_zshape;
    if (zstride == 0) return status_bad_zstride;
    // The first and last admissible positions: the full convolution's 0 .. xshape + yshape - 2,
    // the correlation's lags 1 - xshape .. yshape - 1.
    const i64 first = O == operation::conv ? 0 : 1 - i64(xshape);
    const i64 last = O == operation::conv ? i64(xshape) + yshape - 2 : i64(yshape) - 1;
    if (start < first || start > last) return status_bad_start;
    if (d == decimation_arg::given && decimation < 1) return status_bad_decimation;
    const i64 step = d == decimation_arg::given ? decimation : 1;
    if (start + (i64(zshape) - 1) * step > last) return status_bad_decimation;
    return status_ok;
  }

  static int entry(const elem* x, i32 xstride, const elem* y, i32 ystride, elem* z, i32 zstride, i32 xshape,
                   i32 yshape, i32 start, i32 zshape, i32 decimation, decimation_arg d) {
    if (const int st = check(x, xshape, y, yshape, z, zshape, zstride, start, decimation, d)) return st;
    if (d == decimation_arg::absent) decimation = 1;
    if constexpr (O == operation::conv) {
      // The shorter input reversed (the first when both are equally long); the longer packed
      // densely when it is strided and the outputs reuse it enough.
      if (xshape > yshape) {
        const elem* t = x;
        x = y;
        y = t;
        const i32 ts = xstride;
        xstride = ystride;
        ystride = ts;
        const i32 tn = xshape;
        xshape = yshape;
        yshape = tn;
      }
      const i64 n = xshape, m = yshape;
      elem* reversed = take(n);
      if (!reversed) return status_no_memory;
      copy_in(reversed, x, n, xstride, true);
      elem* dense = nullptr;
      if (ystride != 1 && double(i64(zshape) * n) > 2.0 * double(m)) {
        dense = take(m);
        if (!dense) {
          vek_serv_free(reversed);
          return status_no_memory;
        }
        copy_in(dense, y, m, ystride, false);
      }
      correlation_core_unrolled_by_4(reversed, xshape, 1, dense ? dense : y, yshape, dense ? 1 : ystride, z, zshape,
                                     zstride, i32(start - n + 1), decimation);
      if (dense) vek_serv_free(dense);
      vek_serv_free(reversed);
      return status_ok;
    } else {
      // In place when one input is long against the other's work; otherwise dense copies of the
      // strided inputs.
      if (2.0 * double(yshape) > double(i64(zshape) * xshape) || 2.0 * double(xshape) > double(i64(zshape) * yshape)) {
        correlation_core_unrolled_by_4(x, xshape, xstride, y, yshape, ystride, z, zshape, zstride, start, decimation);
        return status_ok;
      }
      elem* xc = nullptr;
      elem* yc = nullptr;
      if (xstride != 1) {
        xc = take(xshape);
        if (!xc) return status_no_memory;
        copy_in(xc, x, xshape, xstride, false);
      }
      if (ystride != 1) {
        yc = take(yshape);
        if (!yc) {
          if (xc) vek_serv_free(xc);
          return status_no_memory;
        }
        copy_in(yc, y, yshape, ystride, false);
      }
      correlation_core_unrolled_by_4(xc ? xc : x, xshape, 1, yc ? yc : y, yshape, 1, z, zshape, zstride, start,
                                     decimation);
      if (yc) vek_serv_free(yc);
      if (xc) vek_serv_free(xc);
      return status_ok;
    }
  }
};

}  // namespace
}  // namespace vek::conv

// The exported entry of one unit: vek_conv_qj_<pair>direct_1d_<op>_de (eleven arguments) or, for
// the single-precision real pair, _nd (ten arguments, decimation 1).
#define VEK_CONV_DIRECT_DE(pair, op)                                                                            \
  VEK_API int vek_conv_qj_##pair##direct_1d_##op##_de(                                                          \
      const ::vek::conv::member<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* x, int xstride, \
      const ::vek::conv::member<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* y, int ystride, \
      ::vek::conv::member<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* z, int zstride,       \
      int xshape, int yshape, int start, int zshape, int decimation) {                                           \
    return ::vek::conv::member<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::entry(                 \
        x, xstride, y, ystride, z, zstride, xshape, yshape, start, zshape, decimation,                           \
        ::vek::conv::decimation_arg::given);                                                                     \
  }
#define VEK_CONV_DIRECT_ND(pair, op)                                                                            \
  VEK_API int vek_conv_qj_##pair##direct_1d_##op##_nd(                                                          \
      const ::vek::conv::member<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* x, int xstride, \
      const ::vek::conv::member<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* y, int ystride, \
      ::vek::conv::member<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* z, int zstride,       \
      int xshape, int yshape, int start, int zshape) {                                                           \
    return ::vek::conv::member<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::entry(                 \
        x, xstride, y, ystride, z, zstride, xshape, yshape, start, zshape, 1,                                    \
        ::vek::conv::decimation_arg::absent);                                                                    \
  }
