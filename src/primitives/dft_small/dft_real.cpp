// The real DFT codelets zq_ownsrDFT{fwd,inv}_<N>[_scale]_64f and _32f, both precisions from one
// template: N reals to the Perm spectrum (forward) and a Perm spectrum back to N reals (inverse),
// without 1/N. The float members perform the double members' operations one for one in float.
//
// Scalar arithmetic in the member's precision, one rounding per operation, constants c_r and
// n_r = -sin stored as scalars of that precision; a negated value -v is formed as 0 - v. Parts that
// are zero for a real signal (Im X_0, Im X_(N/2), the imaginary parts of the bins 0 of the first
// stage) are never formed. Every sum is grouped as written, innermost first:
// - Forward prime stage R(P) of y_0 .. y_(P-1), leader L = y_0, h = (P - 1) / 2: p_k = y_k + y_(P-k),
//   d_k = y_k - y_(P-k); a scaled member multiplies L, every p_k and every d_k by the scale here
//   (scale * v). Leader first: bin 0 = ((L + p_1) + p_2) + ..., Re bin j = ((L + c(jk) p_1) +
//   c(2j) p_2) + ...; leader last: ((p_1 + p_2) + ...) + L and ((c(j) p_1 + c(2j) p_2) + ...) + L.
//   Im bin j = (n(j) d_1 +- n(2j) d_2) +- ..., a term subtracted where jk mod P lies above h.
// - Inverse prime stage of a centre R_0 and bins (R_k, I_k): R2_k = R_k + R_k, I2_k = I_k + I_k,
//   scaled here with R_0; y_0 = ((R_0 + R2_1) + R2_2) + ..., u_j = ((R_0 + c R2_1) + c R2_2) + ...
//   (or leader last), v_j = the signed sum of n I2_k; y_j = u_j + v_j, y_(P-j) = u_j - v_j.
// - 3, 5, 7, 11, 13: the prime stage on the whole signal.
// - 6, 10, 14 = 2P: A = R(P) of x_0, x_2, ...; B = R(P) of x_((P + 2m) mod N), leader last in the
//   scaled members of 10 and 14; X_k = A_(k mod P) +- B_(k mod P) (+ for even k) part by part, a bin
//   above P/2 the conjugate of its mirror. Inverse: a and b the inverse stages of (X_0, X_2, ...)
//   and (X_P, X_(P+2), ...) (b leader last in the scaled 10 and 14); x_n = a_(n mod P) +- b_(n mod P).
// - 12 = 4 x 3: T_q = R(3) of {0, 4, 8}, {3, 7, 11}, {6, 10, 2}, {9, 1, 5}; for k = 0 .. 6, with
//   Z_q bin (k mod 3) of T_q: a = Z_0 + Z_2, b = Z_0 - Z_2, c = Z_1 + Z_3, e = Z_1 - Z_3; X_k = a + c,
//   (Re b + Im e, Im b - Re e), a - c, (Re b - Im e, Im b + Re e) for k mod 4 = 0, 1, 2, 3.
//   Inverse: g_A, g_C the inverse 3-point stages of (X_0, X_4, X_8) and (X_6, X_10, X_2); w of
//   (X_9, X_1, X_5) from (R_1 + R_5, I_5 + I_1, I_5 - I_1, R_1 - R_5) (scaled with R_3 and I_3):
//   Re w(0) = (R_1 + R_5) + R_3, Im w(0) = (I_5 + I_1) - I_3, Re w(1, 2) = ((-0.5)(R_1 + R_5) + R_3)
//   -+ n (I_5 - I_1), Im w(1, 2) = ((-0.5)(I_5 + I_1) - I_3) -+ n (R_1 - R_5); x_n = (g_A + g_C)
//   +- (W + W) for n mod 4 = 0, 2 and (g_A - g_C) +- (V + V) for 1, 3, W and V the parts of w(n mod 3).
// - 15 = 3 x 5: F_q = R(5) of {0, 3, 6, 9, 12}, {5, 8, 11, 14, 2}, {10, 13, 1, 4, 7} (F_1, F_2
//   leader last when scaled); for k = 0 .. 7, Z_q bin (k mod 5) of F_q: S = Z_1 + Z_2, D = Z_1 - Z_2,
//   M = Z_0 + (-0.5) S; X_k = Z_0 + S, (Re M - n Im D, Im M + n Re D), (Re M + n Im D, Im M - n Re D)
//   for k mod 3 = 0, 1, 2 (n = n(1, 3)). Inverse: g the inverse 5-point stage of (X_0, X_3, X_6,
//   X_9, X_12); w the complex inverse 5-point stage of (X_10, X_13, X_1, X_4, X_7) (below), real
//   parts leader last and imaginary parts leader first when scaled; x_n = g(m) + (W + W) for
//   n mod 3 = 0, else ((-0.5)(W + W) + g(m)) - (V + V) n for n mod 3 = 1 and + for 2, m = n mod 5.
// - 9 = 3 x 3: C_r = R(3) of (x_r, x_(r+3), x_(r+6)); bin 0 Z = (C_0(0), C_1(0), C_2(0)), bin 1
//   Z = (C_0(1), rot1 C_1(1), rot2 C_2(1)) with rot z = (c Re z - n Im z, Re z n + Im z c), then the
//   3-point combination of 15 gives X_0, X_3 and X_1, X_4, X_7; X_2 = conj X_7. Inverse: g the
//   inverse 3-point stage of (X_0, X_3, X_6), w the complex inverse 3-point stage of (X_1, X_4, X_7)
//   rotated by the conjugate twiddle for m = 1, 2: (c Re w + n Im w, Im w c - Re w n); x_m = (W + W)
//   + g(m), x_(m+3) = ((-0.5)(W + W) + g(m)) + (V + V) n, x_(m+6) the same with -.
// The complex inverse stage of 9 and 15 on Z_0 .. Z_(P-1) (conjugated values with Im = 0 - v):
// pair sums and differences of the real and the imaginary parts, scaled with Z_0 in the scaled
// members; Re u_j, Im u_j summed as in the prime stage; Tr_j, Ti_j the signed sums of n times the
// real and imaginary differences; w(j) = (Re u_j + Ti_j, Im u_j - Tr_j), w(P - j) = (Re u_j - Ti_j,
// Im u_j + Tr_j); w(0) = (Re bin-0 sum, Im bin-0 sum).
// All N inputs are read before the first store (dst may equal src).
#include "common/inline.hpp"
#include "common/vek_types.hpp"
#include "primitives/dft_small/dft_complex.hpp"
#include "primitives/dft_small/dft_small.h"

namespace vek::dft_small {
namespace {

template <class R>
VEK_INLINE R neg(R v) {
  return R(0) - v;
}

// The sums of a stage of odd prime length P on the leader c0 and the pair sums s[1 .. h]: out[0] the
// bin-0 sum, out[j] the cosine sum of bin j; leader first ((c0 + s_1) + s_2 ..., (c0 + c s_1) +
// c s_2 ...) or last ((s_1 + s_2) ... + c0, (c s_1 + c s_2) ... + c0).
template <int P, leader L, class R>
VEK_INLINE void cosine_sums(R c0, const R* s, R* out) {
  constexpr int h = (P - 1) / 2;
  R acc = L == leader::first ? c0 + s[1] : s[1];
  static_for<h - 1>([&](auto I) VEK_INLINE_LAMBDA { acc = acc + s[I + 2]; });
  out[0] = L == leader::first ? acc : acc + c0;
  static_for<h>([&](auto J) VEK_INLINE_LAMBDA {
    constexpr int j = decltype(J)::value + 1;
    R a = scalar_cos<R, P, fold(j, P)> * s[1];
    if constexpr (L == leader::first) a = c0 + a;
    static_for<h - 1>([&](auto K) VEK_INLINE_LAMBDA {
      constexpr int q = decltype(K)::value + 2;
      a = a + scalar_cos<R, P, fold(j * q, P)> * s[q];
    });
    if constexpr (L == leader::last) a = a + c0;
    out[j] = a;
  });
}

// The signed sine sums of the pair differences d[1 .. h]: t[j] = (n(j) d_1 +- n(2j) d_2) +- ...,
// a term subtracted where jk mod P lies above h.
template <int P, class R>
VEK_INLINE void sine_sums(const R* d, R* t) {
  constexpr int h = (P - 1) / 2;
  static_for<h>([&](auto J) VEK_INLINE_LAMBDA {
    constexpr int j = decltype(J)::value + 1;
    R v = scalar_nsin<R, P, fold(j, P)> * d[1];
    static_for<h - 1>([&](auto K) VEK_INLINE_LAMBDA {
      constexpr int q = decltype(K)::value + 2;
      const R e = scalar_nsin<R, P, fold(j * q, P)> * d[q];
      v = kept(j * q, P) ? v + e : v - e;
    });
    t[j] = v;
  });
}

// A scaled stage's inputs: the leader c0 and a[1 .. H], b[1 .. H] times the scale (k * v).
template <int H, class R>
VEK_INLINE void scale_stage(R k, R& c0, R* a, R* b) {
  c0 = k * c0;
  static_for<H>([&](auto I) VEK_INLINE_LAMBDA {
    a[I + 1] = k * a[I + 1];
    b[I + 1] = k * b[I + 1];
  });
}

// Forward prime stage: re[0 .. h], im[1 .. h].
template <int P, leader L, bool Scale, class R>
VEK_INLINE void forward_pairs(const R* y, R k, R* re, R* im) {
  constexpr int h = (P - 1) / 2;
  R p[h + 1], d[h + 1], y0 = y[0];
  static_for<h>([&](auto I) VEK_INLINE_LAMBDA {
    constexpr int j = decltype(I)::value + 1;
    p[j] = y[j] + y[P - j];
    d[j] = y[j] - y[P - j];
  });
  if constexpr (Scale) scale_stage<h>(k, y0, p, d);
  cosine_sums<P, L>(y0, p, re);
  sine_sums<P>(d, im);
}

// Inverse prime stage of centre r0 and bins (rk[k], ik[k]), k = 1 .. h, into y[0 .. P-1].
template <int P, leader L, bool Scale, class R>
VEK_INLINE void inverse_pairs(R r0, const R* rk, const R* ik, R k, R* y) {
  constexpr int h = (P - 1) / 2;
  R r2[h + 1], i2[h + 1], u[h + 1], v[h + 1];
  static_for<h>([&](auto I) VEK_INLINE_LAMBDA {
    constexpr int j = decltype(I)::value + 1;
    r2[j] = rk[j] + rk[j];
    i2[j] = ik[j] + ik[j];
  });
  if constexpr (Scale) scale_stage<h>(k, r0, r2, i2);
  cosine_sums<P, L>(r0, r2, u);
  sine_sums<P>(i2, v);
  y[0] = u[0];
  static_for<h>([&](auto J) VEK_INLINE_LAMBDA {
    constexpr int j = decltype(J)::value + 1;
    y[j] = u[j] + v[j];
    y[P - j] = u[j] - v[j];
  });
}

// Complex inverse stage of Z_0 .. Z_(P-1) (parts zr, zi) into w(0 .. P-1) (parts wr, wi).
template <int P, leader LRe, leader LIm, bool Scale, class R>
VEK_INLINE void inverse_complex(const R* zr, const R* zi, R k, R* wr, R* wi) {
  constexpr int h = (P - 1) / 2;
  R sr[h + 1], si[h + 1], dr[h + 1], di[h + 1], cr = zr[0], ci = zi[0];
  static_for<h>([&](auto I) VEK_INLINE_LAMBDA {
    constexpr int j = decltype(I)::value + 1;
    sr[j] = zr[j] + zr[P - j];
    si[j] = zi[j] + zi[P - j];
    dr[j] = zr[j] - zr[P - j];
    di[j] = zi[j] - zi[P - j];
  });
  if constexpr (Scale) {
    scale_stage<h>(k, cr, sr, dr);
    scale_stage<h>(k, ci, si, di);
  }
  R ur[h + 1], ui[h + 1], tr[h + 1], ti[h + 1];
  cosine_sums<P, LRe>(cr, sr, ur);
  cosine_sums<P, LIm>(ci, si, ui);
  sine_sums<P>(dr, tr);
  sine_sums<P>(di, ti);
  wr[0] = ur[0];
  wi[0] = ui[0];
  static_for<h>([&](auto J) VEK_INLINE_LAMBDA {
    constexpr int j = decltype(J)::value + 1;
    wr[j] = ur[j] + ti[j];
    wi[j] = ui[j] - tr[j];
    wr[P - j] = ur[j] - ti[j];
    wi[P - j] = ui[j] + tr[j];
  });
}

// The Perm places of Re X_k and Im X_k (k = 1 .. (N - 1) / 2; Re only for 0 and N / 2).
template <int N>
constexpr int re_at(int k) {
  return k == 0 ? 0 : N % 2 == 0 && 2 * k == N ? 1 : N % 2 == 0 ? 2 * k : 2 * k - 1;
}
template <int N>
constexpr int im_at(int k) {
  return re_at<N>(k) + 1;
}

// X_i of the whole spectrum of a Perm input s (any i mod N), conjugated above N / 2.
template <int N, class R>
struct spectrum {
  const R* s;
  template <int I>
  VEK_INLINE R re() const {
    constexpr int i = I % N, k = 2 * i > N ? N - i : i;
    return s[re_at<N>(k)];
  }
  template <int I>
  VEK_INLINE R im() const {
    constexpr int i = I % N;
    if constexpr (2 * i > N)
      return neg(s[im_at<N>(N - i)]);
    else
      return s[im_at<N>(i)];
  }
};

template <int N, scaling S, class R>
VEK_INLINE void forward(const R* x, R* out, R k) {
  constexpr bool sc = S == scaling::scaled;
  if constexpr (method_of<N> == method::prime) {
    constexpr int h = (N - 1) / 2;
    R re[h + 1], im[h + 1];
    forward_pairs<N, leader::first, sc>(x, k, re, im);
    out[0] = re[0];
    static_for<h>([&](auto J) VEK_INLINE_LAMBDA {
      constexpr int j = decltype(J)::value + 1;
      out[2 * j - 1] = re[j];
      out[2 * j] = im[j];
    });
  } else if constexpr (N == 6 || N == 10 || N == 14) {
    constexpr int P = N / 2, h = (P - 1) / 2;
    R ea[P], eb[P], ar[h + 1], ai[h + 1], br[h + 1], bi[h + 1];
    static_for<P>([&](auto M) VEK_INLINE_LAMBDA {
      ea[M] = x[2 * M];
      eb[M] = x[(P + 2 * M) % N];
    });
    forward_pairs<P, leader::first, sc>(ea, k, ar, ai);
    forward_pairs<P, sc && N != 6 ? leader::last : leader::first, sc>(eb, k, br, bi);
    out[0] = ar[0] + br[0];
    out[1] = ar[0] - br[0];
    static_for<P - 1>([&](auto K) VEK_INLINE_LAMBDA {
      constexpr int q = decltype(K)::value + 1;
      constexpr int r = q <= h ? q : P - q;
      const R are = ar[r], bre = br[r];
      R aim, bim;
      if constexpr (q <= h) {
        aim = ai[r];
        bim = bi[r];
      } else {
        aim = neg(ai[r]);
        bim = neg(bi[r]);
      }
      if constexpr (q % 2 == 0) {
        out[2 * q] = are + bre;
        out[2 * q + 1] = aim + bim;
      } else {
        out[2 * q] = are - bre;
        out[2 * q + 1] = aim - bim;
      }
    });
  } else if constexpr (N == 12) {
    R tr[4][2], ti[4][2];
    static_for<4>([&](auto Q) VEK_INLINE_LAMBDA {
      constexpr int q = decltype(Q)::value;
      const R e[3] = {x[3 * q], x[(3 * q + 4) % 12], x[(3 * q + 8) % 12]};
      forward_pairs<3, leader::first, sc>(e, k, tr[q], ti[q]);
    });
    // Bin 0 (k = 0, 3, 6): real values.
    {
      const R a = tr[0][0] + tr[2][0], b = tr[0][0] - tr[2][0], c = tr[1][0] + tr[3][0], e = tr[1][0] - tr[3][0];
      out[0] = a + c;
      out[1] = a - c;
      out[6] = b;
      out[7] = e;
    }
    // Bin 1 (k = 1, 4) and its conjugate, bin 2 (k = 2, 5).
    static_for<2>([&](auto B) VEK_INLINE_LAMBDA {
      constexpr bool conj = decltype(B)::value == 1;
      R zr[4], zi[4];
      static_for<4>([&](auto Q) VEK_INLINE_LAMBDA {
        zr[Q] = tr[Q][1];
        if constexpr (conj)
          zi[Q] = neg(ti[Q][1]);
        else
          zi[Q] = ti[Q][1];
      });
      const R ar = zr[0] + zr[2], ai = zi[0] + zi[2], br = zr[0] - zr[2], bi = zi[0] - zi[2];
      const R cr = zr[1] + zr[3], ci = zi[1] + zi[3], er = zr[1] - zr[3], ei = zi[1] - zi[3];
      // k = 1 + 3 B ... : bin 1 serves k = 1 (mod 4 = 1) and 4 (mod 4 = 0); bin 2 serves k = 2
      // (mod 4 = 2) and 5 (mod 4 = 1).
      if constexpr (!conj) {
        out[2] = br + ei;  // k = 1
        out[3] = bi - er;
        out[8] = ar + cr;  // k = 4
        out[9] = ai + ci;
      } else {
        out[4] = ar - cr;  // k = 2
        out[5] = ai - ci;
        out[10] = br + ei;  // k = 5
        out[11] = bi - er;
      }
    });
  } else if constexpr (N == 15) {
    R fr[3][3], fi[3][3];
    static_for<3>([&](auto Q) VEK_INLINE_LAMBDA {
      constexpr int q = decltype(Q)::value;
      R e[5];
      static_for<5>([&](auto M) VEK_INLINE_LAMBDA { e[M] = x[(5 * q + 3 * decltype(M)::value) % 15]; });
      forward_pairs<5, (sc && q > 0) ? leader::last : leader::first, sc>(e, k, fr[q], fi[q]);
    });
    constexpr R n = scalar_nsin<R, 3, 1>;
    constexpr R half = scalar_cos<R, 3, 1>;
    static_for<8>([&](auto K) VEK_INLINE_LAMBDA {
      constexpr int kk = decltype(K)::value, b = kk % 5, r = b <= 2 ? b : 5 - b;
      if constexpr (b == 0) {
        const R s = fr[1][0] + fr[2][0], d = fr[1][0] - fr[2][0], m = fr[0][0] + half * s;
        if constexpr (kk == 0) {
          out[0] = fr[0][0] + s;
        } else {  // k = 5, k mod 3 = 2: (Re M + n Im D, Im M - n Re D) with Im D = Im M = 0
          out[9] = m;
          out[10] = neg(n * d);
        }
      } else {
        R zr[3], zi[3];
        static_for<3>([&](auto Q) VEK_INLINE_LAMBDA {
          zr[Q] = fr[Q][r];
          if constexpr (b > 2)
            zi[Q] = neg(fi[Q][r]);
          else
            zi[Q] = fi[Q][r];
        });
        const R sr = zr[1] + zr[2], si = zi[1] + zi[2], dr = zr[1] - zr[2], di = zi[1] - zi[2];
        const R mr = zr[0] + half * sr, mi = zi[0] + half * si;
        R xr, xi;
        if constexpr (kk % 3 == 0) {
          xr = zr[0] + sr;
          xi = zi[0] + si;
        } else if constexpr (kk % 3 == 1) {
          xr = mr - n * di;
          xi = mi + n * dr;
        } else {
          xr = mr + n * di;
          xi = mi - n * dr;
        }
        out[2 * kk - 1] = xr;
        out[2 * kk] = xi;
      }
    });
  } else {  // 9
    R cr[3][2], ci[3][2];
    static_for<3>([&](auto Q) VEK_INLINE_LAMBDA {
      constexpr int q = decltype(Q)::value;
      const R e[3] = {x[q], x[q + 3], x[q + 6]};
      forward_pairs<3, leader::first, sc>(e, k, cr[q], ci[q]);
    });
    constexpr R n = scalar_nsin<R, 3, 1>;
    constexpr R half = scalar_cos<R, 3, 1>;
    // Bin 0: X_0 and X_3.
    {
      const R s = cr[1][0] + cr[2][0], d = cr[1][0] - cr[2][0];
      out[0] = cr[0][0] + s;
      out[5] = cr[0][0] + half * s;
      out[6] = n * d;
    }
    // Bin 1: the rotations, then X_1, X_4, X_7 (X_2 = conj X_7).
    R zr[3], zi[3];
    zr[0] = cr[0][1];
    zi[0] = ci[0][1];
    static_for<2>([&](auto Q) VEK_INLINE_LAMBDA {
      constexpr int q = decltype(Q)::value + 1;
      constexpr R c = scalar_cos<R, 9, q>, t = scalar_nsin<R, 9, q>;
      const R re = cr[q][1], im = ci[q][1];
      zr[q] = c * re - t * im;
      zi[q] = re * t + im * c;
    });
    const R sr = zr[1] + zr[2], si = zi[1] + zi[2], dr = zr[1] - zr[2], di = zi[1] - zi[2];
    const R mr = zr[0] + half * sr, mi = zi[0] + half * si;
    out[1] = zr[0] + sr;  // X_1
    out[2] = zi[0] + si;
    out[7] = mr - n * di;  // X_4
    out[8] = mi + n * dr;
    out[3] = mr + n * di;  // X_2 = conj X_7
    out[4] = neg(mi - n * dr);
  }
}

template <int N, scaling S, class R>
VEK_INLINE void inverse(const R* s, R* x, R k) {
  constexpr bool sc = S == scaling::scaled;
  const spectrum<N, R> X{s};
  if constexpr (method_of<N> == method::prime) {
    constexpr int h = (N - 1) / 2;
    R rk[h + 1], ik[h + 1];
    static_for<h>([&](auto J) VEK_INLINE_LAMBDA {
      constexpr int j = decltype(J)::value + 1;
      rk[j] = s[2 * j - 1];
      ik[j] = s[2 * j];
    });
    inverse_pairs<N, leader::first, sc>(s[0], rk, ik, k, x);
  } else if constexpr (N == 6 || N == 10 || N == 14) {
    constexpr int P = N / 2, h = (P - 1) / 2;
    R ar[h + 1], ai[h + 1], br[h + 1], bi[h + 1], a[P], b[P];
    static_for<h>([&](auto M) VEK_INLINE_LAMBDA {
      constexpr int m = decltype(M)::value + 1;
      ar[m] = X.template re<2 * m>();
      ai[m] = X.template im<2 * m>();
      br[m] = X.template re<P + 2 * m>();
      bi[m] = X.template im<P + 2 * m>();
    });
    inverse_pairs<P, leader::first, sc>(s[0], ar, ai, k, a);
    inverse_pairs<P, sc && N != 6 ? leader::last : leader::first, sc>(s[1], br, bi, k, b);
    static_for<N>([&](auto I) VEK_INLINE_LAMBDA {
      constexpr int n = decltype(I)::value;
      if constexpr (n % 2 == 0)
        x[n] = a[n % P] + b[n % P];
      else
        x[n] = a[n % P] - b[n % P];
    });
  } else if constexpr (N == 12) {
    R ga[3], gc[3];
    {
      const R r1[2] = {R(0), X.template re<4>()}, i1[2] = {R(0), X.template im<4>()};
      inverse_pairs<3, leader::first, sc>(s[0], r1, i1, k, ga);
      const R r2[2] = {R(0), X.template re<10>()}, i2[2] = {R(0), X.template im<10>()};
      inverse_pairs<3, leader::first, sc>(s[1], r2, i2, k, gc);
    }
    const R r1 = s[2], i1 = s[3], r3 = s[6], i3 = s[7], r5 = s[10], i5 = s[11];
    R sr = r1 + r5, si = i5 + i1, di = i5 - i1, dr = r1 - r5, c3r = r3, c3i = i3;
    if constexpr (sc) {
      sr = k * sr;
      si = k * si;
      di = k * di;
      dr = k * dr;
      c3r = k * c3r;
      c3i = k * c3i;
    }
    constexpr R n = scalar_nsin<R, 3, 1>;
    constexpr R half = scalar_cos<R, 3, 1>;
    R wr[3], wi[3];
    wr[0] = sr + c3r;
    wi[0] = si - c3i;
    const R ur = half * sr + c3r, ui = half * si - c3i;
    wr[1] = ur - n * di;
    wi[1] = ui - n * dr;
    wr[2] = ur + n * di;
    wi[2] = ui + n * dr;
    static_for<12>([&](auto I) VEK_INLINE_LAMBDA {
      constexpr int q = decltype(I)::value, m = q % 3;
      if constexpr (q % 4 == 0)
        x[q] = (ga[m] + gc[m]) + (wr[m] + wr[m]);
      else if constexpr (q % 4 == 2)
        x[q] = (ga[m] + gc[m]) - (wr[m] + wr[m]);
      else if constexpr (q % 4 == 1)
        x[q] = (ga[m] - gc[m]) + (wi[m] + wi[m]);
      else
        x[q] = (ga[m] - gc[m]) - (wi[m] + wi[m]);
    });
  } else if constexpr (N == 15) {
    R g[5], zr[5], zi[5], wr[5], wi[5];
    {
      const R rk[3] = {R(0), X.template re<3>(), X.template re<6>()};
      const R ik[3] = {R(0), X.template im<3>(), X.template im<6>()};
      inverse_pairs<5, leader::first, sc>(s[0], rk, ik, k, g);
    }
    static_for<5>([&](auto Q) VEK_INLINE_LAMBDA {
      constexpr int q = decltype(Q)::value;
      zr[q] = X.template re<10 + 3 * q>();
      zi[q] = X.template im<10 + 3 * q>();
    });
    inverse_complex<5, sc ? leader::last : leader::first, leader::first, sc>(zr, zi, k, wr, wi);
    constexpr R n = scalar_nsin<R, 3, 1>;
    constexpr R half = scalar_cos<R, 3, 1>;
    static_for<15>([&](auto I) VEK_INLINE_LAMBDA {
      constexpr int q = decltype(I)::value, m = q % 5;
      const R w2 = wr[m] + wr[m];
      if constexpr (q % 3 == 0) {
        x[q] = g[m] + w2;
      } else {
        const R mm = half * w2 + g[m], v2 = wi[m] + wi[m];
        if constexpr (q % 3 == 1)
          x[q] = mm - v2 * n;
        else
          x[q] = mm + v2 * n;
      }
    });
  } else {  // 9
    R g[3], zr[3], zi[3], wr[3], wi[3];
    {
      const R rk[2] = {R(0), X.template re<3>()}, ik[2] = {R(0), X.template im<3>()};
      inverse_pairs<3, leader::first, sc>(s[0], rk, ik, k, g);
    }
    static_for<3>([&](auto Q) VEK_INLINE_LAMBDA {
      constexpr int q = decltype(Q)::value;
      zr[q] = X.template re<1 + 3 * q>();
      zi[q] = X.template im<1 + 3 * q>();
    });
    inverse_complex<3, leader::first, leader::first, sc>(zr, zi, k, wr, wi);
    static_for<2>([&](auto M) VEK_INLINE_LAMBDA {
      constexpr int m = decltype(M)::value + 1;
      constexpr R c = scalar_cos<R, 9, m>, t = scalar_nsin<R, 9, m>;
      const R re = wr[m], im = wi[m];
      wr[m] = c * re + t * im;
      wi[m] = im * c - re * t;
    });
    constexpr R n = scalar_nsin<R, 3, 1>;
    constexpr R half = scalar_cos<R, 3, 1>;
    static_for<3>([&](auto M) VEK_INLINE_LAMBDA {
      constexpr int m = decltype(M)::value;
      const R w2 = wr[m] + wr[m], v2 = wi[m] + wi[m];
      x[m] = w2 + g[m];
      const R mm = half * w2 + g[m];
      x[m + 3] = mm + v2 * n;
      x[m + 6] = mm - v2 * n;
    });
  }
}

template <int N, dir D, scaling S, class R>
VEK_INLINE void entry(const R* src, R* dst, R scale) {
  R in[N], out[N];
  static_for<N>([&](auto I) VEK_INLINE_LAMBDA { in[I] = src[I]; });
  if constexpr (D == dir::fwd)
    forward<N, S>(in, out, scale);
  else
    inverse<N, S>(in, out, scale);
  static_for<N>([&](auto I) VEK_INLINE_LAMBDA { dst[I] = out[I]; });
}

}  // namespace
}  // namespace vek::dft_small

#define VEK_DFT_REAL_DEFINE(name, kind, N, d, sc, R, E)                                             \
  VEK_API void name VEK_DFT_SMALL_PARAMS(kind, sc, R, E) {                                         \
    vek::dft_small::entry<N, vek::dft_small::dir::d, vek::dft_small::scaling::sc, R>(src, dst, VEK_DFT_SMALL_SCALE_##sc); \
  }
VEK_DFT_SMALL_R64_MEMBERS(VEK_DFT_REAL_DEFINE)
VEK_DFT_SMALL_R32_MEMBERS(VEK_DFT_REAL_DEFINE)
