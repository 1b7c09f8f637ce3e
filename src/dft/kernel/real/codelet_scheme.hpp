// The method of the real power-of-two codelets, written once over the arithmetic: a policy `A`
// supplies the value type and one function per operation (add, sub, mul, twice = u + u, neg, and
// the constants), so the library instantiates it with plain arithmetic of its precision and a test
// instantiates it with a counting type to check the operation counts of every length.
//
// Forward, n = 2 .. 32 (real split-radix decimation in frequency): s_j = x_j + x_(j+h),
// d_j = x_j - x_(j+h); the even outputs are the forward transform of length h of s; the odd ones
// come from the complex forward DFT of length q of z_j = (d_j - i d_(j+q)) w^j: X_(4k+1) = Y_k
// when 4k + 1 < h, else X_(n-4k-1) = conj(Y_k). Forward, n = 64: one radix-4 decimation-in-time
// step over four 16-point transforms of x_(4j+r). Backward, every n: the transposed scheme,
// e = the backward transform of length h of the even values, y = the complex backward DFT of
// length q of X_(4k+1) (conj X_(n-4k-1) beyond h), u_j = y_j e^(+2 pi i j/n) doubled as u + u,
// then x_j = e_j + 2 Re u_j, x_(j+q) = e_(j+q) - 2 Im u_j, x_(j+h) = e_j - 2 Re u_j,
// x_(j+3q) = e_(j+q) + 2 Im u_j.
//
// Complex DFTs of length 1 to 16 are split radix: E = the half of even index, O1 and O3 the
// quarters at 4m + 1 and 4m + 3, a = w^k O1_k, b = w^(3k) O3_k, t1 = a + b, t2 = a - b,
// y_k = E_k + t1, y_(k+L/2) = E_k - t1, y_(k+L/4) = E_(k+L/4) -+ i t2, y_(k+3L/4) = E_(k+L/4) +- i t2
// (upper signs forward). A twiddle factor w^m is nothing for m = 0, a swap for a quarter turn,
// (a +- b) c with c = cos(pi/4) for odd multiples of pi/4, and otherwise the general form
// (a + ib)(c + is) = (ac - bs) + i(as + bc).
#pragma once

#include <cstdint>

#include "common/inline.hpp"

namespace vek::dft::real_scheme {

// cos(2 pi k / 64), k = 0 .. 16: every constant of the codelets is one of these, rounded once to
// the member's precision.
inline constexpr long double cos64[17] = {
    1.0L,
    0.995184726672196886244837L,
    0.9807852804032304491261822L,
    0.9569403357322088649357979L,
    0.9238795325112867561281832L,
    0.8819212643483550297127569L,
    0.8314696123025452370787884L,
    0.7730104533627369608109066L,
    0.7071067811865475244008444L,
    0.6343932841636454982151716L,
    0.5555702330196022247428308L,
    0.4713967368259976485563876L,
    0.38268343236508977172846L,
    0.2902846772544623676361924L,
    0.1950903220161282678482849L,
    0.09801714032956060199419556L,
    0.0L,
};

// cos(2 pi t / 64) and sin(2 pi t / 64) for any t in 0 .. 63, by quadrant.
constexpr long double cos_64th(int t) {
  t &= 63;
  if (t <= 16) return cos64[t];
  if (t <= 32) return -cos64[32 - t];
  if (t <= 48) return -cos64[t - 32];
  return cos64[64 - t];
}
constexpr long double sin_64th(int t) { return cos_64th((t + 48) & 63); }

// Plain arithmetic of one precision: the library's policy.
template <class R> struct plain {
  using value = R;
  static VEK_INLINE R add(R a, R b) { return a + b; }
  static VEK_INLINE R sub(R a, R b) { return a - b; }
  static VEK_INLINE R mul(R a, R b) { return a * b; }
  static VEK_INLINE R twice(R a) { return a + a; }
  static VEK_INLINE R neg(R a) { return -a; }
  template <int T64> static VEK_INLINE R cos_of() { return static_cast<R>(cos_64th(T64)); }
  template <int T64> static VEK_INLINE R sin_of() { return static_cast<R>(sin_64th(T64)); }
};

// Multiplies (ar, ai) in place by e^(Sign 2 pi i T/64), Sign = -1 forward, +1 backward.
template <class A, int Sign, int T>
VEK_INLINE void rotate(typename A::value& ar, typename A::value& ai) {
  using V = typename A::value;
  constexpr int t = Sign > 0 ? (T & 63) : ((64 - (T & 63)) & 63);  // the angle in 64ths, positive sense
  if constexpr (t == 0) {
    return;
  } else if constexpr (t % 16 == 0) {
    // A quarter turn: i, -1 or -i.
    const V r = ar, i = ai;
    if constexpr (t == 16) ar = A::neg(i), ai = r;
    else if constexpr (t == 32) ar = A::neg(r), ai = A::neg(i);
    else ar = i, ai = A::neg(r);
  } else if constexpr (t % 8 == 0) {
    // An odd multiple of pi/4: c (s1 + i s2) with s1, s2 = +-1.
    const V c = A::template cos_of<8>();
    const V a = ar, b = ai;
    if constexpr (t == 8) ar = A::mul(A::sub(a, b), c), ai = A::mul(A::add(a, b), c);
    else if constexpr (t == 24) ar = A::neg(A::mul(A::add(a, b), c)), ai = A::mul(A::sub(a, b), c);
    else if constexpr (t == 40) ar = A::mul(A::sub(b, a), c), ai = A::neg(A::mul(A::add(a, b), c));
    else ar = A::mul(A::add(a, b), c), ai = A::mul(A::sub(b, a), c);
  } else {
    const V c = A::template cos_of<t>(), s = A::template sin_of<t>();
    const V a = ar, b = ai;
    ar = A::sub(A::mul(a, c), A::mul(b, s));
    ai = A::add(A::mul(a, s), A::mul(b, c));
  }
}

// Complex DFT of length L (1, 2, 4, 8, 16) of x[k S], written to y[0 .. L-1].
template <class A, int L, int Sign, int S>
VEK_INLINE void cdft(const typename A::value* xr, const typename A::value* xi, typename A::value* yr,
                     typename A::value* yi) {
  using V = typename A::value;
  if constexpr (L == 1) {
    yr[0] = xr[0], yi[0] = xi[0];
  } else if constexpr (L == 2) {
    yr[0] = A::add(xr[0], xr[S]), yi[0] = A::add(xi[0], xi[S]);
    yr[1] = A::sub(xr[0], xr[S]), yi[1] = A::sub(xi[0], xi[S]);
  } else {
    constexpr int H = L / 2, Q = L / 4;
    V er[H], ei[H], ar[Q], ai[Q], br[Q], bi[Q];
    cdft<A, H, Sign, 2 * S>(xr, xi, er, ei);
    cdft<A, Q, Sign, 4 * S>(xr + S, xi + S, ar, ai);
    cdft<A, Q, Sign, 4 * S>(xr + 3 * S, xi + 3 * S, br, bi);
    vek::static_for<Q>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(kk)::value;
      rotate<A, Sign, k * (64 / L)>(ar[k], ai[k]);
      rotate<A, Sign, 3 * k * (64 / L)>(br[k], bi[k]);
      const V t1r = A::add(ar[k], br[k]), t1i = A::add(ai[k], bi[k]);
      const V t2r = A::sub(ar[k], br[k]), t2i = A::sub(ai[k], bi[k]);
      yr[k] = A::add(er[k], t1r), yi[k] = A::add(ei[k], t1i);
      yr[k + H] = A::sub(er[k], t1r), yi[k + H] = A::sub(ei[k], t1i);
      if constexpr (Sign < 0) {
        // y_(k+L/4) = E - i t2, y_(k+3L/4) = E + i t2.
        yr[k + Q] = A::add(er[k + Q], t2i), yi[k + Q] = A::sub(ei[k + Q], t2r);
        yr[k + 3 * Q] = A::sub(er[k + Q], t2i), yi[k + 3 * Q] = A::add(ei[k + Q], t2r);
      } else {
        yr[k + Q] = A::sub(er[k + Q], t2i), yi[k + Q] = A::add(ei[k + Q], t2r);
        yr[k + 3 * Q] = A::add(er[k + Q], t2i), yi[k + 3 * Q] = A::sub(ei[k + Q], t2r);
      }
    });
  }
}

// Real forward transform of length N of x[j S]: X_k = (Xr[k], Xi[k]) for k = 0 .. N/2; Xi[0] and
// Xi[N/2] (zero) are not written.
template <class A, int N, int S>
VEK_INLINE void forward(const typename A::value* x, typename A::value* Xr, typename A::value* Xi) {
  using V = typename A::value;
  if constexpr (N == 2) {
    Xr[0] = A::add(x[0], x[S]);
    Xr[1] = A::sub(x[0], x[S]);
  } else if constexpr (N == 64) {
    V Ar[9], Ai[9], Br[9], Bi[9], Cr[9], Ci[9], Dr[9], Di[9];
    forward<A, 16, 4 * S>(x, Ar, Ai);
    forward<A, 16, 4 * S>(x + S, Br, Bi);
    forward<A, 16, 4 * S>(x + 2 * S, Cr, Ci);
    forward<A, 16, 4 * S>(x + 3 * S, Dr, Di);
    vek::static_for<7>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(kk)::value + 1;
      rotate<A, -1, k>(Br[k], Bi[k]);
      rotate<A, -1, 2 * k>(Cr[k], Ci[k]);
      rotate<A, -1, 3 * k>(Dr[k], Di[k]);
      const V ur = A::add(Ar[k], Cr[k]), ui = A::add(Ai[k], Ci[k]);
      const V upr = A::sub(Ar[k], Cr[k]), upi = A::sub(Ai[k], Ci[k]);
      const V vr = A::add(Br[k], Dr[k]), vi = A::add(Bi[k], Di[k]);
      const V vpr = A::sub(Br[k], Dr[k]), vpi = A::sub(Bi[k], Di[k]);
      Xr[k] = A::add(ur, vr), Xi[k] = A::add(ui, vi);
      Xr[32 - k] = A::sub(ur, vr), Xi[32 - k] = A::neg(A::sub(ui, vi));
      Xr[16 + k] = A::add(upr, vpi), Xi[16 + k] = A::sub(upi, vpr);
      Xr[16 - k] = A::sub(upr, vpi), Xi[16 - k] = A::neg(A::add(upi, vpr));
    });
    {
      const V u = A::add(Ar[0], Cr[0]), up = A::sub(Ar[0], Cr[0]);
      const V v = A::add(Br[0], Dr[0]), vp = A::sub(Br[0], Dr[0]);
      Xr[0] = A::add(u, v);
      Xr[32] = A::sub(u, v);
      Xr[16] = up, Xi[16] = A::neg(vp);
    }
    {
      const V c = A::template cos_of<8>();
      const V p = A::mul(A::sub(Br[8], Dr[8]), c), m = A::mul(A::add(Br[8], Dr[8]), c);
      Xr[8] = A::add(Ar[8], p), Xi[8] = A::neg(A::add(Cr[8], m));
      Xr[24] = A::sub(Ar[8], p), Xi[24] = A::sub(Cr[8], m);
    }
  } else {
    constexpr int H = N / 2, Q = N / 4;
    V s[H], d[H];
    vek::static_for<H>([&](auto jj) VEK_INLINE_LAMBDA {
      constexpr int j = decltype(jj)::value;
      s[j] = A::add(x[j * S], x[(j + H) * S]);
      d[j] = A::sub(x[j * S], x[(j + H) * S]);
    });
    V Er[H / 2 + 1], Ei[H / 2 + 1];
    forward<A, H, 1>(s, Er, Ei);
    vek::static_for<H / 2 + 1>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(kk)::value;
      Xr[2 * k] = Er[k];
      if constexpr (k != 0 && k != H / 2) Xi[2 * k] = Ei[k];
    });
    V zr[Q], zi[Q];
    vek::static_for<Q>([&](auto jj) VEK_INLINE_LAMBDA {
      constexpr int j = decltype(jj)::value;
      zr[j] = d[j], zi[j] = A::neg(d[j + Q]);
      rotate<A, -1, j * (64 / N)>(zr[j], zi[j]);
    });
    V Yr[Q], Yi[Q];
    cdft<A, Q, -1, 1>(zr, zi, Yr, Yi);
    vek::static_for<Q>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(kk)::value;
      if constexpr (4 * k + 1 < H) Xr[4 * k + 1] = Yr[k], Xi[4 * k + 1] = Yi[k];
      else Xr[N - 4 * k - 1] = Yr[k], Xi[N - 4 * k - 1] = A::neg(Yi[k]);
    });
  }
}

// Real backward transform of length N of the half spectrum X_k = (Xr[k S], Xi[k S]),
// k = 0 .. N/2 (the imaginary parts of X_0 and X_(N/2) are not read), to x[0 .. N-1].
template <class A, int N, int S>
VEK_INLINE void backward(const typename A::value* Xr, const typename A::value* Xi, typename A::value* x) {
  using V = typename A::value;
  if constexpr (N == 2) {
    x[0] = A::add(Xr[0], Xr[S]);
    x[1] = A::sub(Xr[0], Xr[S]);
  } else {
    constexpr int H = N / 2, Q = N / 4;
    V e[H];
    backward<A, H, 2 * S>(Xr, Xi, e);
    V vr[Q], vi[Q];
    vek::static_for<Q>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(kk)::value;
      if constexpr (4 * k + 1 < H) vr[k] = Xr[(4 * k + 1) * S], vi[k] = Xi[(4 * k + 1) * S];
      else vr[k] = Xr[(N - 4 * k - 1) * S], vi[k] = A::neg(Xi[(N - 4 * k - 1) * S]);
    });
    V yr[Q], yi[Q];
    cdft<A, Q, 1, 1>(vr, vi, yr, yi);
    vek::static_for<Q>([&](auto jj) VEK_INLINE_LAMBDA {
      constexpr int j = decltype(jj)::value;
      rotate<A, 1, j * (64 / N)>(yr[j], yi[j]);
      const V ur = A::twice(yr[j]), ui = A::twice(yi[j]);
      x[j] = A::add(e[j], ur);
      x[j + Q] = A::sub(e[j + Q], ui);
      x[j + H] = A::sub(e[j], ur);
      x[j + 3 * Q] = A::add(e[j + Q], ui);
    });
  }
}

// The member list: every length of the codelets, for the definitions, the selectors and the tests.
#define VEK_REAL_CODELET_LENGTHS(X) X(2) X(4) X(8) X(16) X(32) X(64)

}  // namespace vek::dft::real_scheme
