// The staggered cosine and sine transforms (kinds 2 and 3) by index maps onto the real DFT of
// length n, with no division and no running sum, so that the error stays at the size of the DFT's
// own and the tables' (a few ulps times log n):
//   dct2: y_k = 2 sum_{j=0}^{n-1} x_j cos(pi (2j+1) k / (2n)),           k = 0..n-1
//   dct3: y_k = x_0 + 2 sum_{j=1}^{n-1} x_j cos(pi j (2k+1) / (2n)),      k = 0..n-1
// dct2: the input is reordered as v = (x_0, x_2, x_4, ..., x_5, x_3, x_1) (even places up, odd
// places down), its forward DFT V gives y_k = 2 Re(e^{-i pi k/(2n)} V_k) and y_{n-k} =
// -2 Im(e^{-i pi k/(2n)} V_k) for 1 <= k <= (n-1)/2, y_0 = 2 R_0 and for even n y_{n/2} =
// 2 sin(pi/4) R_{n/2}. The pair k is stored at places 2k-1 and 2k (even n: y_{n/2} last), which is
// the same reordering of y_1..y_{n-1}, undone by the same map. dct3 is the transpose of dct2 on
// (x_0/2, x_1, ..., x_{n-1}): the steps transposed in reverse order, the forward DFT's transpose
// being the backward DFT with the pairs 1..(n-1)/2 halved (folded into the rotation).
// Rounding order of the rotation: y_k = 2 (R c + I s), y_{n-k} = 2 (R s - I c) (dct2);
// R_k = c a + s b, I_k = s a - c b with (a, b) = (x_k, x_{n-k}) (dct3), c = cos(k pi/(2n)),
// s = sin(k pi/(2n)) from the commit's tables (the pairs for even multiples of pi/(2n), the
// half-angle sines for odd ones).
// The reordering is a permutation of the array, made in place by following its cycles: place d
// receives the value of place 2d (2d < L) or 2L-1-2d, the map d -> +-2d modulo 2L-1. The cycles are
// found with a bit per place in a fixed window on the stack (8 KiB); places beyond one window are
// handled window by window, a cycle being moved from its first place in the first window it meets.
#ifndef VEK_PDETT_HALF_WAVE_HPP
#define VEK_PDETT_HALF_WAVE_HPP

#include <stdint.h>

#include "pdett/kernel/default/trig.hpp"

namespace vek::pdett::half {

// Whether values change sign with the parity of their natural index on the way through the map.
enum class parity_sign { none, alternate };

// The places of a cycle as the folded powers u = 2^i s modulo m = 2L-1: the doubling, the one
// dependent step, is an addition and a masked subtraction; the folding of u to its place (u or
// m - u, whichever is below L) stays off that chain. No branch: the two sides alternate along a
// cycle unpredictably.
struct orbit {
  i64 m, u;
  VEK_INLINE i64 place(i64 length) const { return u ^ ((u ^ (m - u)) & -static_cast<i64>(u >= length)); }
  VEK_INLINE void next() {
    const i64 t = 2 * u;
    u = t - (m & -static_cast<i64>(t >= m));
  }
  // The inverse step, halving modulo m (m is odd).
  VEK_INLINE void previous() { u = (u + (m & -(u & 1))) / 2; }
};

// The marks of the places already moved, one bit each, for the window [base, base + window).
template <i64 Window> struct marks {
  static constexpr i64 window = Window;
  uint64_t bits[window / 64];
  i64 base = 1;
  bool recording = true;
  VEK_INLINE bool has(i64 d) const { return (bits[(d - base) >> 6] >> ((d - base) & 63)) & 1; }
  VEK_INLINE void put(i64 d) {
    if (recording) bits[(d - base) >> 6] |= uint64_t(1) << ((d - base) & 63);
  }
};

// Calls move(s, marks) once for one place s of every cycle of the map on [1, length) (0 is
// fixed); move puts every place it visits into the marks. When the places do not fit one window,
// a cycle is first walked to mark its places in the window and to see whether it reaches below
// it (then an earlier window has moved it), and moved with the marks off.
template <i64 Window, class F> VEK_INLINE void for_each_cycle(i64 length, F move) {
  using marks = half::marks<Window>;
  marks seen;
  const i64 m = 2 * length - 1;
  for (i64 w0 = 1; w0 < length; w0 += marks::window) {
    const i64 w1 = length - w0 < marks::window ? length : w0 + marks::window;
    for (i64 i = 0; i < (w1 - w0 + 63) / 64; ++i) seen.bits[i] = 0;
    seen.base = w0;
    const bool single = w0 == 1 && w1 == length;
    seen.recording = single;
    for (i64 s = w0; s < w1; ++s) {
      if (seen.has(s)) continue;
      if (!single) {
        bool fresh = true;
        orbit o{m, s};
        i64 d = s;
        do {
          if (d < w0) {
            fresh = false;
          } else if (d < w1) {
            const i64 e = d - w0;
            seen.bits[e >> 6] |= uint64_t(1) << (e & 63);
          }
          o.next();
          d = o.place(length);
        } while (d != s);
        if (!fresh) continue;
      }
      move(s, seen);
    }
  }
}

template <parity_sign P, class R> VEK_INLINE R signed_by(i64 natural, R v) {
  return P == parity_sign::alternate && (natural & 1) != 0 ? -v : v;
}

// The reordering moves whole blocks of B reals (8 KiB) through one block on the stack: each chunk
// of 2B places is first split in place into its even places (kept in order) and its odd places
// (reversed), which makes the chunks' halves blocks of the same map one level up, moved by
// following its cycles a block at a time; a last partial chunk is put in place by one rotation.
// Lengths up to B go through the block directly.
template <class R> inline constexpr i64 block = 8192 / sizeof(R);

template <class R> VEK_INLINE void copy(const R* from, R* to, i64 count) {
  for (i64 i = 0; i < count; ++i) to[i] = from[i];
}

template <class R> VEK_INLINE void reverse(R* x, i64 n) {
  for (i64 i = 0, j = n - 1; i < j; ++i, --j) {
    const R t = x[i];
    x[i] = x[j];
    x[j] = t;
  }
}

// x[0..n) rotated left by k.
template <class R> VEK_INLINE void rotate_left(R* x, i64 n, i64 k) {
  if (k == 0 || k == n) return;
  reverse(x, k);
  reverse(x + k, n - k);
  reverse(x, n);
}

enum class way { gather, scatter };

// The map on whole blocks: block slot d receives block src(d) (gather) or the inverse.
template <way W, class R> VEK_INLINE void move_blocks(R* x, i64 blocks, i64 size, R* buffer) {
  const i64 m = 2 * blocks - 1;
  for_each_cycle<4096>(blocks, [&](i64 s, auto& seen) {
    copy(x + s * size, buffer, size);
    orbit o{m, s};
    i64 d = s;
    for (;;) {
      // gather: slot d takes the block of src(d); scatter, the inverse: the block of the place
      // before it on the cycle
      if (W == way::gather)
        o.next();
      else
        o.previous();
      const i64 next = o.place(blocks);
      seen.put(next);
      if (next == s) {
        copy(buffer, x + d * size, size);
        break;
      }
      copy(x + next * size, x + d * size, size);
      d = next;
    }
  });
}

// x[d] := x[src(d)], the sign by the parity of the natural index src(d).
template <parity_sign P, class R> VEK_INLINE void gather(R* x, i64 length) {
  constexpr i64 b = block<R>;
  R buffer[b];
  if (length <= b) {
    copy(x, buffer, length);
    const i64 up = (length + 1) / 2;
    for (i64 d = 0; d < up; ++d) x[d] = buffer[2 * d];
    for (i64 d = up; d < length; ++d) x[d] = signed_by<P>(1, buffer[2 * length - 1 - 2 * d]);
    return;
  }
  const i64 chunk = 2 * b, whole = length / chunk, rest = length % chunk;
  for (i64 c = 0; c * chunk < length; ++c) {
    R* y = x + c * chunk;
    const i64 len = c < whole ? chunk : rest;
    const i64 evens = (len + 1) / 2, odds = len / 2;
    for (i64 i = 0; i < odds; ++i) buffer[i] = signed_by<P>(1, y[2 * i + 1]);
    for (i64 i = 1; i < evens; ++i) y[i] = y[2 * i];
    for (i64 i = 0; i < odds; ++i) y[evens + i] = buffer[odds - 1 - i];
  }
  if (whole > 1) move_blocks<way::gather>(x, 2 * whole, b, buffer);
  if (rest > 0) rotate_left(x + whole * b, whole * b + rest, whole * b);
}

// The inverse: x[src(d)] := x[d], the sign by the parity of the natural index src(d).
template <parity_sign P, class R> VEK_INLINE void scatter(R* x, i64 length) {
  constexpr i64 b = block<R>;
  R buffer[b];
  if (length <= b) {
    copy(x, buffer, length);
    const i64 up = (length + 1) / 2;
    for (i64 d = 0; d < up; ++d) x[2 * d] = buffer[d];
    for (i64 d = up; d < length; ++d) x[2 * length - 1 - 2 * d] = signed_by<P>(1, buffer[d]);
    return;
  }
  const i64 chunk = 2 * b, whole = length / chunk, rest = length % chunk;
  if (rest > 0) rotate_left(x + whole * b, whole * b + rest, rest);
  if (whole > 1) move_blocks<way::scatter>(x, 2 * whole, b, buffer);
  for (i64 c = 0; c * chunk < length; ++c) {
    R* y = x + c * chunk;
    const i64 len = c < whole ? chunk : rest;
    const i64 evens = (len + 1) / 2, odds = len / 2;
    for (i64 i = 0; i < odds; ++i) buffer[i] = y[evens + odds - 1 - i];
    for (i64 i = evens - 1; i >= 1; --i) y[2 * i] = y[i];
    for (i64 i = 0; i < odds; ++i) y[2 * i + 1] = signed_by<P>(1, buffer[i]);
  }
}

// sin(j pi/(2n)) for 0 <= j <= n from the pair table (even j) and the half-angle sines (odd j).
template <class R> VEK_INLINE R quarter_sine(const R* tables, i64 n, i64 j) {
  if (j == 0) return R(0);
  if (j % 2 == 0) return tables[2 * (j / 2 - 1) + 1];
  if ((j - 1) / 2 < n / 2) return tables[n + (j - 1) / 2];
  return R(1);  // j = n, n odd
}

// The rotation after the forward DFT: Perm spectrum to (y_0, y_1, y_{n-1}, y_2, y_{n-2}, ...).
template <class R> VEK_INLINE void rotate_out(R* x, i64 n, const R* tables) {
  x[0] = R(2) * x[0];
  if (n % 2 == 0) {
    const i64 m = n / 2;
    const R nyquist = x[1];
    for (i64 k = 1; k < m; ++k) {
      const R re = x[2 * k], im = x[2 * k + 1];
      const R c = quarter_sine(tables, n, n - k), s = quarter_sine(tables, n, k);
      x[2 * k - 1] = R(2) * (re * c + im * s);
      x[2 * k] = R(2) * (re * s - im * c);
    }
    x[n - 1] = R(2) * (nyquist * quarter_sine(tables, n, m));
  } else {
    for (i64 k = 1; k <= (n - 1) / 2; ++k) {
      const R re = x[2 * k - 1], im = x[2 * k];
      const R c = quarter_sine(tables, n, n - k), s = quarter_sine(tables, n, k);
      x[2 * k - 1] = R(2) * (re * c + im * s);
      x[2 * k] = R(2) * (re * s - im * c);
    }
  }
}

// Its transpose with the backward DFT's halving: (x_0, x_1, x_{n-1}, ...) to a Perm spectrum.
template <class R> VEK_INLINE void rotate_in(R* x, i64 n, const R* tables) {
  if (n % 2 == 0) {
    const i64 m = n / 2;
    const R middle = x[n - 1];
    for (i64 k = m - 1; k >= 1; --k) {
      const R a = x[2 * k - 1], b = x[2 * k];
      const R c = quarter_sine(tables, n, n - k), s = quarter_sine(tables, n, k);
      x[2 * k] = c * a + s * b;
      x[2 * k + 1] = s * a - c * b;
    }
    x[1] = R(2) * (middle * quarter_sine(tables, n, m));
  } else {
    for (i64 k = 1; k <= (n - 1) / 2; ++k) {
      const R a = x[2 * k - 1], b = x[2 * k];
      const R c = quarter_sine(tables, n, n - k), s = quarter_sine(tables, n, k);
      x[2 * k - 1] = c * a + s * b;
      x[2 * k] = s * a - c * b;
    }
  }
}

// The forward kernels' test of the half-angle sines the unfolding of the recursive steps divided
// by, made before anything is stored: the first one equal to zero gives code 4 and -200.
template <class R> VEK_INLINE bool divisor_missing(i64 n, const R* tables, i64* pi, i64* stat) {
  for (i64 j = 0; j < n / 2; ++j) {
    if (!(tables[n + j] == R(0))) continue;
    report<R>(4, pi, tables, "");
    *stat = -200;
    return true;
  }
  return false;
}

// y = dct2(s x) with s_j = (-1)^j (alternate) or 1; forward DFT. False when the DFT failed.
template <parity_sign P, class R> bool dct2(R* x, i64 n, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  gather<P>(x, n);
  if (dft_failed<R>(precision<R>::forward(handle, x), pi, tables, stat)) return false;
  rotate_out(x, n, tables);
  gather<parity_sign::none>(x + 1, n - 1);
  return true;
}

// y_k = s_k dct3(x)_k with s_k = (-1)^k (alternate) or 1; backward DFT.
template <parity_sign P, class R> bool dct3(R* x, i64 n, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  scatter<parity_sign::none>(x + 1, n - 1);
  rotate_in(x, n, tables);
  if (dft_failed<R>(precision<R>::backward(handle, x), pi, tables, stat)) return false;
  scatter<P>(x, n);
  return true;
}

}  // namespace vek::pdett::half

#endif
