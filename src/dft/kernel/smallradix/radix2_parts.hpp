// The half-spectrum forms of the power-of-two lengths 2, 4, 8 and 16: direction-free, in split
// evaluation, handing on cosine and sine parts and never applying i.
//
// forward(z, y0, c, s) on z[0..n-1] (values with real coefficients of the caller's inputs):
//   y0   = z_0 + ... + z_(n-1),
//   c[j] = sum_k cos(2 pi jk/n)·z_k, j = 1..n/2 (c[n/2] the alternating sum),
//   s[j] = sum_k sin(2 pi jk/n)·z_k, j = 1..n/2-1,
// so the transform's output pair (j, n - j) is c[j] -/+ i·s[j] (forward/inverse) and output n/2 is c[n/2].
//
// The arrangement is the radix-2 decimation in time: the forms of length m = n/2 on the even and on
// the odd elements, then the joins. With (ce, se) the parts of the even half and (co, so) those of the
// odd half, the odd half's pair j (0 < j < m/2) is rotated by the angle theta = 2 pi j/n as a pair of
// real-coefficient parts,
//   tc = cos(theta)·co_j - sin(theta)·so_j,   ts = sin(theta)·co_j + cos(theta)·so_j
// (for theta = pi/4 with one product each: tc = r·(co_j - so_j), ts = r·(co_j + so_j), r = sqrt(2)/2),
// and joined: c_j = ce_j + tc, c_(m-j) = ce_j - tc, s_j = se_j + ts, s_(m-j) = ts - se_j. The ends
// take no product: y0 = ce_0 + co_0 and c_m = ce_0 - co_0 (the sums), c_(m/2) = ce_(m/2) and
// s_(m/2) = co_(m/2) (the quarter turn). Length 2 is the butterfly y0 = z_0 + z_1, c_1 = z_0 - z_1.
// So the first step, at the bottom of the recursion, joins z_r with z_(r+n/2): the pair sums and
// differences. Constant products and additions: 0 and 2 (n = 2), 0 and 6 (4), 2 and 20 (8), 14 and
// 60 (16). A constant input leaves every c and s exactly zero.
//
// backward<NegNyquist>(y0, nyquist, rho, sigma, e), the transposed arrangement (a decimation in
// frequency), e[0..n-1]:
//   e_m = y0 +/- (-1)^m·nyquist + sum_(u=1..n/2-1) (rho_u·cos(2 pi mu/n) - sigma_u·sin(2 pi mu/n))
// (minus with NegNyquist): the transform with the root exp(+2 pi i/n) of the sequence whose element u
// is (rho_u + i·sigma_u)/2 and element n - u its partner, element 0 y0 and element n/2 the real nyquist.
// The even outputs are the form of length m on y0 +/- nyquist, rho_(m/2) in the nyquist's place, and
// the folded pairs rho_u + rho_(m-u), sigma_u - sigma_(m-u); the odd outputs the form of length m on
// y0 -/+ nyquist, -sigma_(m/2) in the nyquist's place, and the pairs a = rho_u - rho_(m-u),
// b = sigma_u + sigma_(m-u) rotated by 2 pi u/n (a·cos - b·sin, a·sin + b·cos; r·(a - b), r·(a + b) at
// pi/4). Length 2: e_0 = y0 +/- nyquist, e_1 = y0 -/+ nyquist. The counts are the forward ones.
//
// The constants are the correctly rounded cos and sin of roots.hpp: cos(pi/4) = 0.7071067811865476,
// cos(pi/8) = 0.9238795325112867, sin(pi/8) = 0.3826834323650898.
#pragma once

#include "common/inline.hpp"
#include "dft/kernel/smallradix/roots.hpp"

namespace vek::dft::smallradix {

template <int N, class A> struct half_spectrum_radix2 {
  using V = typename A::value;
  static_assert(N == 2 || N == 4 || N == 8 || N == 16, "the radix-2 half-spectrum forms are of length 2 to 16");
  static constexpr int m = N / 2;

  static VEK_INLINE void forward(const V* z, V& y0, V* c, V* s) {
    if constexpr (N == 2) {
      y0 = A::add(z[0], z[1]);
      c[1] = A::sub(z[0], z[1]);
    } else {
      using H = half_spectrum_radix2<m, A>;
      V ze[m], zo[m], e0, o0, ce[m / 2 + 1], se[m / 2 + 1], co[m / 2 + 1], so[m / 2 + 1];
      static_for<m>([&](auto kk) VEK_INLINE_LAMBDA {
        ze[kk.value] = z[2 * kk.value];
        zo[kk.value] = z[2 * kk.value + 1];
      });
      H::forward(ze, e0, ce, se);
      H::forward(zo, o0, co, so);
      y0 = A::add(e0, o0);
      c[m] = A::sub(e0, o0);
      static_for<m / 2 - 1>([&](auto jj) VEK_INLINE_LAMBDA {
        constexpr int j = decltype(jj)::value + 1;
        V tc, ts;
        if constexpr (8 * j == N) {
          constexpr double r = root_cos[N][j];
          tc = A::mulc(A::sub(co[j], so[j]), r);
          ts = A::mulc(A::add(co[j], so[j]), r);
        } else {
          constexpr double cs = root_cos[N][j], sn = root_sin[N][j];
          tc = A::sub(A::mulc(co[j], cs), A::mulc(so[j], sn));
          ts = A::add(A::mulc(co[j], sn), A::mulc(so[j], cs));
        }
        c[j] = A::add(ce[j], tc);
        c[m - j] = A::sub(ce[j], tc);
        s[j] = A::add(se[j], ts);
        s[m - j] = A::sub(ts, se[j]);
      });
      c[m / 2] = ce[m / 2];
      s[m / 2] = co[m / 2];
    }
  }

  template <bool NegNyquist = false>
  static VEK_INLINE void backward(V y0, V nyquist, const V* rho, const V* sigma, V* e) {
    const V plus = NegNyquist ? A::sub(y0, nyquist) : A::add(y0, nyquist);
    const V minus = NegNyquist ? A::add(y0, nyquist) : A::sub(y0, nyquist);
    if constexpr (N == 2) {
      e[0] = plus;
      e[1] = minus;
    } else {
      using H = half_spectrum_radix2<m, A>;
      V re[m / 2 + 1], se[m / 2 + 1], ro[m / 2 + 1], so[m / 2 + 1], ee[m], eo[m];
      static_for<m / 2 - 1>([&](auto uu) VEK_INLINE_LAMBDA {
        constexpr int u = decltype(uu)::value + 1;
        re[u] = A::add(rho[u], rho[m - u]);
        se[u] = A::sub(sigma[u], sigma[m - u]);
        const V a = A::sub(rho[u], rho[m - u]), b = A::add(sigma[u], sigma[m - u]);
        if constexpr (8 * u == N) {
          constexpr double r = root_cos[N][u];
          ro[u] = A::mulc(A::sub(a, b), r);
          so[u] = A::mulc(A::add(a, b), r);
        } else {
          constexpr double cs = root_cos[N][u], sn = root_sin[N][u];
          ro[u] = A::sub(A::mulc(a, cs), A::mulc(b, sn));
          so[u] = A::add(A::mulc(a, sn), A::mulc(b, cs));
        }
      });
      H::template backward<false>(plus, rho[m / 2], re, se, ee);
      H::template backward<true>(minus, sigma[m / 2], ro, so, eo);
      static_for<m>([&](auto kk) VEK_INLINE_LAMBDA {
        e[2 * kk.value] = ee[kk.value];
        e[2 * kk.value + 1] = eo[kk.value];
      });
    }
  }
};

}  // namespace vek::dft::smallradix
