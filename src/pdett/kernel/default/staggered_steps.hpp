// The steps the four staggered kinds share, each one pass over the kernel's n entries x. Every
// step fixes its order of roundings as written; the kernels of tt_staggered.cpp and
// tt_staggered2.cpp are sequences of these steps around one real DFT of length n.
//   c_k = tables[2(k-1)], s_k = tables[2(k-1)+1] (k = 1..n/2): cos and sin of k pi/n;
//   w = the half-angle sines sin((2j+1) pi/(2n)), j = 0..n/2-1.
// Spectra are in the Perm layout: R_0 at 0; even n R_{n/2} at 1, R_k at 2k, I_k at 2k+1; odd n
// R_k at 2k-1, I_k at 2k; K = (n-1)/2 pairs.
#ifndef VEK_PDETT_STAGGERED_STEPS_HPP
#define VEK_PDETT_STAGGERED_STEPS_HPP

#include "pdett/kernel/default/trig.hpp"

namespace vek::pdett::steps {

enum class twiddle { plain, conjugated };

// Multiplies R_k + i I_k by e^{-ik pi/n}: plain (R c + I s, I c - R s); conjugated stores the
// conjugate of the product, (R c + I s, R s - I c).
template <twiddle T, class R> VEK_INLINE void rotate(R* x, i64 n, const R* tables) {
  for (i64 k = 1; k <= (n - 1) / 2; ++k) {
    const i64 p = perm_re(n, k);
    const R re = x[p], im = x[p + 1];
    const R c = tables[2 * (k - 1)], s = tables[2 * (k - 1) + 1];
    x[p] = re * c + im * s;
    x[p + 1] = T == twiddle::plain ? im * c - re * s : re * s - im * c;
  }
}

// Folds the pairs (x_i, x_{n-1-i}) with t = (2 w_i)(a - b): x_i = (a + b) + t,
// x_{n-1-i} = (a + b) - t; an odd n's middle entry doubled.
template <class R> VEK_INLINE void fold_with_difference(R* x, i64 n, const R* w) {
  for (i64 i = 0; i < n / 2; ++i) {
    const R a = x[i], b = x[n - 1 - i];
    const R t = R(2) * w[i] * (a - b);
    x[i] = (a + b) + t;
    x[n - 1 - i] = (a + b) - t;
  }
  if (n % 2 != 0) x[n / 2] = R(2) * x[n / 2];
}

// Folds the pairs with t = (2 w_i)(a + b), d = a - b: x_i = d + t, x_{n-1-i} = t - d; an odd
// n's middle entry times 4.
template <class R> VEK_INLINE void fold_with_sum(R* x, i64 n, const R* w) {
  for (i64 i = 0; i < n / 2; ++i) {
    const R a = x[i], b = x[n - 1 - i];
    const R t = R(2) * w[i] * (a + b);
    const R d = a - b;
    x[i] = d + t;
    x[n - 1 - i] = t - d;
  }
  if (n % 2 != 0) x[n / 2] = R(4) * x[n / 2];
}

// After a forward DFT and the conjugated twiddle: the odd places receive running sums of the
// imaginary parts from the top (even n starting at R_{n/2}/2), the real parts stay (odd n: move
// up one place). Entry 0 keeps R_0.
template <class R> VEK_INLINE void unpack_running_odd(R* x, i64 n) {
  if (n % 2 == 0) {
    R t = x[1] / R(2);
    for (i64 p = n - 1; p >= 3; p -= 2) {
      const R v = x[p];
      x[p] = t;
      t = t + v;
    }
    x[1] = t;
  } else {
    R t = R(0);
    for (i64 k = (n - 1) / 2; k >= 1; --k) {
      const R re = x[2 * k - 1];
      t = t + x[2 * k];
      x[2 * k] = re;
      x[2 * k - 1] = t;
    }
  }
}

// After a forward DFT: T = R_0/2 at 0, then for each pair T := T + (R c + I s) at 2k and
// R s - I c at 2k-1 (both read before either store); even n ends with R_{n/2} at n-1.
template <class R> VEK_INLINE void unpack_running_even(R* x, i64 n, const R* tables) {
  const R nyquist = x[1];
  R t = x[0] / R(2);
  x[0] = t;
  for (i64 k = 1; k <= (n - 1) / 2; ++k) {
    const i64 p = perm_re(n, k);
    const R re = x[p], im = x[p + 1];
    const R c = tables[2 * (k - 1)], s = tables[2 * (k - 1) + 1];
    t = t + (re * c + im * s);
    x[2 * k - 1] = re * s - im * c;
    x[2 * k] = t;
  }
  if (n % 2 == 0) x[n - 1] = nyquist;
}

// Builds the Perm spectrum R_0 = x_0, R_k = x_{2k}, I_k = x_{2k-1} - x_{2k+1} (x_n = 0), even n
// R_{n/2} = 2 x_{n-1}, from the top down so that every operand is an input value when read.
template <class R> VEK_INLINE void build_from_odd_differences(R* x, i64 n) {
  const i64 pairs = (n - 1) / 2;
  if (n % 2 == 0) {
    const R top = x[n - 1];
    for (i64 k = pairs; k >= 1; --k) x[2 * k + 1] = x[2 * k - 1] - x[2 * k + 1];
    x[1] = R(2) * top;
  } else {
    R above = R(0);
    for (i64 k = pairs; k >= 1; --k) {
      const R below = x[2 * k - 1], re = x[2 * k];
      x[2 * k] = below - above;
      x[2 * k - 1] = re;
      above = below;
    }
  }
}

// Builds R_0 = 2 x_0, R_k = x_{2k} - x_{2k-2}, I_k = x_{2k-1}, even n R_{n/2} = x_{n-1}, from the
// top down.
template <class R> VEK_INLINE void build_from_even_differences(R* x, i64 n) {
  const i64 pairs = (n - 1) / 2;
  if (n % 2 == 0) {
    const R top = x[n - 1];
    for (i64 k = pairs; k >= 1; --k) {
      x[2 * k + 1] = x[2 * k - 1];
      x[2 * k] = x[2 * k] - x[2 * k - 2];
    }
    x[1] = top;
  } else {
    for (i64 k = pairs; k >= 1; --k) {
      const R odd = x[2 * k - 1], even = x[2 * k];
      x[2 * k - 1] = even - x[2 * k - 2];
      x[2 * k] = odd;
    }
  }
  x[0] = R(2) * x[0];
}

// A divisor from the tables that compares equal to zero: code 4, -200 in stat alone.
template <class R> VEK_INLINE bool zero_divisor(R w, i64* pi, const R* tables, i64* stat) {
  if (!(w == R(0))) return false;
  report<R>(4, pi, tables, "");
  *stat = -200;
  return true;
}

// The unfolding constants of a forward kernel.
enum class mean { halved, summed };  // m = (A + B)/2 or A + B

// Unfolds h_0 with h_1 and then h_{n-j} with h_{j+1}: m, t = ((A - B) c)/w_j, x_j = m + t,
// x_{n-1-j} = m - t; every store at n-1-j waits until the value there (the next step's A) has
// been read; an odd n's middle entry becomes middle * h_{(n+1)/2}. False on a zero divisor.
template <mean M, class R> VEK_INLINE bool unfold_crossed(R* x, i64 n, const R* w, R c, R middle, i64* pi,
                                                          const R* tables, i64* stat) {
  R next = x[n - 1];
  for (i64 j = 0; j < n / 2; ++j) {
    if (zero_divisor<R>(w[j], pi, tables, stat)) return false;
    const R a = j == 0 ? x[0] : next;
    const R b = x[j + 1];
    next = x[n - 1 - j];
    const R m = M == mean::halved ? (a + b) / R(2) : a + b;
    const R t = (a - b) * c / w[j];
    x[j] = m + t;
    x[n - 1 - j] = m - t;
  }
  if (n % 2 != 0) x[n / 2] = middle == R(1) ? next : middle * next;
  return true;
}

// Unfolds the mirrored pairs A = h_i, B = h_{n-1-i}: u = ((A + B) c)/w_i, v = (A - B) d (or A - B
// when d is 1), x_i = v + u, x_{n-1-i} = u - v. False on a zero divisor.
template <class R> VEK_INLINE bool unfold_mirrored(R* x, i64 n, const R* w, R c, R d, i64* pi, const R* tables,
                                                   i64* stat) {
  for (i64 i = 0; i < n / 2; ++i) {
    if (zero_divisor<R>(w[i], pi, tables, stat)) return false;
    const R a = x[i], b = x[n - 1 - i];
    const R u = (a + b) * c / w[i];
    const R v = d == R(1) ? a - b : (a - b) * d;
    x[i] = v + u;
    x[n - 1 - i] = u - v;
  }
  return true;
}

template <class R> VEK_INLINE void succeed(i64* pi, i64* stat) {
  *stat = 0;
  pi[6] = 0;
}

}  // namespace vek::pdett::steps

#endif
