// The second staggered cosine and sine transforms (kinds 4 and 5) of both precisions, computed by
// maps whose error stays at the size of the DFT's own and the tables' (a few ulps times log n):
//   cosine: y_k = 2 sum_{j=0}^{n-1} x_j cos(pi (2j+1)(2k+1) / (4n)), k = 0..n-1
//   sine:   y_k = 2 sum_{j=0}^{n-1} x_j sin(pi (2j+1)(2k+1) / (4n)) = (-1)^k cosine(x reversed)_k.
// Both matrices are symmetric and square to 2n times the identity.
//
// What is kept, as callers rely on it: each kernel makes exactly one DFT call of
// length n, in place on the caller's array: the backward kernels the forward DFT (n reals in,
// their Perm spectrum out, e^{-2 pi i jk/n}), the forward kernels the backward DFT (a Perm
// spectrum in, n reals out, e^{+2 pi i jk/n}, n times the inverse of the forward one); the results
// and their scale (forward then backward multiplies by 2n), the tables they read (the pairs
// c_k, s_k of k pi/n and the quarter-angle sines q_i), the test of the half-angle sines in the
// forward kernels, the statuses and printed codes, and the memory touched: x[0..n-1] only.
//
// What is mended, and why: the recursive steps these kernels first took (weight by the
// quarter-angle sines, fold, unpack with running sums over the whole array, then in the forward
// kernels divide by half-angle sines as small as pi/(2n) and by 4 q_i) amplify every earlier
// rounding by up to about n^1.5: in single precision they left a few correct digits at n = 4096,
// in double a relative error near 1e-7 at n = 65536 even with exact tables. The maps below
// neither divide nor carry a sum across the array; the quarter-angle sines serve as rotations
// instead of weights and divisors. And where an odd length once took a scratch block of n reals
// for a general permutation (and, refused, ran the old steps instead), the factor 1/8 of its
// index map is now split between the input side (1/2) and the output side (1/4), where the Perm
// layout absorbs it: both sides are then exchanges, reversals and rotations in place.
//
// Even n = 2M, backward kernels: the real DFT of length n serves as a complex DFT of length M.
// Before it, in place: pair p takes v_p = x_{2p} + i x_{n-1-2p} (sine: x_{n-1-2p} + i x_{2p}) and
// becomes u_p = v_p e^{-i(4p+1)pi/(4n)}, cosine q_{n-1-2p} and sine q_{2p} from the quarter-angle
// table (pairs p and M-1-p side by side, each holding the other's x_{n-1-2p}). After it
// (spectrum G), for each r < M and its partner t = M-r: A = (G_r + conj G_t)/2, B = (G_r -
// conj G_t)/2 e^{2 pi i r/n}, U = A + iB (the complex DFT of u), Z = U e^{-i r pi/n}; y_{2r} =
// 2 Re Z and y_{n-1-2r} = -2 Im Z (sine: +2 Im Z), stored at their places.
// Forward kernels: the inverses of these steps in reverse order around the backward DFT, the
// factor 2n folded into Z (twice the stored values, the DFT's n). The angles r pi/n and 2 pi r/n
// come from the pair table (c_k, s_k up to k = n/2; beyond, cos(pi - a) = -cos a).
//
// Odd n = N (2 is a unit mod N): with a = 2j+1, b = 2k+1, ab/(8N) = u/8 + m l/N mod 1 for
// m = a/2 mod N, l = b/4 mod N and u = abN mod 8, so 2 cos(pi ab/(4N)) = sqrt2 (chi1(u)
// cos(2 pi ml/N) - chi2(u) sin(2 pi ml/N)) with the characters chi1 (+ on 1, 7 mod 8) and chi2
// (+ on 1, 3). Both factor over a and b, and the even part of one signed input sequence plus the
// odd part of the other is a signed choice from x: g_m = +x_j (a = 1 mod 8), -x_j (a = 5),
// otherwise x_{N-1-j}, negated when 2N - a = 3 mod 8. As m = a/2 = j + (N+1)/2 mod N, that is a
// signed exchange of the pairs j, N-1-j followed by a rotation of the array. Backward kernels:
// one forward DFT G of g gives y_k = sqrt2 (chi1(bN) Re G_l + chi2(bN) Im G_l), one addition and
// one product per entry, formed for the two k of each pair of spectrum entries in that pair's
// places; as l = b/4 and the Perm places of l are 2l-1 and 2l, the place of y_k is a reversal of
// the even places and a rotation away. Forward kernels: the transpose of each step in reverse
// order (the matrix is symmetric). Every step is a pass over the array in place; no tables are
// read but the half-angle sines of the test.
//
// The forward kernels keep their test of the half-angle sines: right after the DFT, the first w_j
// (j < n/2) equal to zero ends the call with code 4 and -200, the array holding the DFT's result.
// No scratch at any length; the tables are read only; x[n] is neither read nor written.
#ifndef VEK_PDETT_QUARTER_WAVE_HPP
#define VEK_PDETT_QUARTER_WAVE_HPP

#include "pdett/kernel/default/staggered_steps.hpp"

namespace vek::pdett::quarter {

enum class wave { cosine, sine };
// The kernel's DFT: forward (e^-, the backward kernels) or backward (e^+, the forward kernels).
enum class exponent { minus, plus };

// cos and sin of k pi/n for 0 <= k <= n/2, from the pair table.
template <class R>
VEK_INLINE void angle(const R* tables, i64 k, R& c, R& s) {
  if (k == 0) {
    c = R(1);
    s = R(0);
  } else {
    c = tables[2 * (k - 1)];
    s = tables[2 * (k - 1) + 1];
  }
}

// cos and sin of 2 pi r/n for 0 <= r < n/2.
template <class R>
VEK_INLINE void double_angle(const R* tables, i64 n, i64 r, R& c, R& s) {
  if (2 * r <= n / 2) {
    angle(tables, 2 * r, c, s);
  } else {
    angle(tables, n - 2 * r, c, s);
    c = -c;
  }
}

// u_p from x_{2p} and x_{n-1-2p} into pair p, for each pair p and its partner h = M-1-p at once:
// the odd place of each one holds the other's x_{n-1-2p} (n-1-2p = 2h+1), so the reversal of the
// odd places costs no pass of its own.
template <wave W, class R>
VEK_INLINE void even_prepare(R* x, i64 n, const R* q) {
  auto rotated = [n, q](i64 p, R even, R mirrored, R& re_out, R& im_out) {
    const R re = W == wave::cosine ? even : mirrored;
    const R im = W == wave::cosine ? mirrored : even;
    const R c = q[n - 1 - 2 * p], s = q[2 * p];
    re_out = re * c + im * s;
    im_out = im * c - re * s;
  };
  for (i64 p = 0, h = n / 2 - 1; p <= h; ++p, --h) {
    const R a = x[2 * p], b = x[2 * p + 1], c = x[2 * h], d = x[2 * h + 1];
    R pre, pim, hre, him;
    rotated(p, a, d, pre, pim);
    rotated(h, c, b, hre, him);
    x[2 * h] = hre;
    x[2 * h + 1] = him;
    x[2 * p] = pre;
    x[2 * p + 1] = pim;
  }
}

// y_{2r} and y_{n-1-2r} from G_r = a + ib and G_{M-r} = c + id.
template <wave W, class R>
VEK_INLINE void even_pair(const R* tables, i64 n, i64 r, R a, R b, R c, R d, R& even, R& odd) {
  R wc, ws, cr, sr;
  double_angle(tables, n, r, wc, ws);
  angle(tables, r, cr, sr);
  const R are = (a + c) * R(0.5), aim = (b - d) * R(0.5);
  const R dre = (a - c) * R(0.5), dim = (b + d) * R(0.5);
  const R bre = dre * wc - dim * ws, bim = dre * ws + dim * wc;
  const R ure = are - bim, uim = aim + bre;
  const R zre = ure * cr + uim * sr, zim = uim * cr - ure * sr;
  even = R(2) * zre;
  odd = W == wave::cosine ? -(R(2) * zim) : R(2) * zim;
}

// y_{2r} and y_{n-1-2r} straight to their places, for r and its partner t = M-r at once. Place
// n-1-2r = 2t-1 holds Im G_{t-1}, which the next r reads: it is carried over before the store.
template <wave W, class R>
VEK_INLINE void even_finish(R* x, i64 n, const R* tables) {
  const i64 m = n / 2;
  R e, o;
  even_pair<W>(tables, n, 0, x[0], R(0), x[1], R(0), e, o);
  R carried = x[n - 1];  // Im G_{M-1}
  x[0] = e;
  x[n - 1] = o;
  for (i64 r = 1; r <= m - r; ++r) {
    const i64 t = m - r;
    const R a = x[2 * r], c = x[2 * t], d = carried;
    const R b = r == t ? d : x[2 * r + 1];
    carried = x[2 * t - 1];  // Im G_{t-1}
    R e2, o2;
    even_pair<W>(tables, n, r, a, b, c, d, e, o);
    even_pair<W>(tables, n, t, c, d, a, b, e2, o2);
    x[2 * r] = e;
    x[2 * t - 1] = o;
    x[2 * t] = e2;
    x[2 * r - 1] = o2;
  }
}

// The forward kernels' inverse of even_finish (times 2n with the DFT's n): U_r = Z_r e^{i r pi/n}
// with Z_r = y_{2r} - i y_{n-1-2r} (sine: + i), then for each r and partner t = M-r:
// A = (U_r + conj U_t)/2, B = (U_r - conj U_t)/(2i), G_r = A + B e^{-2 pi i r/n}; G_0 = Re U_0 +
// Im U_0 and G_M = Re U_0 - Im U_0 at places 0 and 1.
template <wave W, class R>
VEK_INLINE void even_spectrum(R* x, i64 n, const R* tables) {
  const i64 m = n / 2;
  const R sign = W == wave::cosine ? R(-1) : R(1);
  // U_r from y_{2r} and y_{n-1-2r}.
  auto rotated = [&](i64 r, R even, R mirrored, R& ure, R& uim) {
    R cr, sr;
    angle(tables, r, cr, sr);
    const R zre = even, zim = sign * mirrored;
    ure = zre * cr - zim * sr;
    uim = zim * cr + zre * sr;
  };
  // G_r from U_r = (ar, ai) and U_{M-r} = (br, bi).
  auto spectrum = [&](i64 r, R ar, R ai, R br, R bi) {
    R wc, ws;
    double_angle(tables, n, r, wc, ws);
    const R are = (ar + br) * R(0.5), aim = (ai - bi) * R(0.5);
    const R bre = (ai + bi) * R(0.5), bim = (br - ar) * R(0.5);
    x[2 * r] = are + (bre * wc + bim * ws);
    x[2 * r + 1] = aim + (bim * wc - bre * ws);
  };
  // y_{n-1-2t} = x[2r-1] was overwritten by the step before (its G_{r-1}): it is carried over.
  R ure, uim;
  rotated(0, x[0], x[n - 1], ure, uim);
  R carried = x[1];  // y_{n-1-2(M-1)}
  x[0] = ure + uim;
  x[1] = ure - uim;
  for (i64 r = 1; r <= m - r; ++r) {
    const i64 t = m - r;
    const R mirrored_r = r == t ? carried : x[2 * t - 1], mirrored_t = carried;
    const R even_r = x[2 * r], even_t = x[2 * t];
    carried = x[2 * r + 1];  // y_{n-1-2(t-1)}
    R tre, tim;
    rotated(r, even_r, mirrored_r, ure, uim);
    rotated(t, even_t, mirrored_t, tre, tim);
    spectrum(r, ure, uim, tre, tim);
    spectrum(t, tre, tim, ure, uim);
  }
}

// The inverse of even_prepare: v_p = u_p e^{i(4p+1)pi/(4n)}, x_{2p} = Re v_p and x_{n-1-2p} = Im v_p
// (sine: the other way round).
// (for each pair p and its partner h = M-1-p at once, as even_prepare).
template <wave W, class R>
VEK_INLINE void even_unprepare(R* x, i64 n, const R* q) {
  auto rotated = [n, q](i64 p, R re, R im, R& even, R& mirrored) {
    const R c = q[n - 1 - 2 * p], s = q[2 * p];
    const R vre = re * c - im * s, vim = im * c + re * s;
    even = W == wave::cosine ? vre : vim;
    mirrored = W == wave::cosine ? vim : vre;
  };
  for (i64 p = 0, h = n / 2 - 1; p <= h; ++p, --h) {
    const R a = x[2 * p], b = x[2 * p + 1], c = x[2 * h], d = x[2 * h + 1];
    R pe, pm, he, hm;
    rotated(p, a, b, pe, pm);
    rotated(h, c, d, he, hm);
    x[2 * p] = pe;
    x[2 * h + 1] = pm;
    x[2 * h] = he;
    x[2 * p + 1] = hm;
  }
}

// The two characters mod 8 of an odd value.
VEK_INLINE bool chi1_negative(i64 u) { return (u & 7) == 3 || (u & 7) == 5; }
VEK_INLINE bool chi2_negative(i64 u) { return (u & 7) == 5 || (u & 7) == 7; }

// x[(i + (n+1)/2) mod n] = x[i] for all i of an odd n, in place: with L = (n-1)/2 the array A B
// (A the first L entries, B the other L+1) becomes B A, by swapping A with the first L entries of
// B and moving the last entry of B down in front of A.
template <class R>
VEK_INLINE void rotate_up(R* x, i64 n) {
  const i64 l = (n - 1) / 2;
  for (i64 i = 0; i < l; ++i) {
    const R t = x[i];
    x[i] = x[l + i];
    x[l + i] = t;
  }
  const R last = x[n - 1];
  for (i64 i = n - 1; i > l; --i) x[i] = x[i - 1];
  x[l] = last;
}

// Its inverse, x[(i + (n-1)/2) mod n] = x[i]: the same steps undone in reverse order.
template <class R>
VEK_INLINE void rotate_down(R* x, i64 n) {
  const i64 l = (n - 1) / 2;
  const R first = x[l];
  for (i64 i = l; i < n - 1; ++i) x[i] = x[i + 1];
  x[n - 1] = first;
  for (i64 i = 0; i < l; ++i) {
    const R t = x[i];
    x[i] = x[l + i];
    x[l + i] = t;
  }
}

// The sign and the choice of the input side, in place: the entry at j (a = 2j+1) takes +-x_j when
// a = 1 mod 4 and +-x_{n-1-j} otherwise (both of a pair j, n-1-j are in the same class mod 4),
// the value from place i negated when 2i+1 = 3 or 5 mod 8; for the forward kernels its transpose,
// whose signs go with the place a value arrives at. The sine works on x reversed, which exchanges
// the pairs that stay and the pairs that swap, and the place whose sign a value takes.
enum class pass { plain, transposed };
template <wave W, pass P, class R>
VEK_INLINE void choose(R* x, i64 n) {
  constexpr bool cosine = W == wave::cosine;
  auto negated = [](i64 i, R v) { return chi1_negative(2 * i + 1) ? -v : v; };
  for (i64 j = 0, o = n - 1; j <= o; ++j, --o) {
    const bool stays = (((2 * j + 1) & 3) == 1) == cosine;
    if (j == o) {
      x[j] = negated(j, x[j]);
    } else if (stays) {
      x[j] = negated(cosine ? j : o, x[j]);
      x[o] = negated(cosine ? o : j, x[o]);
    } else {
      const R mine = x[j], other = x[o];
      const bool by_source = cosine == (P == pass::plain);
      x[j] = negated(by_source ? o : j, other);
      x[o] = negated(by_source ? j : o, mine);
    }
  }
}

// The places of the odd lengths' spectrum: the entry at s of the pair values (R_0 at 0, the values
// for l and n-l at 2l-1 and 2l) serves y_k for k = s + (n+1)/2 (odd s) or k = (n-1)/2 - s (even
// s), mod n; that is, the even places reversed among themselves (s <-> n-1-s), then the whole
// array rotated by (n+1)/2.
VEK_INLINE i64 spectrum_k(i64 s, i64 n) {
  const i64 k = (s & 1) != 0 ? s + (n + 1) / 2 : (n - 1) / 2 - s;
  return k >= n ? k - n : (k < 0 ? k + n : k);
}

template <class R>
VEK_INLINE void reverse_even_places(R* x, i64 n) {
  for (i64 s = 0, t = n - 1; s < t; s += 2, t -= 2) {
    const R v = x[s];
    x[s] = x[t];
    x[t] = v;
  }
}

// Backward kernels' input side: g_m, m = (2j+1)/2 mod n = j + (n+1)/2, from x (sine: reversed).
template <wave W, class R>
VEK_INLINE void odd_gather(R* x, i64 n) {
  choose<W, pass::plain>(x, n);
  rotate_up(x, n);
}

// The transpose, for the forward kernels after the DFT.
template <wave W, class R>
VEK_INLINE void odd_scatter(R* x, i64 n) {
  rotate_down(x, n);
  choose<W, pass::transposed>(x, n);
}

// y_k = sqrt2 (chi1(bN) Re G_l + chi2(bN) Im G_l), b = 2k+1, l = b/4 mod n, from the Perm spectrum
// x of the forward DFT (sine: times (-1)^k), in place: the two y of each pair of entries (R_l,
// I_l) are formed there (l and n - l, G_{n-l} the conjugate of G_l), then put in their places.
template <wave W, class R>
VEK_INLINE void odd_unpack(R* x, i64 n) {
  const R root2 = R(1.41421356237309504880);
  auto y = [n, root2](i64 s, R re, R im) {
    const i64 k = spectrum_k(s, n);
    const i64 u = (2 * k + 1) * (n & 7);
    const R sum = (chi1_negative(u) ? -re : re) + (chi2_negative(u) ? -im : im);
    const R v = root2 * sum;
    return W == wave::sine && (k & 1) != 0 ? -v : v;
  };
  x[0] = y(0, x[0], R(0));
  for (i64 l = 1; 2 * l < n; ++l) {
    const R re = x[2 * l - 1], im = x[2 * l];
    x[2 * l - 1] = y(2 * l - 1, re, im);
    x[2 * l] = y(2 * l, re, -im);
  }
  reverse_even_places(x, n);
  rotate_up(x, n);
}

// The transpose of odd_unpack, for the backward DFT of the forward kernels: each entry first goes
// back to the place of its spectrum value (sine: times (-1)^k), then each pair becomes the Perm
// spectrum p with p_0 = sqrt2 x_{(n-1)/2} and, for the two k of each l = 1..(n-1)/2 (k_1 at 2l-1,
// k_2 at 2l), Re p_l = (chi1(b_1 N) x_{k_1} + chi1(b_2 N) x_{k_2})/sqrt2 and Im p_l =
// (chi2(b_1 N) x_{k_1} - chi2(b_2 N) x_{k_2})/sqrt2 (the halving of the pairs is the DFT's
// transpose).
template <wave W, class R>
VEK_INLINE void odd_pack(R* x, i64 n) {
  const R root2 = R(1.41421356237309504880), half_root2 = R(0.70710678118654752440);
  rotate_down(x, n);
  reverse_even_places(x, n);
  auto value = [x, n](i64 s, i64& u) {
    const i64 k = spectrum_k(s, n);
    u = (2 * k + 1) * (n & 7);
    return W == wave::sine && (k & 1) != 0 ? -x[s] : x[s];
  };
  i64 u0;
  x[0] = root2 * value(0, u0);
  for (i64 l = 1; 2 * l < n; ++l) {
    i64 u1, u2;
    const R x1 = value(2 * l - 1, u1), x2 = value(2 * l, u2);
    x[2 * l - 1] = half_root2 * ((chi1_negative(u1) ? -x1 : x1) + (chi1_negative(u2) ? -x2 : x2));
    x[2 * l] = half_root2 * ((chi2_negative(u1) ? -x1 : x1) - (chi2_negative(u2) ? -x2 : x2));
  }
}

// The forward kernels' test of the half-angle table after the DFT.
template <exponent E, class R>
VEK_INLINE bool divisor_missing(i64 n, const R* w, i64* pi, const R* tables, i64* stat) {
  if (E == exponent::minus) return false;
  for (i64 j = 0; j < n / 2; ++j)
    if (steps::zero_divisor<R>(w[j], pi, tables, stat)) return true;
  return false;
}

template <exponent E, class R>
VEK_INLINE int32_t dft(vek_dft_handle* handle, R* x) {
  return E == exponent::minus ? precision<R>::forward(handle, x) : precision<R>::backward(handle, x);
}

// The whole kernel.
template <wave W, exponent E, class R>
void transform(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  const i64 n = pi[0];
  const R* q = tables + n;
  const R* w = tables + 2 * n;
  if (n % 2 == 0) {
    if (E == exponent::minus)
      even_prepare<W>(x, n, q);
    else
      even_spectrum<W>(x, n, tables);
    if (dft_failed<R>(dft<E>(handle, x), pi, tables, stat)) return;
    if (divisor_missing<E>(n, w, pi, tables, stat)) return;
    if (E == exponent::minus)
      even_finish<W>(x, n, tables);
    else
      even_unprepare<W>(x, n, q);
  } else {
    if (E == exponent::minus)
      odd_gather<W>(x, n);
    else
      odd_pack<W>(x, n);
    if (dft_failed<R>(dft<E>(handle, x), pi, tables, stat)) return;
    if (divisor_missing<E>(n, w, pi, tables, stat)) return;
    if (E == exponent::minus)
      odd_unpack<W>(x, n);
    else
      odd_scatter<W>(x, n);
  }
  steps::succeed<R>(pi, stat);
}

}  // namespace vek::pdett::quarter

#endif
