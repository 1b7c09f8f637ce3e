// The pieces of the prime-factor engine that its interleaved, split-complex and real files share:
// the precision traits, the work-area layouts (interleaved; two- or four-lane split groups), the
// twiddle-table forms and where a column's entries lie in them, the butterflies of the interleaved
// kernels in their one order (pfa_engine.cpp states it), the ports through which a first pass
// reads and a last pass writes, and the first-pass and twiddle-pass bodies over any port.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "primitives/dft/dft_plan.hpp"
#include "primitives/dft/dft_spec.hpp"
#include "primitives/dft/pfa_constants.hpp"
#include "primitives/dft/pfa_roots.hpp"

namespace vek::dft::pfa {

using i32 = std::int32_t;
template <class R>
using cx = complex_t<R>;

// ---- precision traits ----

template <class R>
struct traits {
  static constexpr int threshold = rules_of<R>.depth_first;  // values of a breadth-first sub-transform
  static constexpr int width = sizeof(R) == 8 ? 2 : 4;       // values per lane-layout entry
  static constexpr int value_bytes = 2 * sizeof(R);
  // Whether data of remaining length m (or of length N) lies in the lane layout.
  static constexpr bool lane_data(std::int64_t m) { return m % width == 0; }
  // Whether a first pass of radix q writes the lane layout (only in a transform that keeps it).
  static constexpr bool lane_first(int q) { return q % width == 0; }
};

// ---- layouts ----

enum class lay { interleaved, lane };

// Offset, in reals, of the real part of value v; the imaginary part follows at + step.
template <class R, lay L>
VEK_INLINE std::int64_t re_at(std::int64_t v) {
  if constexpr (L == lay::interleaved) {
    return 2 * v;
  } else {
    constexpr int w = traits<R>::width;
    return 2 * w * (v / w) + v % w;
  }
}
template <class R, lay L>
inline constexpr int im_step = L == lay::interleaved ? 1 : traits<R>::width;

template <class R, lay L>
VEK_INLINE cx<R> get(const R* base, std::int64_t v) {
  const std::int64_t o = re_at<R, L>(v);
  return cx<R>{base[o], base[o + im_step<R, L>]};
}
template <class R, lay L>
VEK_INLINE void put(R* base, std::int64_t v, cx<R> z) {
  const std::int64_t o = re_at<R, L>(v);
  base[o] = z.re;
  base[o + im_step<R, L>] = z.im;
}

// ---- twiddle-table forms ----

// Every ordinary form is a grouping of columns: `group` consecutive columns share an entry of
// `group` values per row (split: their real parts, then their imaginary parts; else interleaved
// values); `full` forms hold rows 0 … p − 1, the others rows 1 … p − 1; `shift` forms start with
// column 1 (column 0's place, the first p − 1 slots, unwritten). So column k's entries begin at
// slot k·(rows) in every form. The digit-order column form of out-of-order plans is the
// column form (group 1) of the digit-reversed columns.
struct form {
  int group;
  bool split;
  bool full;
  bool shift;
};

// The form of a stage of radix p and remaining length m of an ordinary plan.
template <class R>
constexpr form form_of(int p, std::int64_t m, bool real_input) {
  const bool full = p > 13;
  if constexpr (sizeof(R) == 8) {
    if (m % 2 == 0) return {2, true, full, false};                         // pair form, full pair form
    if (full) return {1, false, true, false};                              // full column form
    if ((p == 3 || p == 5) && !real_input) return {2, true, false, true};  // shifted pair form
    return {1, false, false, false};                                       // column form
  } else {
    if (m % 4 == 0) return {4, true, full, false};    // group form, full group form
    if (full) return {1, false, true, false};         // full column form
    if (m % 4 == 2) return {2, false, false, false};  // interleaved pair form
    if (!real_input) return {2, false, false, true};  // its odd variant
    return {1, false, false, false};                  // column form
  }
}

// Where the twiddles of column k lie in a table of form f and radix p (k ≥ f.shift): Re T(k, r) at
// re(r) reals, Im T(k, r) im_step reals after it; the rows follow one another 2·group reals apart.
struct column_slots {
  std::int64_t first;  // re(0), or where row 0 would lie in a form without it
  std::int64_t row_step, im_step;
  VEK_INLINE std::int64_t re(int r) const { return first + r * row_step; }
  VEK_INLINE std::int64_t im(int r) const { return first + r * row_step + im_step; }
};
VEK_INLINE column_slots slots_of(const form& f, int p, std::int64_t k) {
  const std::int64_t kk = k - (f.shift ? 1 : 0);
  const std::int64_t c = kk / f.group, l = kk % f.group;
  const int rows = f.full ? p : p - 1;
  const std::int64_t s = (f.shift ? rows : 0) + f.group * (c * rows - (f.full ? 0 : 1));
  const std::int64_t first = f.split ? 2 * s + l : 2 * (s + l);
  return {first, 2 * std::int64_t(f.group), f.split ? f.group : 1};
}

// ---- values of the butterflies ----

// A dedicated butterfly works on one complex value (cx<R>) or on one value per lane of a register
// (lanes_cx: the lanes' real parts in re, their imaginary parts in im). Every operation below is
// the same per lane, so each lane of a lanes_cx computes the bits of the cx<R> form.
template <class R>
struct lanes_cx {
  sse::reg<R> re, im;
};
// One complex value (vek_complex16 or vek_complex8).
template <class V>
concept one_value = is_complex_v<V>;

template <one_value V>
VEK_INLINE V v_add(V a, V b) {
  return vek::add(a, b);
}
template <one_value V>
VEK_INLINE V v_sub(V a, V b) {
  return vek::sub(a, b);
}
template <one_value V>
VEK_INLINE V v_scale(decltype(V::re) c, V z) {
  return V{c * z.re, c * z.im};
}
// A + i·B and A − i·B.
template <one_value V>
VEK_INLINE V v_plus_i(V A, V B) {
  return V{A.re - B.im, A.im + B.re};
}
template <one_value V>
VEK_INLINE V v_minus_i(V A, V B) {
  return V{A.re + B.im, A.im - B.re};
}
template <class R>
VEK_INLINE lanes_cx<R> v_add(lanes_cx<R> a, lanes_cx<R> b) {
  return {sse::add(a.re, b.re), sse::add(a.im, b.im)};
}
template <class R>
VEK_INLINE lanes_cx<R> v_sub(lanes_cx<R> a, lanes_cx<R> b) {
  return {sse::sub(a.re, b.re), sse::sub(a.im, b.im)};
}
template <class R>
VEK_INLINE lanes_cx<R> v_scale(R c, lanes_cx<R> z) {
  const sse::reg<R> cc = sse::splat(c);
  return {sse::mul(cc, z.re), sse::mul(cc, z.im)};
}
template <class R>
VEK_INLINE lanes_cx<R> v_plus_i(lanes_cx<R> A, lanes_cx<R> B) {
  return {sse::sub(A.re, B.im), sse::add(A.im, B.re)};
}
template <class R>
VEK_INLINE lanes_cx<R> v_minus_i(lanes_cx<R> A, lanes_cx<R> B) {
  return {sse::add(A.re, B.im), sse::sub(A.im, B.re)};
}

// j·z, the exact quarter turn: −i·z forward, +i·z inverse (an exchange and a sign change).
template <bool Inv, one_value V>
VEK_INLINE V v_quarter(V z) {
  if constexpr (Inv)
    return V{-z.im, z.re};
  else
    return V{z.im, -z.re};
}
template <bool Inv, class R>
VEK_INLINE lanes_cx<R> v_quarter(lanes_cx<R> z) {
  if constexpr (Inv)
    return {sse::negate(z.im), z.re};
  else
    return {z.im, sse::negate(z.re)};
}

// The value (re, im) in the form V.
template <class V, class R>
VEK_INLINE V splat_value(R re, R im) {
  if constexpr (std::is_same_v<V, cx<R>>)
    return cx<R>{re, im};
  else
    return V{sse::splat(re), sse::splat(im)};
}

// ---- butterflies ----

// z·t forward, conj(t)·z inverse: (zr·tr − zi·ti, zr·ti + zi·tr), (tr·zr + ti·zi, tr·zi − ti·zr).
template <class R, bool Inv>
VEK_INLINE cx<R> twiddle(cx<R> z, cx<R> t) {
  if constexpr (Inv)
    return vek::mul_conj(t, z);
  else
    return vek::mul(z, t);
}
template <class R, bool Inv>
VEK_INLINE lanes_cx<R> twiddle(lanes_cx<R> z, lanes_cx<R> t) {
  using namespace sse;
  if constexpr (Inv)
    return {add(mul(t.re, z.re), mul(t.im, z.im)), sub(mul(t.re, z.im), mul(t.im, z.re))};
  else
    return {sub(mul(z.re, t.re), mul(z.im, t.im)), add(mul(z.re, t.im), mul(z.im, t.re))};
}

// z times the constant root (c, s) forward, times its conjugate inverse: the twiddle product above.
template <class R, bool Inv, class V>
VEK_INLINE V v_rotate(V z, R c, R s) {
  if constexpr (std::is_same_v<V, cx<R>>)
    return twiddle<R, Inv>(z, cx<R>{c, s});
  else
    return twiddle<R, Inv>(z, lanes_cx<R>{sse::splat(c), sse::splat(s)});
}

// The odd p-point DFT of a[0 … p−1] (overwritten by the sums and differences), each output handed
// to out(s, X_s) as it is finished, X_0 first.
template <class R, bool Inv, class Roots, class Out>
VEK_INLINE void odd_dft(cx<R>* a, int p, const Roots& roots, Out&& out) {
  const int h = (p - 1) / 2;
  cx<R> x0 = a[0];
  for (int j = 1; j <= h; ++j) {
    const cx<R> u = a[j], v = a[p - j];
    a[j] = vek::add(u, v);
    a[p - j] = vek::sub(u, v);
    x0 = vek::add(x0, a[j]);
  }
  out(0, x0);
  for (int k = 1; k <= h; ++k) {
    cx<R> A = a[0];
    cx<R> B{R(0), R(0)};
    int q = 0;
    for (int j = 1; j <= h; ++j) {
      q += k;
      if (q >= p) q -= p;
      const R c = roots.c(q), s = roots.s(q);
      A = cx<R>{A.re + c * a[j].re, A.im + c * a[j].im};
      const cx<R> sd{s * a[p - j].re, s * a[p - j].im};
      B = j == 1 ? sd : cx<R>{B.re + sd.re, B.im + sd.im};
    }
    const cx<R> lo{A.re - B.im, A.im + B.re}, hi{A.re + B.im, A.im - B.re};
    out(Inv ? p - k : k, lo);
    out(Inv ? k : p - k, hi);
  }
}

// odd_dft_fixed for a dedicated radix, unrolled, the root of each term chosen at compile time;
// over one value or one per lane. Radices 3 and 5 add x_0 first (X_0 = (x_0 + s_1) + s_2,
// A = (x_0 + c·s_1) + c·s_2), radices 7, 11 and 13 last: X_0 = ((s_1 + s_2) + …) + x_0,
// A_k = ((c_k1·s_1 + c_k2·s_2) + …) + x_0. B_k = (σ_k1·d_1 + σ_k2·d_2) + … in both, σ = −sin: the
// sum of the sine terms negated, exactly.
template <class R, int P, bool Inv, class V, class Out>
VEK_INLINE void odd_dft_fixed(V* a, Out&& out) {
  constexpr int h = (P - 1) / 2;
  constexpr bool x0_last = P >= 7;
  constexpr constant_roots<R, P> roots{};
  const V x0 = a[0];
  V y0 = x0;
  vek::static_for<h>([&](auto jj) VEK_INLINE_LAMBDA {
    constexpr int j = jj + 1;
    const V u = a[j], v = a[P - j];
    a[j] = v_add(u, v);
    a[P - j] = v_sub(u, v);
    if constexpr (x0_last && j == 1)
      y0 = a[j];
    else
      y0 = v_add(y0, a[j]);
  });
  if constexpr (x0_last) y0 = v_add(y0, x0);
  out(0, y0);
  vek::static_for<h>([&](auto kk) VEK_INLINE_LAMBDA {
    constexpr int k = kk + 1;
    V A = x0;
    V B{};
    vek::static_for<h>([&](auto jj) VEK_INLINE_LAMBDA {
      constexpr int j = jj + 1, q = j * k % P;
      const V cs = v_scale(roots.c(q), a[j]);
      if constexpr (x0_last && j == 1)
        A = cs;
      else
        A = v_add(A, cs);
      const V sd = v_scale(roots.s(q), a[P - j]);
      if constexpr (j == 1)
        B = sd;
      else
        B = v_add(B, sd);
    });
    if constexpr (x0_last) A = v_add(A, x0);
    const V lo = v_plus_i(A, B), hi = v_minus_i(A, B);
    out(Inv ? P - k : k, lo);
    out(Inv ? k : P - k, hi);
  });
}

// The P-point DFT of a dedicated radix, in place on z (one value or one per lane each).
template <class R, int P, bool Inv, class V>
VEK_INLINE void small_dft(V* z) {
  if constexpr (P == 2) {
    const V a = z[0], b = z[1];
    z[0] = v_add(a, b);
    z[1] = v_sub(a, b);
  } else if constexpr (P == 4) {
    const V P0 = v_add(z[0], z[2]), Q = v_sub(z[0], z[2]);
    const V U = v_add(z[1], z[3]), W = v_sub(z[1], z[3]);
    const V minus_iv = v_minus_i(Q, W), plus_iv = v_plus_i(Q, W);
    z[0] = v_add(P0, U);
    z[2] = v_sub(P0, U);
    z[1] = Inv ? plus_iv : minus_iv;
    z[3] = Inv ? minus_iv : plus_iv;
  } else {
    V a[P];
    for (int t = 0; t < P; ++t) a[t] = z[t];
    odd_dft_fixed<R, P, Inv>(a, [&](int s, V v) VEK_INLINE_LAMBDA { z[s] = v; });
  }
}

// ---- the first-pass forms of radices 6, 8 and 16 ----
// Over one value or one per lane; every product is a complex value times a real constant
// (v_scale) or, in the single-precision decimation-in-time forms, times a root (v_rotate).

// Radix 6 as 3 × 2 without twiddles: A = DFT3(x_0, x_2, x_4), B = DFT3(x_3, x_5, x_1), X_k =
// A_(k mod 3) ± B_(k mod 3), the sign (−1)^k. Four products (two per 3-point transform).
template <class R, bool Inv, class V>
VEK_INLINE void form_pfa6(V* z) {
  V A[3] = {z[0], z[2], z[4]}, B[3] = {z[3], z[5], z[1]};
  small_dft<R, 3, Inv>(A);
  small_dft<R, 3, Inv>(B);
  z[0] = v_add(A[0], B[0]);
  z[3] = v_sub(A[0], B[0]);
  z[4] = v_add(A[1], B[1]);
  z[1] = v_sub(A[1], B[1]);
  z[2] = v_add(A[2], B[2]);
  z[5] = v_sub(A[2], B[2]);
}

// Radix 8 by decimation in frequency: S_m = x_m + x_(m+4), D_m = x_m − x_(m+4); the even outputs
// the 4-point transform of S, the odd ones that of D_0, w·D_1, w²·D_2, w³·D_3, w = exp(∓iπ/4),
// formed from c·D_1 and c·D_3 (c = √½) by sums and quarter turns. Two products.
template <class R, bool Inv, class V>
VEK_INLINE void form_dif8(V* x) {
  const R c = radix_roots<R, 8>::c[1];
  auto j = [](V z) VEK_INLINE_LAMBDA { return v_quarter<Inv>(z); };
  V S[4], D[4];
  for (int m = 0; m < 4; ++m) S[m] = v_add(x[m], x[m + 4]), D[m] = v_sub(x[m], x[m + 4]);
  const V s02 = v_add(S[0], S[2]), s13 = v_add(S[1], S[3]), t02 = v_sub(S[0], S[2]);
  const V t13 = j(v_sub(S[1], S[3]));
  const V g1 = v_scale(c, D[1]), g3 = v_scale(c, D[3]);
  const V gm = v_sub(g1, g3), gp = v_add(g1, g3);
  const V a = v_add(D[0], gm), b = j(v_add(D[2], gp));
  const V a2 = v_sub(D[0], gm), b2 = j(v_sub(D[2], gp));
  x[0] = v_add(s02, s13);
  x[4] = v_sub(s02, s13);
  x[2] = v_add(t02, t13);
  x[6] = v_sub(t02, t13);
  x[1] = v_add(a, b);
  x[7] = v_sub(a, b);
  x[3] = v_sub(a2, b2);
  x[5] = v_add(a2, b2);
}

// Radix 16 as 4 × 4 (double): the 4-point transforms Y_r of the residue classes r and their
// twiddles W^(r·k) from real-constant products: Y_r[2] of classes 1 and 3 times √½; of
// e_r = x_r − x_(r+8) and x_(r+4) − x_(r+12), class 2's times √½, those of classes 1 and 3 times
// cos(π/8) and sin(π/8) = cos(3π/8) (four each), so that Y_r[1] and Y_r[3] are never formed; every
// other factor is ±1 or a quarter turn. Twelve products, four by each constant.
template <class R, bool Inv, class V>
VEK_INLINE void form_dif16(V* x) {
  const R c = radix_roots<R, 16>::c[2], c1 = radix_roots<R, 16>::c[1], c3 = radix_roots<R, 16>::c[3];
  auto j = [](V z) VEK_INLINE_LAMBDA { return v_quarter<Inv>(z); };
  V S[8], D[8];
  for (int m = 0; m < 8; ++m) S[m] = v_add(x[m], x[m + 8]), D[m] = v_sub(x[m], x[m + 8]);
  V P[4], Q[4];
  for (int m = 0; m < 4; ++m) P[m] = v_add(S[m], S[m + 4]), Q[m] = v_sub(S[m], S[m + 4]);
  const V p02 = v_add(P[0], P[2]), p13 = v_add(P[1], P[3]), q02 = v_sub(P[0], P[2]), q13 = j(v_sub(P[1], P[3]));
  x[0] = v_add(p02, p13);
  x[8] = v_sub(p02, p13);
  x[4] = v_add(q02, q13);
  x[12] = v_sub(q02, q13);
  const V u1 = v_scale(c, Q[1]), u3 = v_scale(c, Q[3]);
  const V Vm = v_sub(u1, u3), U = v_add(u1, u3);
  const V qv = v_add(Q[0], Vm), qu = j(v_add(Q[2], U)), qw = v_sub(Q[0], Vm), qx = j(v_sub(Q[2], U));
  x[2] = v_add(qv, qu);
  x[14] = v_sub(qv, qu);
  x[10] = v_add(qw, qx);
  x[6] = v_sub(qw, qx);
  const V a2 = v_scale(c, D[2]), a6 = v_scale(c, D[6]);
  const V am = v_sub(a2, a6), ap = v_add(a2, a6);
  const V v = v_add(D[0], am), z = v_sub(D[0], am), F = v_add(D[4], ap), G = v_sub(ap, D[4]);
  const V b1 = v_sub(v_scale(c1, D[1]), v_scale(c3, D[5])), b3 = v_sub(v_scale(c3, D[3]), v_scale(c1, D[7]));
  const V e1 = v_add(v_scale(c1, D[5]), v_scale(c3, D[1])), e3 = v_add(v_scale(c3, D[7]), v_scale(c1, D[3]));
  const V B = v_add(b1, b3), E = v_add(e1, e3), H = v_sub(e3, e1), K = v_sub(b3, b1);
  const V vb = v_add(v, B), ef = j(v_add(E, F)), vB = v_sub(v, B), fe = j(v_sub(F, E));
  const V zh = v_add(z, H), gk = j(v_add(G, K)), zH = v_sub(z, H), kg = j(v_sub(K, G));
  x[1] = v_add(vb, ef);
  x[15] = v_sub(vb, ef);
  x[9] = v_add(vB, fe);
  x[7] = v_sub(vB, fe);
  x[5] = v_sub(zh, gk);
  x[11] = v_add(zh, gk);
  x[3] = v_sub(zH, kg);
  x[13] = v_add(zH, kg);
}

// exp(∓2πi·e/n) of the decimation-in-time forms, from the nearest roots of the first half circle
// (the second half their exact negations).
template <class R, int N>
VEK_INLINE void half_circle_root(int e, R& c, R& s) {
  constexpr int H = N / 2;
  c = e < H ? radix_roots<R, N>::c[e] : -radix_roots<R, N>::c[e - H];
  s = e < H ? radix_roots<R, N>::s[e] : -radix_roots<R, N>::s[e - H];
}

// Radices 8 and 16 by decimation in time over 4-point transforms (radix 16 in single precision; radix
// 8 in this form serves the split first passes' order and the counting tests): the N/4
// transforms Z_q of x_q, x_(q+N/4), x_(q+N/2), x_(q+3N/4); for q ≥ 1 every value Z_q[r] (r = 0 … 3,
// r = 0 by 1 + 0i) times the root exp(∓2πi·q·r/N); then the last 2- or 4-point combination over q.
// 4·(N/4 − 1) root products: 4 for radix 8, 12 for radix 16.
template <class R, int N, bool Inv, class V>
VEK_INLINE void form_dit(V* x) {
  constexpr int G = N / 4;
  auto four = [](V& a0, V& a1, V& a2, V& a3) VEK_INLINE_LAMBDA {
    const V p = v_add(a0, a2), q = v_sub(a0, a2), u = v_add(a1, a3), v = v_quarter<Inv>(v_sub(a1, a3));
    a0 = v_add(p, u);
    a2 = v_sub(p, u);
    a1 = v_add(q, v);
    a3 = v_sub(q, v);
  };
  V Z[G][4];
  for (int q = 0; q < G; ++q) {
    for (int r = 0; r < 4; ++r) Z[q][r] = x[q + G * r];
    four(Z[q][0], Z[q][1], Z[q][2], Z[q][3]);
    if (q > 0)
      for (int r = 0; r < 4; ++r) {
        R c, s;
        half_circle_root<R, N>(q * r, c, s);
        Z[q][r] = v_rotate<R, Inv>(Z[q][r], c, s);
      }
  }
  for (int r = 0; r < 4; ++r) {
    if constexpr (G == 2) {
      x[r] = v_add(Z[0][r], Z[1][r]);
      x[r + 4] = v_sub(Z[0][r], Z[1][r]);
    } else {
      const V s02 = v_add(Z[0][r], Z[2][r]), s13 = v_add(Z[1][r], Z[3][r]);
      const V t02 = v_sub(Z[0][r], Z[2][r]), t13 = v_quarter<Inv>(v_sub(Z[1][r], Z[3][r]));
      x[r] = v_add(s02, s13);
      x[r + 8] = v_sub(s02, s13);
      x[r + 4] = v_add(t02, t13);
      x[r + 12] = v_sub(t02, t13);
    }
  }
}

// The first-pass butterfly of radix P, in place: radices 2 to 5 and 7 to 13 as the twiddle
// passes compute them; 6 as 3 × 2; 8 by decimation in frequency, every transform of a block (so a
// transform's bits do not depend on its place in the block); 16 as 4 × 4 (single precision by
// decimation in time with root products).
template <class R, int P, bool Inv, class V>
VEK_INLINE void first_dft(V* z) {
  if constexpr (P == 6)
    form_pfa6<R, Inv>(z);
  else if constexpr (P == 8)
    form_dif8<R, Inv>(z);
  else if constexpr (P == 16 && sizeof(R) == 8)
    form_dif16<R, Inv>(z);
  else if constexpr (P == 16)
    form_dit<R, 16, Inv>(z);
  else
    small_dft<R, P, Inv>(z);
}

// ---- ports: where a first pass reads the input and the last pass writes the result ----

// Interleaved complex values.
template <class R>
struct interleaved_in {
  const cx<R>* p;
  VEK_INLINE cx<R> at(std::int64_t i) const { return p[i]; }
  VEK_INLINE interleaved_in shifted(std::int64_t d) const { return {p + d}; }
  const void* id() const { return p; }
};
template <class R>
struct interleaved_out {
  cx<R>* p;
  VEK_INLINE void put(std::int64_t v, cx<R> z) const { p[v] = z; }
  const void* id() const { return p; }
  static constexpr bool lane_stores = sizeof(R) == 8;
  VEK_INLINE void put_lanes(std::int64_t v, lanes_cx<R> z) const {  // double: values v, v + 1
    sse::storeu(&p[v].re, sse::unpacklo(z.re, z.im));
    sse::storeu(&p[v + 1].re, sse::unpackhi(z.re, z.im));
  }
};
// Split complex: real parts and imaginary parts in two arrays.
template <class R>
struct split_in {
  const R* re;
  const R* im;
  VEK_INLINE cx<R> at(std::int64_t i) const { return cx<R>{re[i], im[i]}; }
  VEK_INLINE split_in shifted(std::int64_t d) const { return {re + d, im + d}; }
  const void* id() const { return re; }
};
template <class R>
struct split_out {
  R* re;
  R* im;
  VEK_INLINE void put(std::int64_t v, cx<R> z) const {
    re[v] = z.re;
    im[v] = z.im;
  }
  const void* id() const { return re; }
  static constexpr bool lane_stores = true;
  VEK_INLINE void put_lanes(std::int64_t v, lanes_cx<R> z) const {
    sse::storeu(re + v, z.re);
    sse::storeu(im + v, z.im);
  }
};
// A work area in a layout, from an offset in values.
template <class R, lay L>
struct area_out {
  R* p;
  VEK_INLINE void put(std::int64_t v, cx<R> z) const { vek::dft::pfa::put<R, L>(p, v, z); }
  static constexpr bool lane_stores = L == lay::lane || sizeof(R) == 8;
  VEK_INLINE void put_lanes(std::int64_t v, lanes_cx<R> z) const {  // lane: v a multiple of the width
    if constexpr (L == lay::lane) {
      R* e = p + re_at<R, L>(v);
      sse::storeu(e, z.re);
      sse::storeu(e + traits<R>::width, z.im);
    } else {
      sse::storeu(p + 2 * v, sse::unpacklo(z.re, z.im));
      sse::storeu(p + 2 * v + 2, sse::unpackhi(z.re, z.im));
    }
  }
};

// Values v … v + width − 1 of z into a port, by vector stores where the port has them.
template <class R, class Out>
VEK_INLINE void put_lanes(const Out& out, std::int64_t v, const lanes_cx<R>& z) {
  if constexpr (requires { Out::lane_stores; }) {
    if constexpr (Out::lane_stores) return out.put_lanes(v, z);
  }
  constexpr int w = traits<R>::width;
  alignas(16) R re[w], im[w];
  sse::store(re, z.re);
  sse::store(im, z.im);
  for (int l = 0; l < w; ++l) out.put(v + l, cx<R>{re[l], im[l]});
}

// ---- first passes ----

// One input of n ≤ width transforms as one lane each: the values at a, a + stride, …, a + (n − 1)·stride
// (double: 16-byte loads; single: 8-byte loads), the lanes past n repeating the last. Only the
// values named are read, so a source that ends at its last value is never read past.
template <class R>
VEK_INLINE lanes_cx<R> gather_lanes(const R* a, std::int64_t stride, int n) {
  const std::int64_t s1 = n > 1 ? stride : 0;
  if constexpr (sizeof(R) == 8) {
    const sse::d2 u = sse::loadu(a), v = sse::loadu(a + 2 * s1);
    return {sse::unpacklo(u, v), sse::unpackhi(u, v)};
  } else {
    const std::int64_t s2 = n > 2 ? 2 * stride : s1, s3 = n > 3 ? 3 * stride : s2;
    const sse::f4 u = sse::load_high_half(sse::load_pair(a), a + 2 * s1);
    const sse::f4 v = sse::load_high_half(sse::load_pair(a + 2 * s2), a + 2 * s3);
    return {sse::shuffle<0, 2, 0, 2>(u, v), sse::shuffle<1, 3, 1, 3>(u, v)};
  }
}

// The results z[0 … Q−1] of the first n ≤ width lanes' transforms as values o + l·Q + s of d
// (lane l), in the layout L: interleaved values by 16-byte (double) or 8-byte (single) stores; the
// lane layout by its pairs (double) or groups of four (single) of each transform. Nothing is
// written for the lanes past n.
template <class R, int Q, lay L>
VEK_INLINE void scatter_lanes(R* d, std::int64_t o, lanes_cx<R>* z, int n) {
  if constexpr (sizeof(R) == 8) {
    if constexpr (L == lay::lane) {
      for (int s = 0; s < Q; s += 2) {
        R* e0 = d + re_at<R, L>(o + s);
        sse::storeu(e0, sse::unpacklo(z[s].re, z[s + 1].re));
        sse::storeu(e0 + 2, sse::unpacklo(z[s].im, z[s + 1].im));
        if (n < 2) continue;
        R* e1 = d + re_at<R, L>(o + Q + s);
        sse::storeu(e1, sse::unpackhi(z[s].re, z[s + 1].re));
        sse::storeu(e1 + 2, sse::unpackhi(z[s].im, z[s + 1].im));
      }
    } else {
      for (int s = 0; s < Q; ++s) {
        sse::storeu(d + 2 * (o + s), sse::unpacklo(z[s].re, z[s].im));
        if (n > 1) sse::storeu(d + 2 * (o + Q + s), sse::unpackhi(z[s].re, z[s].im));
      }
    }
  } else {
    if constexpr (L == lay::lane) {
      for (int s = 0; s < Q; s += 4) {
        sse::f4 re[4] = {z[s].re, z[s + 1].re, z[s + 2].re, z[s + 3].re};
        sse::f4 im[4] = {z[s].im, z[s + 1].im, z[s + 2].im, z[s + 3].im};
        sse::transpose_lanes(re);
        sse::transpose_lanes(im);
        for (int l = 0; l < n; ++l) {
          R* e = d + re_at<R, L>(o + l * Q + s);
          sse::storeu(e, re[l]);
          sse::storeu(e + 4, im[l]);
        }
      }
    } else {
      for (int s = 0; s < Q; ++s) {
        const sse::f4 lo = sse::unpacklo(z[s].re, z[s].im), hi = sse::unpackhi(z[s].re, z[s].im);
        sse::store_pair(d + 2 * (o + s), lo);
        if (n > 1) sse::store_high_pair(d + 2 * (o + Q + s), lo);
        if (n > 2) sse::store_pair(d + 2 * (o + 2 * Q + s), hi);
        if (n > 3) sse::store_high_pair(d + 2 * (o + 3 * Q + s), hi);
      }
    }
  }
}

// Blocks j and DFTs k of radix Q: inputs src[index[j] + k·stride + t·count·stride], outputs the
// values (j·count + k)·Q + s of dst in the layout of the radix. The transforms go the lane width
// at a time, one per lane, the last step of a block on the transforms left (each lane computes the
// bits of the one-transform form). Counts or blocks of 0 or below write nothing. Split inputs take
// the split engine's first passes (pfa_split.hpp).
template <class R, int Q, bool Inv>
void first_pass(interleaved_in<R> src, std::int64_t stride, cx<R>* dst, std::int64_t count, std::int64_t blocks,
                const i32* index) {
  constexpr lay L = traits<R>::lane_first(Q) ? lay::lane : lay::interleaved;
  constexpr int w = traits<R>::width;
  R* d = reinterpret_cast<R*>(dst);
  const std::int64_t step = count * stride;
  for (std::int64_t j = 0; j < blocks; ++j) {
    // n transforms from k: the full steps with n = width (a constant once inlined), then the rest.
    auto transforms = [&](std::int64_t k, int n) VEK_INLINE_LAMBDA {
      const R* a = &src.p[index[j] + k * stride].re;
      lanes_cx<R> z[Q];
      for (int t = 0; t < Q; ++t) z[t] = gather_lanes<R>(a + 2 * t * step, stride, n);
      first_dft<R, Q, Inv>(z);
      scatter_lanes<R, Q, L>(d, (j * count + k) * Q, z, n);
    };
    std::int64_t k = 0;
    for (; k + w <= count; k += w) transforms(k, w);
    if (k < count) {
      if constexpr (sizeof(R) == 8) {
        // One double transform left: its values one at a time (16-byte loads of whole values).
        cx<R> z[Q];
        for (int t = 0; t < Q; ++t) z[t] = src.at(index[j] + k * stride + t * step);
        first_dft<R, Q, Inv>(z);
        const std::int64_t o = (j * count + k) * Q;
        for (int s = 0; s < Q; ++s) put<R, L>(d, o + s, z[s]);
      } else {
        transforms(k, int(count - k));
      }
    }
  }
}

// One block of count q-point DFTs of an odd radix without a dedicated kernel, interleaved output.
// A radix below 1 reads and writes nothing.
template <class R, bool Inv, class In>
void generic_first_pass(In src, int stride, cx<R>* dst, int q, int count, const void* direct, void* scratch) {
  with_table_roots<R>(direct, q, [&](const table_roots<R>& roots) VEK_INLINE_LAMBDA {
    auto* a = static_cast<cx<R>*>(scratch);
    const std::int64_t step = std::int64_t(count) * stride;
    for (int k = 0; k < count; ++k) {
      for (int t = 0; t < q; ++t) a[t] = src.at(k * std::int64_t(stride) + t * step);
      cx<R>* y = dst + std::int64_t(k) * q;
      odd_dft<R, Inv>(a, q, roots, [&](int s, cx<R> v) VEK_INLINE_LAMBDA { y[s] = v; });
    }
  });
}

// ---- twiddle passes ----

// The columns k0 … k0 + g − 1 of one block at x (reals, layout LI) into out: gathered into a (g·p
// values), multiplied by their twiddles, transformed, each result handed to out.put(s·m + k, X_s).
template <class R, bool Inv, lay LI, class Out, class Dft>
VEK_INLINE void column_group(const R* x, const Out& out, int p, std::int64_t m, std::int64_t k0, int g, const R* tw,
                             const form& f, cx<R>* a, Dft&& dft) {
  for (int l = 0; l < g; ++l) {
    const std::int64_t k = k0 + l;
    cx<R>* col = a + l * p;
    col[0] = get<R, LI>(x, k);
    if (k == 0 && (f.shift || LI == lay::interleaved)) {
      for (int r = 1; r < p; ++r) col[r] = get<R, LI>(x, r * m + k);
    } else {
      const column_slots cs = slots_of(f, p, k);
      const R* t = tw + cs.first;
      for (int r = 1; r < p; ++r)
        col[r] = twiddle<R, Inv>(get<R, LI>(x, r * m + k), cx<R>{t[r * cs.row_step], t[r * cs.row_step + cs.im_step]});
    }
  }
  for (int l = 0; l < g; ++l) {
    const std::int64_t k = k0 + l;
    dft(a + l * p, [&](int s, cx<R> v) VEK_INLINE_LAMBDA { out.put(s * m + k, v); });
  }
}

// A dedicated radix's butterflies, as the register bodies below take them from their Dft type:
// Dft::wide on the columns that lie one per lane of a pair or group (lane_columns, pair_columns),
// Dft::narrow on the others (column_zero, quad_columns); dedicated_radix<Dft> names the radix.
template <class R, int P, bool Inv>
struct dedicated_dft;
template <class Dft>
inline constexpr int dedicated_radix = 0;
template <class R, int P, bool Inv>
inline constexpr int dedicated_radix<dedicated_dft<R, P, Inv>> = P;

// The columns k0 … k0 + width − 1 of a lane-layout block, one per lane: each lane computes the
// bits of column_group's one-column form.
template <class R, int P, bool Inv, class Dft, class Out>
VEK_INLINE void lane_columns(const R* x, const Out& out, std::int64_t m, std::int64_t k0, const R* tw,
                             const column_slots& cs) {
  constexpr int w = traits<R>::width;
  lanes_cx<R> col[P];
  for (int r = 0; r < P; ++r) {
    const R* e = x + re_at<R, lay::lane>(r * m + k0);
    const lanes_cx<R> v{sse::loadu(e), sse::loadu(e + w)};
    col[r] = r == 0 ? v : twiddle<R, Inv>(v, lanes_cx<R>{sse::loadu(tw + cs.re(r)), sse::loadu(tw + cs.im(r))});
  }
  Dft::wide(col);
  for (int s = 0; s < P; ++s) put_lanes<R>(out, s * m + k0, col[s]);
}

// Columns k and k + 1 (k ≥ 1) of an interleaved double block, one per lane; Paired: the two
// columns share a split entry of the table (the shifted pair form), else each has its own.
template <class R, int P, bool Inv, class Dft, bool Paired, class Out>
VEK_INLINE void pair_columns(const R* x, const Out& out, std::int64_t m, std::int64_t k, const R* tw,
                             const column_slots& c0, const column_slots& c1) {
  lanes_cx<R> col[P];
  for (int r = 0; r < P; ++r) {
    const R* e = x + 2 * (r * m + k);
    const sse::d2 a = sse::loadu(e), b = sse::loadu(e + 2);
    const lanes_cx<R> v{sse::unpacklo(a, b), sse::unpackhi(a, b)};
    if (r == 0)
      col[r] = v;
    else if constexpr (Paired)
      col[r] = twiddle<R, Inv>(v, lanes_cx<R>{sse::loadu(tw + c0.re(r)), sse::loadu(tw + c0.im(r))});
    else
      col[r] = twiddle<R, Inv>(v,
                               lanes_cx<R>{sse::set_lanes(tw[c0.re(r)], tw[c1.re(r)]),
                                           sse::set_lanes(tw[c0.im(r)], tw[c1.im(r)])});
  }
  Dft::wide(col);
  for (int s = 0; s < P; ++s) put_lanes<R>(out, s * m + k, col[s]);
}

// Column 0 of an interleaved double block, without products, in both lanes.
template <class R, int P, bool Inv, class Dft, class Out>
VEK_INLINE void column_zero(const R* x, const Out& out, std::int64_t m) {
  lanes_cx<R> col[P];
  for (int r = 0; r < P; ++r) col[r] = lanes_cx<R>{sse::load_dup(x + 2 * r * m), sse::load_dup(x + 2 * r * m + 1)};
  Dft::narrow(col);
  for (int s = 0; s < P; ++s) out.put(s * m, cx<R>{sse::low(col[s].re), sse::low(col[s].im)});
}

// Columns k … k + 3 of an interleaved single block (m not a multiple of 4), one per lane, the
// lanes past column m − 1 repeating it and left unwritten; the table in its pair-interleaved form
// (shifted by one column when m is odd). Column 0 takes no product when m is odd (its entries are
// not in the table); with an even m it is multiplied by its entries like every column.
template <class R, int P, bool Inv, class Dft, class Out>
VEK_INLINE void quad_columns(const R* x, const Out& out, std::int64_t m, std::int64_t k, const R* tw) {
  const int shift = int(m % 2);
  std::int64_t kk[4], first[4];
  for (int l = 0; l < 4; ++l) {
    kk[l] = std::min<std::int64_t>(k + l, m - 1);
    const std::int64_t c = kk[l] - shift, s = shift * (P - 1) + 2 * ((c >> 1) * (P - 1) - 1);
    first[l] = 2 * (s + (c & 1));
  }
  lanes_cx<R> col[P] = {};  // every row is set below (the initialisation is dead)
  for (int r = 0; r < P; ++r) {
    const R* e = x + 2 * r * m;
    const lanes_cx<R> v{sse::set_lanes(e[2 * kk[0]], e[2 * kk[1]], e[2 * kk[2]], e[2 * kk[3]]),
                        sse::set_lanes(e[2 * kk[0] + 1], e[2 * kk[1] + 1], e[2 * kk[2] + 1], e[2 * kk[3] + 1])};
    if (r == 0) {
      col[r] = v;
      continue;
    }
    auto t = [&](int l, int part) VEK_INLINE_LAMBDA {
      return shift && kk[l] == 0 ? R(0) : tw[first[l] + 4 * r + part];
    };
    const lanes_cx<R> y = twiddle<R, Inv>(v,
                                          lanes_cx<R>{sse::set_lanes(t(0, 0), t(1, 0), t(2, 0), t(3, 0)),
                                                      sse::set_lanes(t(0, 1), t(1, 1), t(2, 1), t(3, 1))});
    col[r] = k == 0 && shift ? lanes_cx<R>{sse::move_low(y.re, v.re), sse::move_low(y.im, v.im)} : y;
  }
  Dft::narrow(col);
  for (int s = 0; s < P; ++s) {
    alignas(16) R re[4], im[4];
    sse::store(re, col[s].re);
    sse::store(im, col[s].im);
    for (int l = 0; l < 4 && k + l < m; ++l) out.put(s * m + k + l, cx<R>{re[l], im[l]});
  }
}

// One block of p·m values at x in the layout that m gives, into out; twiddles of form f. A
// remaining length of 0 or below is a block of no columns: nothing is read or written (column 0
// of an odd length is taken before any column loop tests m, so the test comes first, for the
// interleaved passes and the split last passes alike).
template <class R, bool Inv, class Out, class Dft>
VEK_INLINE void twiddle_block(const R* x, const Out& out, int p, std::int64_t m, const void* twiddles, const form& f,
                              cx<R>* a, Dft&& dft) {
  if (m <= 0) return;
  const R* tw = static_cast<const R*>(twiddles);
  using D = std::decay_t<Dft>;
  constexpr int P = dedicated_radix<D>;
  if constexpr (P > 0) {
    constexpr int w = traits<R>::width;
    if (traits<R>::lane_data(m)) {
      // Consecutive column groups' entries lie (rows)·2·width reals apart.
      column_slots cs = slots_of(f, P, 0);
      const std::int64_t advance = 2 * std::int64_t(w) * (f.full ? P : P - 1);
      for (std::int64_t k0 = 0; k0 < m; k0 += w, cs.first += advance) lane_columns<R, P, Inv, D>(x, out, m, k0, tw, cs);
      return;
    }
    if constexpr (sizeof(R) == 8) {
      // Column 0 alone, then the pairs (1, 2), (3, 4), … (m is odd); columns k and k + 2 lie
      // 2·2·(rows) reals apart in the column form and in the shifted pair form alike.
      column_zero<R, P, Inv, D>(x, out, m);
      if (m > 2) {
        column_slots c0 = slots_of(f, P, 1), c1 = slots_of(f, P, 2);
        const std::int64_t advance = 4 * std::int64_t(f.full ? P : P - 1);
        std::int64_t k = 1;
        if (f.split)
          for (; k + 1 < m; k += 2, c0.first += advance) pair_columns<R, P, Inv, D, true>(x, out, m, k, tw, c0, c0);
        else
          for (; k + 1 < m; k += 2, c0.first += advance, c1.first += advance)
            pair_columns<R, P, Inv, D, false>(x, out, m, k, tw, c0, c1);
        auto one_column = [](cx<R>* z, auto&& put) VEK_INLINE_LAMBDA {
          D::wide(z);
          for (int s = 0; s < P; ++s) put(s, z[s]);
        };
        for (; k < m; ++k) column_group<R, Inv, lay::interleaved>(x, out, p, m, k, 1, tw, f, a, one_column);
      }
      return;
    } else {
      for (std::int64_t k = 0; k < m; k += 4) quad_columns<R, P, Inv, D>(x, out, m, k, tw);
      return;
    }
  } else if (traits<R>::lane_data(m)) {
    constexpr int g = traits<R>::width;
    for (std::int64_t k0 = 0; k0 < m; k0 += g) column_group<R, Inv, lay::lane>(x, out, p, m, k0, g, tw, f, a, dft);
  } else {
    for (std::int64_t k = 0; k < m; ++k) column_group<R, Inv, lay::interleaved>(x, out, p, m, k, 1, tw, f, a, dft);
  }
}

// blocks blocks of p·m values from src to dst in the layout that m gives; with blocks 0 exactly
// one, written interleaved.
template <class R, bool Inv, class Dft>
void twiddle_pass(const cx<R>* src, cx<R>* dst, int p, std::int64_t m, std::int64_t blocks, const void* twiddles,
                  const form& f, cx<R>* a, Dft&& dft) {
  const bool wide = traits<R>::lane_data(m);
  const std::int64_t count = blocks == 0 ? 1 : blocks;
  for (std::int64_t b = 0; b < count; ++b) {
    const R* x = reinterpret_cast<const R*>(src + b * p * m);
    R* y = reinterpret_cast<R*>(dst + b * p * m);
    if (wide && blocks != 0)
      twiddle_block<R, Inv>(x, area_out<R, lay::lane>{y}, p, m, twiddles, f, a, dft);
    else
      twiddle_block<R, Inv>(x, area_out<R, lay::interleaved>{y}, p, m, twiddles, f, a, dft);
  }
}

template <class R, int P, bool Inv>
struct dedicated_dft {
  template <class V>
  static VEK_INLINE void wide(V* z) {
    small_dft<R, P, Inv>(z);
  }
  template <class V>
  static VEK_INLINE void narrow(V* z) {
    small_dft<R, P, Inv>(z);
  }
};
template <class R, bool Inv>
struct generic_dft {
  table_roots<R> roots;
  int p;
  template <class Out>
  VEK_INLINE void operator()(cx<R>* z, Out&& out) const {
    odd_dft<R, Inv>(z, p, roots, out);
  }
};

// A twiddle pass of a dedicated radix. Nothing is read or written for a block count below 0 or a
// remaining length of 0 or below; block count 0 asks for the final pass, one block written
// interleaved, which single-precision radices 7, 11 and 13 take only from the four-lane layout
// (m a multiple of 4) and otherwise leave dst untouched.
template <class R, int P, bool Inv>
void fact_pass(const cx<R>* src, cx<R>* dst, std::int64_t m, std::int64_t blocks, const void* twiddles) {
  if (blocks < 0 || m <= 0) return;
  if (sizeof(R) == 4 && P >= 7 && blocks == 0 && !traits<R>::lane_data(m)) return;
  cx<R> a[4 * P];
  twiddle_pass<R, Inv>(src, dst, P, m, blocks, twiddles, form_of<R>(P, m, false), a, dedicated_dft<R, P, Inv>{});
}

template <class R, bool Inv>
void generic_fact_pass(const cx<R>* src, cx<R>* dst, int p, int m, const void* direct, const void* twiddles,
                       void* scratch) {
  with_table_roots<R>(direct, p, [&](const table_roots<R>& roots) VEK_INLINE_LAMBDA {
    twiddle_pass<R, Inv>(src, dst, p, m, 1, twiddles, form_of<R>(p, m, false), static_cast<cx<R>*>(scratch),
                         generic_dft<R, Inv>{roots, p});
  });
}


// The split-complex first and last passes of any radix (pfa_split.cpp), for the split drivers.
template <class R, bool Inv>
void split_first(const R* re, const R* im, int stride, cx<R>* work, int count, int blocks, const i32* index, int q,
                 const void* direct, void* scratch);
template <class R, bool Inv>
void split_last(const cx<R>* work, R* dre, R* dim, int p, int m, const void* direct, const void* tw, void* scratch);

}  // namespace vek::dft::pfa
