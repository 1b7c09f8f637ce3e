// The staggered cosine and sine transforms (kinds 2 and 3) by index maps onto the real DFT of
// length n, with no division and no running sum, so that the error stays at the size of the DFT's
// own and the tables' (a few ulps times log n):
//   dct2: y_k = 2 sum_{j=0}^{n-1} x_j cos(pi (2j+1) k / (2n)),           k = 0..n-1
//   dct3: y_k = x_0 + 2 sum_{j=1}^{n-1} x_j cos(pi j (2k+1) / (2n)),      k = 0..n-1
// dct2: the input is reordered as v = (x_0, x_2, x_4, ..., x_5, x_3, x_1) (even places up, odd
// places down), its forward DFT V gives y_k = 2 Re(e^{-i pi k/(2n)} V_k) and y_{n-k} =
// -2 Im(e^{-i pi k/(2n)} V_k) for 1 <= k <= (n-1)/2, y_0 = 2 R_0 and for even n y_{n/2} =
// 2 sin(pi/4) R_{n/2}; these are put in their natural places by the inverse of the same
// reordering, the pairs formed as it asks for them. dct3 is the transpose of dct2 on
// (x_0/2, x_1, ..., x_{n-1}): the steps transposed in reverse order, the forward DFT's transpose
// being the backward DFT with the pairs 1..(n-1)/2 halved (folded into the rotation). Either may
// read its input (dct3) or write its output (dct2) backwards at no cost, and change the sign of
// the odd entries of the other end, which is how the sine kernels use them.
// Rounding order of the rotation: y_k = 2 (R c + I s), y_{n-k} = 2 (R s - I c) (dct2);
// R_k = c a + s b, I_k = s a - c b with (a, b) = (x_k, x_{n-k}) (dct3), c = cos(k pi/(2n)),
// s = sin(k pi/(2n)) from the commit's tables (the pairs for even multiples of pi/(2n), the
// half-angle sines for odd ones).
// The reordering is a permutation of the array, made in place: place d receives the value of
// place 2d (2d < L) or 2L-1-2d, the map d -> +-2d modulo 2L-1. It goes by blocks of B reals
// (8 KiB) through one block on the stack: each chunk of 2B places is split in place into its even
// places (in order) and its odd places (reversed), which makes the halves of the chunks blocks of
// the same map on 2L/(2B) places, moved by following its cycles; the places of a last partial
// chunk are moved through the block as well. The rotations of dct2 and dct3 are formed inside
// the splitting of y_1..y_{n-1}, so that each side of the DFT is one splitting pass and the moves
// of whole blocks; the splitting and the rotations go a register (2 doubles, 4 floats) of pairs
// at a time, each lane with the operations and rounding order of the pair by pair steps, which
// serve the few pairs at the ends of a chunk. Besides the array, the tables and that block (and 512 bytes of
// marks for the blocks' cycles), nothing is touched.
#ifndef VEK_PDETT_HALF_WAVE_HPP
#define VEK_PDETT_HALF_WAVE_HPP

#include <stdint.h>

#include <cstring>

#include "common/sse.hpp"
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
// following its cycles a block at a time; a last partial chunk is put in place by moving its two
// halves (at most a block each) through the buffer.
template <class R> inline constexpr i64 block = 8192 / sizeof(R);

template <class R> VEK_INLINE void copy(const R* from, R* to, i64 count) {
  std::memcpy(to, from, static_cast<size_t>(count) * sizeof(R));
}

template <class R> VEK_INLINE void reverse(R* x, i64 n) {
  for (i64 i = 0, j = n - 1; i < j; ++i, --j) {
    const R t = x[i];
    x[i] = x[j];
    x[j] = t;
  }
}

// x[0..n) rotated so that its last r entries come first (r at most two blocks): each piece of at
// most a block goes through the buffer while the rest moves up.
template <class R> VEK_INLINE void tail_to_front(R* x, i64 n, i64 r, R* buffer) {
  const i64 b = block<R>;
  const i64 second = r > b ? r - b : r, first = r - second;  // x = [A T1 T2], |T2| = second
  copy(x + n - second, buffer, second);
  std::memmove(x + second, x, static_cast<size_t>(n - second) * sizeof(R));
  copy(buffer, x, second);  // [T2 A T1]
  if (first == 0) return;
  copy(x + n - first, buffer, first);
  std::memmove(x + first, x, static_cast<size_t>(n - first) * sizeof(R));
  copy(buffer, x, first);  // [T1 T2 A]
}

// The inverse: the first r entries go to the end.
template <class R> VEK_INLINE void front_to_tail(R* x, i64 n, i64 r, R* buffer) {
  const i64 b = block<R>;
  const i64 first = r > b ? b : r, second = r - first;  // x = [T1 T2 A], |T1| = first
  copy(x, buffer, first);
  std::memmove(x, x + first, static_cast<size_t>(n - first) * sizeof(R));
  copy(buffer, x + n - first, first);  // [T2 A T1]
  if (second == 0) return;
  copy(x, buffer, second);
  std::memmove(x, x + second, static_cast<size_t>(n - second) * sizeof(R));
  copy(buffer, x + n - second, second);  // [A T1 T2]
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

// The map on t[0..length) by chunks: split(base, len, buffer) splits the chunk of len places at
// base in place into its even places (in order) and its odd places (reversed), using the buffer;
// then the chunks' halves are moved as blocks.
template <class R, class Split> VEK_INLINE void gather_chunks(R* t, i64 length, Split split) {
  constexpr i64 b = block<R>;
  R buffer[b];
  const i64 chunk = 2 * b, whole = length / chunk, rest = length % chunk;
  for (i64 c = 0; c * chunk < length; ++c) split(c * chunk, c < whole ? chunk : rest, buffer);
  if (whole > 1) move_blocks<way::gather>(t, 2 * whole, b, buffer);
  if (rest > 0 && whole > 0) tail_to_front(t + whole * b, whole * b + rest, rest, buffer);
}

// The inverse: the blocks moved back, then merge(base, len, buffer) interleaves each chunk's
// halves again, from the last chunk down.
template <class R, class Merge> VEK_INLINE void scatter_chunks(R* t, i64 length, Merge merge) {
  constexpr i64 b = block<R>;
  R buffer[b];
  const i64 chunk = 2 * b, whole = length / chunk, rest = length % chunk;
  if (rest > 0 && whole > 0) front_to_tail(t + whole * b, whole * b + rest, rest, buffer);
  if (whole > 1) move_blocks<way::scatter>(t, 2 * whole, b, buffer);
  for (i64 c = (length - 1) / chunk; c >= 0; --c) merge(c * chunk, c < whole ? chunk : rest, buffer);
}

// The map on t[0..length): t[d] := the value of the pair source at src(d). pair(q, last, even,
// odd) answers the values that belong at the places q (even) and q + 1 (none when last); it may
// read the places q to q + 2, which no earlier pair has overwritten (each chunk writes its evens
// at or below the place it reads, its odds once the whole chunk is read).
template <class R, class Pair> VEK_INLINE void gather_pairs(R* t, i64 length, Pair pair) {
  gather_chunks(t, length, [&](i64 base, i64 len, R* buffer) VEK_INLINE_LAMBDA {
    const i64 evens = (len + 1) / 2, odds = len / 2;
    for (i64 i = 0; i < evens; ++i) {
      R even, odd;
      pair(base + 2 * i, i >= odds, even, odd);
      t[base + i] = even;
      if (i < odds) buffer[odds - 1 - i] = odd;
    }
    copy(buffer, t + base + evens, odds);
  });
}

// The inverse: sink(q, last, even, odd) receives the values of the places q and q + 1 in the
// natural order, from the last pair down; it may write the places q to q + 2.
template <class R, class Sink> VEK_INLINE void scatter_pairs(R* t, i64 length, Sink sink) {
  scatter_chunks(t, length, [&](i64 base, i64 len, R* buffer) VEK_INLINE_LAMBDA {
    const i64 evens = (len + 1) / 2, odds = len / 2;
    copy(t + base + evens, buffer, odds);
    for (i64 i = evens - 1; i >= 0; --i)
      sink(base + 2 * i, i >= odds, t[base + i], i < odds ? buffer[odds - 1 - i] : R(0));
  });
}

// One register of evens and one of odds (reversed) from 2 L consecutive values (L lanes): for
// doubles (x0, x1), (x2, x3) give (x0, x2) and (x3, x1); for floats x0..x3, x4..x7 give
// (x0, x2, x4, x6) and (x7, x5, x3, x1).
VEK_INLINE void deal(sse::d2 a, sse::d2 b, sse::d2& even, sse::d2& odd_reversed) {
  even = sse::unpacklo(a, b);
  odd_reversed = sse::unpackhi(b, a);
}
VEK_INLINE void deal(sse::f4 a, sse::f4 b, sse::f4& even, sse::f4& odd_reversed) {
  even = sse::shuffle<0, 2, 0, 2>(a, b);
  odd_reversed = sse::shuffle<3, 1, 3, 1>(b, a);
}
// The inverse, with the odds in natural order: (e0, o0, e1, o1, ...) in a, the rest in b.
template <class V> VEK_INLINE void interleave(V even, V odd, V& a, V& b) {
  a = sse::unpacklo(even, odd);
  b = sse::unpackhi(even, odd);
}

// x[d] := x[src(d)], the sign by the parity of the natural index src(d): each chunk split a
// register pair at a time (the evens stored below the places still to be read, the odds into
// the buffer reversed), the values moved unchanged but for the odd places' sign.
template <parity_sign P, class R> VEK_INLINE void gather(R* x, i64 length) {
  constexpr i64 lanes = sse::lanes<R>;
  gather_chunks(x, length, [x](i64 base, i64 len, R* buffer) VEK_INLINE_LAMBDA {
    const i64 evens = (len + 1) / 2, odds = len / 2, wide = odds - odds % lanes;
    R* t = x + base;
    const auto sign = sse::sign_mask<R>();
    for (i64 i = 0; i < wide; i += lanes) {
      sse::reg<R> even, odd;
      deal(sse::loadu(t + 2 * i), sse::loadu(t + 2 * i + lanes), even, odd);
      if (P == parity_sign::alternate) odd = sse::bit_xor(odd, sign);
      sse::storeu(t + i, even);
      sse::storeu(buffer + odds - lanes - i, odd);
    }
    for (i64 i = wide; i < evens; ++i) {
      const R even = t[2 * i];
      if (i < odds) buffer[odds - 1 - i] = signed_by<P>(1, t[2 * i + 1]);
      t[i] = even;
    }
    copy(buffer, t + evens, odds);
  });
}

// The inverse: x[src(d)] := x[d], the sign by the parity of the natural index src(d); each chunk
// merged from the top down, the pairs above the last whole register first.
template <parity_sign P, class R> VEK_INLINE void scatter(R* x, i64 length) {
  constexpr i64 lanes = sse::lanes<R>;
  scatter_chunks(x, length, [x](i64 base, i64 len, R* buffer) VEK_INLINE_LAMBDA {
    const i64 evens = (len + 1) / 2, odds = len / 2, wide = odds - odds % lanes;
    R* t = x + base;
    copy(t + evens, buffer, odds);
    for (i64 i = evens - 1; i >= wide; --i) {
      const R even = t[i];
      if (i < odds) t[2 * i + 1] = signed_by<P>(1, buffer[odds - 1 - i]);
      t[2 * i] = even;
    }
    const auto sign = sse::sign_mask<R>();
    for (i64 i = wide - lanes; i >= 0; i -= lanes) {
      auto odd = sse::reverse_lanes(sse::loadu(buffer + odds - lanes - i));
      if (P == parity_sign::alternate) odd = sse::bit_xor(odd, sign);
      sse::reg<R> a, b;
      interleave(sse::loadu(t + i), odd, a, b);
      sse::storeu(t + 2 * i, a);
      sse::storeu(t + 2 * i + lanes, b);
    }
  });
}

// sin(j pi/(2n)) for 0 <= j <= n from the pair table (even j) and the half-angle sines (odd j).
template <class R> VEK_INLINE R quarter_sine(const R* tables, i64 n, i64 j) {
  if (j == 0) return R(0);
  if (j % 2 == 0) return tables[2 * (j / 2 - 1) + 1];
  if ((j - 1) / 2 < n / 2) return tables[n + (j - 1) / 2];
  return R(1);  // j = n, n odd
}

// c = cos(k pi/(2n)) and s = sin(k pi/(2n)) for 1 <= k <= (n-1)/2, the same values as
// quarter_sine(n - k) and quarter_sine(k): an even k is the pair k/2 of the table; an odd k has its
// sine among the half-angle sines and its cosine there too (even n) or in the pairs (odd n).
template <class R> VEK_INLINE void quarter_angle(const R* tables, i64 n, i64 k, R& c, R& s) {
  const uint64_t u = static_cast<uint64_t>(k), m = static_cast<uint64_t>(n);
  if ((u & 1) == 0) {
    c = tables[u - 2];
    s = tables[u - 1];
  } else {
    s = tables[m + (u >> 1)];
    c = (m & 1) == 0 ? tables[m + ((m - u) >> 1)] : tables[m - u - 1];
  }
}

// Whether the transform's output (dct2) or input (dct3) is read backwards.
enum class order { natural, reversed };

// The spectrum pair k (1 <= k <= (n-1)/2, or k = n/2 for even n: R_{n/2} alone) rotated by
// e^{-i k pi/(2n)} into (y_k, y_{n-k}).
template <class R> VEK_INLINE void rotated(const R* x, i64 n, const R* tables, i64 k, R nyquist, R& yk, R& ynk) {
  if (2 * k == n) {
    yk = R(2) * (nyquist * quarter_sine(tables, n, k));
    ynk = yk;
    return;
  }
  const i64 p = n % 2 == 0 ? 2 * k : 2 * k - 1;
  const R re = x[p], im = x[p + 1];
  R c, s;
  quarter_angle(tables, n, k, c, s);
  yk = R(2) * (re * c + im * s);
  ynk = R(2) * (re * s - im * c);
}

// The rotation passes take L = lanes<R> spectrum pairs k = j+1 .. j+L at a time (j a multiple of
// L, so that the odd k are the even lanes), with the same operations and order per lane as the
// pair by pair steps. The pairs' (R_k, I_k) lie at p, p + 1, ... (p = 2k or 2k - 1).
template <class V, class R> VEK_INLINE void load_spectrum(const R* p, V& re, V& im) {
  sse::deinterleave(sse::loadu(p), sse::loadu(p + sse::lanes<R>), re, im);
}
template <class V, class R> VEK_INLINE void store_spectrum(R* p, V re, V im) {
  sse::storeu(p, sse::unpacklo(re, im));
  sse::storeu(p + sse::lanes<R>, sse::unpackhi(re, im));
}

// The cosines and sines of k pi/(2n) for k = j+1 .. j+L, j a multiple of L, as quarter_angle
// gives them.
template <class R> VEK_INLINE void odd_angle(const R* tables, i64 n, i64 k, R& c, R& s) {
  s = tables[n + (k >> 1)];
  c = (n & 1) == 0 ? tables[n + ((n - k) >> 1)] : tables[n - k - 1];
}
VEK_INLINE void lane_angles(const double* tables, i64 n, i64 j, sse::d2& c, sse::d2& s) {
  double c0, s0;
  odd_angle(tables, n, j + 1, c0, s0);
  c = sse::set_lanes(c0, tables[j]);
  s = sse::set_lanes(s0, tables[j + 1]);
}
VEK_INLINE void lane_angles(const float* tables, i64 n, i64 j, sse::f4& c, sse::f4& s) {
  float c0, s0, c2, s2;
  odd_angle(tables, n, j + 1, c0, s0);
  odd_angle(tables, n, j + 3, c2, s2);
  c = sse::set_lanes(c0, tables[j], c2, tables[j + 2]);
  s = sse::set_lanes(s0, tables[j + 1], s2, tables[j + 3]);
}

// (p_{L-1}, v_0, .., v_{L-2}): the last lane of p, then v moved up one lane.
VEK_INLINE sse::d2 shifted_up(sse::d2 p, sse::d2 v) { return sse::shuffle<1, 0>(p, v); }
VEK_INLINE sse::f4 shifted_up(sse::f4 p, sse::f4 v) {
  return sse::shuffle<0, 2, 1, 2>(sse::shuffle<3, 3, 0, 0>(p, v), v);
}
// (v_1, .., v_{L-1}, p_0): v moved down one lane, then the first lane of p.
VEK_INLINE sse::d2 shifted_down(sse::d2 v, sse::d2 p) { return sse::shuffle<1, 0>(v, p); }
VEK_INLINE sse::f4 shifted_down(sse::f4 v, sse::f4 p) {
  return sse::shuffle<1, 2, 0, 2>(v, sse::shuffle<3, 3, 0, 0>(v, p));
}
template <class R> VEK_INLINE R lane(sse::reg<R> v, int i) {
  R t[sse::lanes<R>];
  sse::storeu(t, v);
  return t[i];
}

// The number of pairs of a chunk whose spectrum pairs j+1 .. j+L are all rotated alike: whole
// registers, none of them the last place of an odd chunk or R_{n/2}.
template <class R> VEK_INLINE i64 wide_pairs(i64 n, i64 base, i64 odds) {
  const i64 top = (n - 1) / 2 - base / 2, w = odds < top ? odds : top;
  return w > 0 ? w - w % sse::lanes<R> : 0;
}

// After the forward DFT: y_0 = 2 R_0 and the rotated pairs put in their natural places (or read
// backwards) by the map, which asks for the pair (y_j, y_{n-1-j}) at the places 2j and 2j + 1:
// y_j comes from the spectrum pair j, taken as the previous pair of places was asked for, and
// y_{n-1-j} from the spectrum pair j + 1, which lies above the places written so far. A chunk's
// pairs go L at a time while their spectrum pairs are all ordinary, the rest one by one.
template <order O, class R> VEK_INLINE void rotate_out(R* x, i64 n, const R* tables) {
  constexpr i64 lanes = sse::lanes<R>;
  const R nyquist = n % 2 == 0 ? x[1] : R(0);
  const i64 shift = n % 2 == 0 ? 2 : 1;  // p - 2j for the pair k = j + 1
  R carried = R(2) * x[0];               // y_j, for the pair of places 2j
  gather_chunks(x, n, [&](i64 base, i64 len, R* buffer) VEK_INLINE_LAMBDA {
    const i64 evens = (len + 1) / 2, odds = len / 2, wide = wide_pairs<R>(n, base, odds);
    R* t = x + base;
    if (wide > 0) {
      const auto two = sse::splat(R(2));
      auto previous = sse::splat(carried);
      for (i64 i = 0; i < wide; i += lanes) {
        const i64 j = base / 2 + i;
        sse::reg<R> re, im, c, s;
        load_spectrum(x + 2 * j + shift, re, im);
        lane_angles(tables, n, j, c, s);
        const auto yk = sse::mul(two, sse::add(sse::mul(re, c), sse::mul(im, s)));   // y_{j+1..}
        const auto ynk = sse::mul(two, sse::sub(sse::mul(re, s), sse::mul(im, c)));  // y_{n-1-j..}
        const auto low = shifted_up(previous, yk);                                    // y_{j..}
        previous = yk;
        if (O == order::natural) {
          sse::storeu(t + i, low);
          sse::storeu(buffer + odds - lanes - i, sse::reverse_lanes(ynk));
        } else {
          sse::storeu(t + i, ynk);
          sse::storeu(buffer + odds - lanes - i, sse::reverse_lanes(low));
        }
      }
      carried = lane<R>(previous, lanes - 1);
    }
    for (i64 i = wide; i < evens; ++i) {
      const i64 j = base / 2 + i;
      const bool last = i >= odds;
      R low = carried, high = R(0);
      if (!last) {
        R next;
        rotated(x, n, tables, j + 1, nyquist, next, high);  // y_{j+1}, y_{n-1-j}
        carried = next;
      }
      t[i] = O == order::natural || last ? low : high;
      if (!last) buffer[odds - 1 - i] = O == order::natural ? high : low;
    }
    copy(buffer, t + evens, odds);
  });
}

// Its transpose with the backward DFT's halving: the map gives the pairs (x_j, x_{n-1-j}) from the
// top down (x read backwards: the other way round), x_{n-1-j} completes the spectrum pair j + 1
// with x_{j+1}, given by the pair before; the pair is rotated and stored in its places, above
// the places still to be read. R_{n/2} goes to place 1 last, x_0 stays as R_0. Below the top
// pairs of a chunk, L pairs at a time (but for the first register of the array, whose x_0 stays).
template <order O, class R> VEK_INLINE void rotate_in(R* x, i64 n, const R* tables) {
  constexpr i64 lanes = sse::lanes<R>;
  const bool even_n = n % 2 == 0;
  const i64 m = n / 2, shift = even_n ? 2 : 1;
  R nyquist = R(0), carried = R(0);  // x_{j+1}
  auto one = [&](R* t, R* buffer, i64 base, i64 i, i64 odds) VEK_INLINE_LAMBDA {
    const i64 j = base / 2 + i;
    const bool last = i >= odds;
    const R first = t[i], second = last ? R(0) : buffer[odds - 1 - i];
    const R low = O == order::natural || last ? first : second;   // x_j
    const R high = O == order::natural || last ? second : first;  // x_{n-1-j}
    if (!last) {
      const i64 k = j + 1;
      if (even_n && k == m) {
        nyquist = R(2) * (high * quarter_sine(tables, n, m));
      } else {
        const R a = carried, b = high;
        const i64 p = even_n ? 2 * k : 2 * k - 1;
        R c, s;
        quarter_angle(tables, n, k, c, s);
        x[p] = c * a + s * b;
        x[p + 1] = s * a - c * b;
      }
    }
    if (j == 0)
      x[0] = low;
    else
      carried = low;
  };
  scatter_chunks(x, n, [&](i64 base, i64 len, R* buffer) VEK_INLINE_LAMBDA {
    const i64 evens = (len + 1) / 2, odds = len / 2, wide = wide_pairs<R>(n, base, odds);
    const i64 floor = base == 0 ? lanes : 0;
    R* t = x + base;
    copy(t + evens, buffer, odds);
    i64 i = evens - 1;
    for (; i >= wide; --i) one(t, buffer, base, i, odds);
    if (wide > floor) {
      auto previous = sse::splat(carried);  // x_{j+L}, in the first lane
      for (i = wide - lanes; i >= floor; i -= lanes) {
        const i64 j = base / 2 + i;
        const auto evens_here = sse::loadu(t + i);
        const auto odds_here = sse::reverse_lanes(sse::loadu(buffer + odds - lanes - i));
        const auto low = O == order::natural ? evens_here : odds_here;  // x_{j..}
        const auto b = O == order::natural ? odds_here : evens_here;    // x_{n-1-j..}
        const auto a = shifted_down(low, previous);                     // x_{j+1..}
        previous = low;
        sse::reg<R> c, s;
        lane_angles(tables, n, j, c, s);
        store_spectrum(x + 2 * j + shift, sse::add(sse::mul(c, a), sse::mul(s, b)),
                       sse::sub(sse::mul(s, a), sse::mul(c, b)));
      }
      carried = lane<R>(previous, 0);
      i = floor - 1;
    }
    for (; i >= 0; --i) one(t, buffer, base, i, odds);
  });
  if (even_n) x[1] = nyquist;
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

// y = dct2(s x) with s_j = (-1)^j (alternate) or 1, read backwards or not; forward DFT. False
// when the DFT failed.
template <parity_sign P, order O, class R>
bool dct2(R* x, i64 n, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  gather<P>(x, n);
  if (dft_failed<R>(precision<R>::forward(handle, x), pi, tables, stat)) return false;
  rotate_out<O>(x, n, tables);
  return true;
}

// y_k = s_k dct3(x')_k with s_k = (-1)^k (alternate) or 1 and x' = x or x read backwards;
// backward DFT.
template <parity_sign P, order O, class R>
bool dct3(R* x, i64 n, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  rotate_in<O>(x, n, tables);
  if (dft_failed<R>(precision<R>::backward(handle, x), pi, tables, stat)) return false;
  scatter<P>(x, n);
  return true;
}

}  // namespace vek::pdett::half

#endif
