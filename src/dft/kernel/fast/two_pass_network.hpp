// The single-precision vector codelets' transforms of lengths 16, 32 and 64: one two-pass
// Cooley-Tukey step n = N1*N2 (16 = 4*4, 32 = 4*8, 64 = 8*8), input index j = j1 + N1*j2, output
// index k = k2 + N2*k1, run in split form on four-lane registers (one register the four real parts,
// another the four imaginary parts of four complex values).
//
// Order of roundings, fixed (s = -1 forward, +1 backward; each operation one single-precision
// addition, subtraction or product):
// - 4-point block on (a0..a3): t0 = a0 + a2, t1 = a0 - a2, t2 = a1 + a3, t3 = a1 - a3;
//   A0 = t0 + t2, A2 = t0 - t2, A1 = t1 + s*i*t3, A3 = t1 - s*i*t3 (a product by s*i is the
//   exchange of the parts, its sign going into the addition).
// - 8-point block on (b0..b7): E = 4-point(b0, b2, b4, b6), O = 4-point(b1, b3, b5, b7); with
//   P = re(O_q)*c4 and Q = im(O_q)*c4 formed first: O1*w8 = (P - s*Q) + i*(Q + s*P),
//   O3*w8^3 = (-P - s*Q) + i*(s*P - Q), O2*w8^2 = s*i*O2; B_q = E_q + O_q, B_(q+4) = E_q - O_q.
// - pass 1 (the N1 rows side by side in the lanes), then the twiddle step on every column of the
//   rows j1 >= 1: (u*c - v*d) + i*(u*d + v*c) with c = cos(2*pi*j1*k2/n), d = s*sin(2*pi*j1*k2/n),
//   then pass 2 across the rows.
// Lanes move only at the load (deinterleave), between the passes (4 x 4 transposes) and at the
// store (interleave). All n values are read before the first store, so in and out may be one
// array.
#pragma once

#include "dft/kernel/fast/cosine_sine_network.hpp"

namespace vek::dft::fast {

// Four complex values in split form.
template <direction D> struct sv {
  sse::f4 re, im;
};
template <direction D> VEK_INLINE sv<D> add(sv<D> a, sv<D> b) { return {sse::add(a.re, b.re), sse::add(a.im, b.im)}; }
template <direction D> VEK_INLINE sv<D> sub(sv<D> a, sv<D> b) { return {sse::sub(a.re, b.re), sse::sub(a.im, b.im)}; }
// a + s*i*b and a - s*i*b.
template <direction D> VEK_INLINE sv<D> add_si(sv<D> a, sv<D> b) {
  if constexpr (D == direction::forward) return {sse::add(a.re, b.im), sse::sub(a.im, b.re)};
  else return {sse::sub(a.re, b.im), sse::add(a.im, b.re)};
}
template <direction D> VEK_INLINE sv<D> sub_si(sv<D> a, sv<D> b) {
  if constexpr (D == direction::forward) return {sse::sub(a.re, b.im), sse::add(a.im, b.re)};
  else return {sse::add(a.re, b.im), sse::sub(a.im, b.re)};
}

template <direction D> VEK_INLINE void block4(const sv<D>* a, sv<D>* A) {
  const sv<D> t0 = add(a[0], a[2]), t1 = sub(a[0], a[2]), t2 = add(a[1], a[3]), t3 = sub(a[1], a[3]);
  A[0] = add(t0, t2);
  A[2] = sub(t0, t2);
  A[1] = add_si(t1, t3);
  A[3] = sub_si(t1, t3);
}

template <direction D> VEK_INLINE void block8(const sv<D>* b, sv<D>* B) {
  const sv<D> e[4] = {b[0], b[2], b[4], b[6]}, o[4] = {b[1], b[3], b[5], b[7]};
  sv<D> E[4], O[4];
  block4(e, E);
  block4(o, O);
  const sse::f4 c4 = sse::splat(octant<float>::c[8]);
  const sse::f4 P1 = sse::mul(O[1].re, c4), Q1 = sse::mul(O[1].im, c4);
  const sse::f4 P3 = sse::mul(O[3].re, c4), Q3 = sse::mul(O[3].im, c4);
  sv<D> w1, w3;
  if constexpr (D == direction::forward) {
    w1 = {sse::add(P1, Q1), sse::sub(Q1, P1)};
    w3 = {sse::sub(Q3, P3), sse::sub(sse::negate(P3), Q3)};
  } else {
    w1 = {sse::sub(P1, Q1), sse::add(Q1, P1)};
    w3 = {sse::sub(sse::negate(P3), Q3), sse::sub(P3, Q3)};
  }
  B[0] = add(E[0], O[0]);
  B[4] = sub(E[0], O[0]);
  B[1] = add(E[1], w1);
  B[5] = sub(E[1], w1);
  B[2] = add_si(E[2], O[2]);
  B[6] = sub_si(E[2], O[2]);
  B[3] = add(E[3], w3);
  B[7] = sub(E[3], w3);
}

template <direction D, int M> VEK_INLINE void block(const sv<D>* a, sv<D>* A) {
  if constexpr (M == 4) block4(a, A);
  else block8(a, A);
}

// Z = Y * (c + i*d) for the four columns k2 = 4p..4p+3 of row j1.
template <direction D, int N, int J1, int P> VEK_INLINE sv<D> twiddle_row(sv<D> y) {
  constexpr float s = D == direction::forward ? -1.0f : 1.0f;
  constexpr cos_sin<float> w0 = angle<float, J1 * (4 * P + 0), N>(), w1 = angle<float, J1 * (4 * P + 1), N>();
  constexpr cos_sin<float> w2 = angle<float, J1 * (4 * P + 2), N>(), w3 = angle<float, J1 * (4 * P + 3), N>();
  const sse::f4 c = sse::set_lanes(w0.c, w1.c, w2.c, w3.c);
  const sse::f4 d = sse::set_lanes(s * w0.s, s * w1.s, s * w2.s, s * w3.s);
  return {sse::sub(sse::mul(y.re, c), sse::mul(y.im, d)), sse::add(sse::mul(y.re, d), sse::mul(y.im, c))};
}

// One transform of N values (16, 32 or 64) from in to out; Aligned chooses 16-byte aligned loads
// and stores, otherwise loads and stores that take any address.
template <int N, direction D, bool Aligned> VEK_INLINE void two_pass(const float* in, float* out) {
  constexpr int N1 = N == 64 ? 8 : 4, N2 = N / N1;
  constexpr int groups = N / 4;  // registers of four values
  constexpr int halves = N1 / 4;  // row groups of four rows
  // Load: x4[g] holds x[4g + l] in lane l.
  sv<D> x4[groups];
  static_for<groups>([&](auto g) VEK_INLINE_LAMBDA {
    const sse::f4 u0 = sse::load<Aligned>(in + 8 * g), u1 = sse::load<Aligned>(in + 8 * g + 4);
    x4[g] = {sse::shuffle<0, 2, 0, 2>(u0, u1), sse::shuffle<1, 3, 1, 3>(u0, u1)};
  });
  // Pass 1: for row group h, lane l is row j1 = 4h + l; its j2-th value is in x4[halves*j2 + h].
  sv<D> Y[halves][N2];
  static_for<halves>([&](auto h) VEK_INLINE_LAMBDA {
    sv<D> b[N2];
    static_for<N2>([&](auto j2) VEK_INLINE_LAMBDA { b[j2] = x4[halves * j2 + h]; });
    block<D, N2>(b, Y[h]);
  });
  // Transpose each 4 x 4 block: Z[j1][p] holds the columns 4p..4p+3 of row j1; twiddle.
  sv<D> Z[N1][N2 / 4];
  static_for<halves>([&](auto h) VEK_INLINE_LAMBDA {
    static_for<N2 / 4>([&](auto p) VEK_INLINE_LAMBDA {
      sse::f4 re[4], im[4];
      static_for<4>([&](auto c) VEK_INLINE_LAMBDA {
        re[c] = Y[h][4 * p + c].re;
        im[c] = Y[h][4 * p + c].im;
      });
      sse::transpose_lanes(re);
      sse::transpose_lanes(im);
      static_for<4>([&](auto l) VEK_INLINE_LAMBDA {
        constexpr int j1 = 4 * h + l;
        const sv<D> y = {re[l], im[l]};
        if constexpr (j1 == 0) Z[j1][p] = y;
        else Z[j1][p] = twiddle_row<D, N, j1, p>(y);
      });
    });
  });
  // Pass 2 across the rows; the result k1 holds X[4p + N2*k1 + 0..3].
  static_for<N2 / 4>([&](auto p) VEK_INLINE_LAMBDA {
    sv<D> a[N1], A[N1];
    static_for<N1>([&](auto j1) VEK_INLINE_LAMBDA { a[j1] = Z[j1][p]; });
    block<D, N1>(a, A);
    static_for<N1>([&](auto k1) VEK_INLINE_LAMBDA {
      float* o = out + 2 * (4 * p + N2 * k1);
      sse::store<Aligned>(o, sse::unpacklo(A[k1].re, A[k1].im));
      sse::store<Aligned>(o + 4, sse::unpackhi(A[k1].re, A[k1].im));
    });
  });
}

}  // namespace vek::dft::fast
