// The straight-line FFT of 1 to 32 points, written once over the value a register holds.
//
// A value V is one complex number: a d2 (re, im) for the double members, the low half of an f4
// (re, im, 0, 0) for the single members, a vek_complex16 / vek_complex8 for the scalar transforms
// inside the real members. Every operation acts on the real and the imaginary part alike, so the
// roundings of one complex value do not depend on the register that carries it.
//
// The transform of N points (forward W = exp(-2*pi*i/N), inverse W = exp(+2*pi*i/N), no 1/N):
// - N = 2: X0 = x0 + x1, X1 = x0 - x1.
// - N = 4: p = x0 + x2, q = x0 - x2, r = x1 + x3, t = rot(x1 - x3); X0 = p + r, X1 = q + t,
//   X2 = p - r, X3 = q - t. rot(v) = v * W^(N/4) (-i*v forward, +i*v inverse) negates one part and
//   exchanges the parts; it is exact.
// - N = 8, 16, 32: one radix-4 decimation-in-frequency stage, for j < N/4 with a = x[j],
//   b = x[j + N/4], c = x[j + N/2], d = x[j + 3N/4]:
//     y0 = (a + c) + (b + d), y2 = (a + c) - (b + d), y1 = (a - c) + rot(b - d), y3 = (a - c) - rot(b - d),
//   the twiddles z_m[j] = y_m[j] * W^(m*j), then the transform of N/4 points of each z_m gives
//   X[m + 4q]. How each twiddled value is formed is the method's (twiddles() below); the 8-point
//   transforms inside the 32-point ones use the double 8-point products except in the block method.
//
// transform() holds one complex value per register; transform_pairs() runs the same operations on two
// values per f4 for the single members of 16 and 32 points.
//
// The scale enters at one of three places: after the last operation (the members do it), on the
// four first sums and differences of each group of the outermost stage (first_level), or on the
// operands p, q, r, t of the last butterflies of the 4-point transforms (last_butterfly).
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace vek::fft_small {

using sse::d2;
using sse::f4;

enum class dir { fwd, inv };
// A member without or with the scale argument.
enum class scaling { plain, scaled };
enum class scale_at { none, outputs, first_level, last_butterfly };

// How the twiddle factors of a radix-4 stage are formed.
// - shared_products (double members, interleaved and split; the scalar transforms of the real
//   members): 8 points: y1[1]*W and y3[1]*W^3 from P = s*D[1] and Q = s*D[3], s = sqrt(1/2),
//   D[k] = x[k] - x[k + N/2]; 16 points: the pairs y1[j]*W^j, y3[j]*W^3j from products of D[j]
//   and D[j + 4] shared by both values, y2[1] and y2[3] as (v +- rot v) * sqrt(1/2); 32 points: a full
//   complex product for every factor but W^0 (skipped) and W^8 (rot).
// - packed_pairs (single interleaved): 8 points: (y1[1] + rot y1[1]) * s and (y3[1] - rot y3[1]) * -s;
//   16 and 32 points: a full product for every y_m[j] with m, j >= 1, and for y0[1] (times W^0),
//   the pairs of values that share one four-float vector.
// - blocks (single split): 8 points as packed_pairs; 16 and 32 points: a full product for every
//   y_m[j] with m >= 1, W^0 included (the rows of four lanes); its 8-point transforms inside the
//   32-point ones take the (v +- rot v) form.
enum class method { shared_products, packed_pairs, blocks };

// ---- constants ----

// cos(2*pi*k/32), k = 0..8, as stored: the nearest doubles, except cos(7*pi/16) = sin(pi/16), which
// is held one unit in the last place below the nearest double 0.19509032201612828.
inline constexpr double cos32_table[9] = {1.0,
                                          0.98078528040323043,
                                          0.92387953251128674,
                                          0.83146961230254524,
                                          0.70710678118654757,
                                          0.55557023301960218,
                                          0.38268343236508978,
                                          0.19509032201612825,
                                          0.0};

constexpr double plus_zero(double v) { return v == 0.0 ? 0.0 : v; }
// cos(2*pi*e/32) and sin(2*pi*e/32) from the table, zeros positive.
constexpr double cos32(int e) {
  e &= 31;
  if (e <= 8) return cos32_table[e];
  if (e <= 16) return plus_zero(-cos32_table[16 - e]);
  if (e <= 24) return plus_zero(-cos32_table[e - 16]);
  return cos32_table[32 - e];
}
constexpr double sin32(int e) { return cos32(e - 8); }
// The same for the angle 2*pi*e/N in precision R: each float is the rounding of its double.
template <class R, int N>
constexpr R cos_of(int e) {
  return static_cast<R>(cos32(e * (32 / N)));
}
template <class R, int N>
constexpr R sin_of(int e) {
  return static_cast<R>(sin32(e * (32 / N)));
}
template <class R>
inline constexpr R sqrt_half = static_cast<R>(cos32_table[4]);

// ---- the operations on one complex value ----

using sse::add;
using sse::sub;
using vek::add;
using vek::sub;

double real_fn(d2);
float real_fn(f4);
double real_fn(vek_complex16);
float real_fn(vek_complex8);
template <class V>
using real_of = decltype(real_fn(V{}));

// The sign bit of every real part.
template <class R>
VEK_INLINE sse::reg<R> sign_re() {
  if constexpr (sizeof(R) == 4)
    return sse::set_lanes(-0.0f, 0.0f, -0.0f, 0.0f);
  else
    return sse::set_lanes(-0.0, 0.0);
}

// rot(v) = v * W^(N/4): forward (im, -re) = -i*v, inverse (-im, re) = +i*v.
template <dir D, class V>
VEK_INLINE V rot(V v) {
  if constexpr (is_complex_v<V>) {
    if constexpr (D == dir::fwd)
      return {v.im, -v.re};
    else
      return {-v.im, v.re};
  } else {
    using R = real_of<V>;
    if constexpr (D == dir::fwd)
      return sse::swap_parts(sse::bit_xor(v, sign_re<R>()));
    else
      return sse::bit_xor(sse::swap_parts(v), sign_re<R>());
  }
}

// Both parts times the real c.
template <class V, class R>
VEK_INLINE V times(V v, R c) {
  if constexpr (is_complex_v<V>)
    return vek::mul(v, c);
  else
    return sse::mul(v, sse::splat(c));
}

// -v, exact.
template <class V>
VEK_INLINE V negated(V v) {
  if constexpr (is_complex_v<V>)
    return vek::neg(v);
  else
    return sse::negate(v);
}

// v * W^e as a full product with c = cos, s = sin of the angle: forward v*(c, c) + swap(v)*(s, -s)
// = (re*c + im*s, im*c + re*(-s)); inverse v*(c, c) - swap(v)*(s, -s).
template <dir D, class V, class R>
VEK_INLINE V twiddle(V v, R c, R s) {
  if constexpr (is_complex_v<V>) {
    if constexpr (D == dir::fwd)
      return {v.re * c + v.im * s, v.im * c + v.re * -s};
    else
      return {v.re * c - v.im * s, v.im * c - v.re * -s};
  } else {
    V cc = sse::splat(c);
    V ss;
    if constexpr (sizeof(R) == 4)
      ss = sse::set_lanes(s, -s, s, -s);
    else
      ss = sse::set_lanes(s, -s);
    if constexpr (D == dir::fwd)
      return sse::add(sse::mul(v, cc), sse::mul(sse::swap_parts(v), ss));
    else
      return sse::sub(sse::mul(v, cc), sse::mul(sse::swap_parts(v), ss));
  }
}

// Two complex values of one f4 times two factors at once, lane for lane the products of twiddle():
// (re*cA + im*sA, im*cA + re*(-sA)) for the low value and the same with cB, sB for the high one
// (forward); the inverse subtracts.
template <dir D>
VEK_INLINE f4 twiddle_pair(f4 v, float ca, float sa, float cb, float sb) {
  f4 cc = sse::set_lanes(ca, ca, cb, cb);
  f4 ss = sse::set_lanes(sa, -sa, sb, -sb);
  if constexpr (D == dir::fwd)
    return sse::add(sse::mul(v, cc), sse::mul(sse::swap_parts(v), ss));
  else
    return sse::sub(sse::mul(v, cc), sse::mul(sse::swap_parts(v), ss));
}

// ---- the transforms ----

// The transform of x; each output k goes to emit(std::integral_constant<int, k>, value) as soon as it
// is formed, so that a member can store it while the other outputs are still being made.
template <int N, dir D, method M, scale_at S, class V, class R, class Emit>
VEK_INLINE void transform_to(const V (&x)[N], Emit&& emit, R scale);

template <scale_at S, class V, class R>
VEK_INLINE V scaled_inside(V v, R scale) {
  if constexpr (S == scale_at::first_level || S == scale_at::last_butterfly)
    return times(v, scale);
  else
    return v;
}

template <int K>
using at = std::integral_constant<int, K>;

template <dir D, scale_at S, class V, class R, class Emit>
VEK_INLINE void transform2(const V (&x)[2], Emit&& emit, R scale) {
  emit(at<0>{}, scaled_inside<S>(add(x[0], x[1]), scale));
  emit(at<1>{}, scaled_inside<S>(sub(x[0], x[1]), scale));
}

template <dir D, scale_at S, class V, class R, class Emit>
VEK_INLINE void transform4(const V (&x)[4], Emit&& emit, R scale) {
  V p = scaled_inside<S>(add(x[0], x[2]), scale);
  V q = scaled_inside<S>(sub(x[0], x[2]), scale);
  V r = scaled_inside<S>(add(x[1], x[3]), scale);
  V t = rot<D>(scaled_inside<S>(sub(x[1], x[3]), scale));
  emit(at<0>{}, add(p, r));
  emit(at<1>{}, add(q, t));
  emit(at<2>{}, sub(p, r));
  emit(at<3>{}, sub(q, t));
}

// Which twiddled values of the generic schedule (16 and 32 points) are full products.
enum class factor { none, rot, full };
constexpr factor factor_of(method m_, int N, int m, int j) {
  switch (m_) {
    case method::shared_products:
      if (m * j == 0) return factor::none;
      return (m * j) % (N / 4) == 0 ? factor::rot : factor::full;
    case method::packed_pairs:
      return (m >= 1 && j >= 1) || (m == 0 && j == 1) ? factor::full : factor::none;
    case method::blocks:
      return m >= 1 ? factor::full : factor::none;
  }
  return factor::none;
}

// The twiddle factors of 8 points and of 16 points with shared products are formed together for
// the rows 1 and 3 (twiddles()); the others row by row, each value by itself (twiddle_row()).
constexpr bool shared_rows(method m_, int N) { return N == 8 || (N == 16 && m_ == method::shared_products); }

// z[j] = y[j] * W^(m*j) for the values of row m, by factor_of.
template <int N, dir D, method M, int m, class V>
VEK_INLINE void twiddle_row(const V (&y)[N / 4], V (&z)[N / 4]) {
  using R = real_of<V>;
  static_for<N / 4>([&](auto jj) VEK_INLINE_LAMBDA {
    constexpr int j = decltype(jj)::value;
    constexpr factor f = factor_of(M, N, m, j);
    if constexpr (f == factor::full)
      z[j] = twiddle<D>(y[j], cos_of<R, N>(m * j), sin_of<R, N>(m * j));
    else if constexpr (f == factor::rot)
      z[j] = rot<D>(y[j]);
    else
      z[j] = y[j];
  });
}

// z_m[j] = y_m[j] * W^(m*j) where the rows share products (8 points; 16 points, shared_products);
// dif[j] = a - c and dif[j + N/4] = b - d of group j.
template <int N, dir D, method M, class V>
VEK_INLINE void twiddles(const V (&y)[4][N / 4], const V (&dif)[N / 2], V (&z)[4][N / 4]) {
  using R = real_of<V>;
  constexpr int Q = N / 4;
  constexpr R h = sqrt_half<R>;
  static_for<4>([&](auto m) VEK_INLINE_LAMBDA { static_for<Q>([&](auto j) VEK_INLINE_LAMBDA { z[m][j] = y[m][j]; }); });
  if constexpr (N == 8) {
    z[2][1] = rot<D>(y[2][1]);
    if constexpr (M == method::shared_products) {
      V p = times(dif[1], h), q = times(dif[3], h);
      V r = rot<D>(add(p, q));
      z[1][1] = add(sub(p, q), r);
      z[3][1] = add(sub(q, p), r);
    } else {
      z[1][1] = times(add(y[1][1], rot<D>(y[1][1])), h);
      z[3][1] = times(sub(y[3][1], rot<D>(y[3][1])), R(-h));
    }
  } else if constexpr (N == 16 && M == method::shared_products) {
    constexpr R c = cos_of<R, 16>(1), s = cos_of<R, 16>(3);  // cos(pi/8), sin(pi/8)
    {
      V a = sub(times(dif[1], c), times(dif[5], s));
      V b = add(times(dif[1], s), times(dif[5], c));
      z[1][1] = add(a, rot<D>(b));
      z[3][1] = add(b, rot<D>(a));
    }
    {
      V p = times(dif[2], h), q = times(dif[6], h);
      V r = rot<D>(add(p, q));
      z[1][2] = add(sub(p, q), r);
      z[3][2] = add(sub(q, p), r);
    }
    {
      V a = sub(times(dif[3], s), times(dif[7], c));
      V b = add(times(dif[3], c), times(dif[7], s));
      z[1][3] = add(a, rot<D>(b));
      z[3][3] = negated(add(b, rot<D>(a)));
    }
    z[2][1] = times(add(y[2][1], rot<D>(y[2][1])), h);
    z[2][2] = rot<D>(y[2][2]);
    z[2][3] = times(sub(rot<D>(y[2][3]), y[2][3]), h);
  }
}

// The butterfly of one group of the radix-4 stage: y0 = (a + c) + (b + d), y2 = (a + c) - (b + d),
// y1 = (a - c) + rot(b - d), y3 = (a - c) - rot(b - d); dac = a - c and dbd = b - d are kept for the
// shared products. first_level scales the four first sums and differences.
template <dir D, scale_at S, class V, class R>
VEK_INLINE void dif_butterfly(V a, V b, V c, V d, V& y0, V& y1, V& y2, V& y3, V& dac, V& dbd, R scale) {
  V sac = scaled_inside<S>(add(a, c), scale);
  dac = scaled_inside<S>(sub(a, c), scale);
  V sbd = scaled_inside<S>(add(b, d), scale);
  dbd = scaled_inside<S>(sub(b, d), scale);
  y0 = add(sac, sbd);
  y2 = sub(sac, sbd);
  V r = rot<D>(dbd);
  y1 = add(dac, r);
  y3 = sub(dac, r);
}

template <int N, dir D, method M, scale_at S, class V, class R, class Emit>
VEK_INLINE void radix4(const V (&x)[N], Emit&& emit, R scale) {
  constexpr int Q = N / 4;
  V y[4][Q], dif[2 * Q], z[4][Q];
  static_for<Q>([&](auto j) VEK_INLINE_LAMBDA {
    constexpr scale_at first = S == scale_at::first_level ? S : scale_at::none;
    dif_butterfly<D, first>(x[j], x[j + Q], x[j + 2 * Q], x[j + 3 * Q], y[0][j], y[1][j], y[2][j], y[3][j], dif[j],
                            dif[j + Q], scale);
  });
  if constexpr (shared_rows(M, N)) twiddles<N, D, M>(y, dif, z);
  constexpr method inner = M == method::blocks ? method::blocks : method::shared_products;
  constexpr scale_at inner_scale = S == scale_at::last_butterfly ? S : scale_at::none;
  static_for<4>([&](auto m) VEK_INLINE_LAMBDA {
    if constexpr (!shared_rows(M, N)) twiddle_row<N, D, M, decltype(m)::value>(y[m], z[m]);
    transform_to<Q, D, inner, inner_scale>(
        z[m], [&](auto q, V v) VEK_INLINE_LAMBDA { emit(at<decltype(m)::value + 4 * decltype(q)::value>{}, v); },
        scale);
  });
}

template <int N, dir D, method M, scale_at S, class V, class R, class Emit>
VEK_INLINE void transform_to(const V (&x)[N], Emit&& emit, R scale) {
  static_assert(N == 2 || N == 4 || N == 8 || N == 16 || N == 32);
  if constexpr (N == 2)
    transform2<D, S>(x, emit, scale);
  else if constexpr (N == 4)
    transform4<D, S>(x, emit, scale);
  else
    radix4<N, D, M, S>(x, emit, scale);
}

// The transform of x into X.
template <int N, dir D, method M, scale_at S, class V, class R>
VEK_INLINE void transform(const V (&x)[N], V (&X)[N], R scale) {
  transform_to<N, D, M, S>(x, [&](auto k, V v) VEK_INLINE_LAMBDA { X[k] = v; }, scale);
}

// The transform of 16 or 32 single-precision points with two complex values per register, the
// same operations on every value as transform() with method M (packed_pairs or blocks):
// - p[i] = (x[2i], x[2i+1]); the radix-4 stage runs on the groups 2i and 2i+1 side by side, giving
//   the pairs (y_m[2i], y_m[2i+1]);
// - each pair is multiplied by (W^(2im), W^((2i+1)m)) where both values take a full product; where
//   only the high value takes one (packed_pairs, i = 0), the low value keeps its bits;
// - the transforms of N/4 points of z_m and z_(m+1) (m = 0, 2) run side by side, after the pairs
//   are regrouped as (z_m[k], z_(m+1)[k]): X[(m / 2) * N/4 + q] = (X[m + 4q], X[m + 1 + 4q]).
template <int N, dir D, method M, scale_at S>
VEK_INLINE void transform_pairs(const f4 (&p)[N / 2], f4 (&X)[N / 2], float scale) {
  constexpr int Q = N / 4, H = Q / 2;  // H pairs of groups
  f4 y[4][H];
  static_for<H>([&](auto i) VEK_INLINE_LAMBDA {
    f4 dac, dbd;
    dif_butterfly<D, scale_at::none>(p[i], p[i + H], p[i + Q], p[i + 3 * H], y[0][i], y[1][i], y[2][i], y[3][i], dac,
                                     dbd, scale);
  });
  static_for<4>([&](auto m) VEK_INLINE_LAMBDA {
    static_for<H>([&](auto ii) VEK_INLINE_LAMBDA {
      constexpr int i = decltype(ii)::value, e0 = decltype(m)::value * 2 * i, e1 = e0 + decltype(m)::value;
      constexpr bool low_full = factor_of(M, N, m, 2 * i) == factor::full;
      constexpr bool high_full = factor_of(M, N, m, 2 * i + 1) == factor::full;
      static_assert(!low_full || high_full);
      if constexpr (high_full) {
        f4 t = twiddle_pair<D>(y[m][ii], cos_of<float, N>(e0), sin_of<float, N>(e0), cos_of<float, N>(e1),
                               sin_of<float, N>(e1));
        y[m][ii] = low_full ? t : sse::as_f4(sse::move_low(sse::as_d2(t), sse::as_d2(y[m][ii])));
      }
    });
  });
  constexpr method inner = M == method::blocks ? method::blocks : method::shared_products;
  constexpr scale_at inner_scale = S == scale_at::last_butterfly ? S : scale_at::none;
  static_for<2>([&](auto mm) VEK_INLINE_LAMBDA {
    constexpr int m = 2 * decltype(mm)::value;
    f4 u[Q], out[Q];
    static_for<H>([&](auto i) VEK_INLINE_LAMBDA {
      u[2 * i] = sse::movelh(y[m][i], y[m + 1][i]);
      u[2 * i + 1] = sse::movehl(y[m + 1][i], y[m][i]);
    });
    transform<Q, D, inner, inner_scale>(u, out, scale);
    static_for<Q>([&](auto q) VEK_INLINE_LAMBDA { X[decltype(mm)::value * Q + q] = out[q]; });
  });
}

// ---- alignment ----

template <class... P>
VEK_INLINE bool all_16_byte_aligned(const P*... p) {
  return ((reinterpret_cast<std::uintptr_t>(p) | ...) & 15) == 0;
}

}  // namespace vek::fft_small
