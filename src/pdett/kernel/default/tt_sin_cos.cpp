// The sine and cosine transform kernels: one forward real DFT of length n between a pre-pass that
// folds f with the commit's tables and a post-pass that unpacks the Perm spectrum. Results,
// unscaled (the interface scales):
//   sine:   f[k] := 2 sum_{j=1}^{n-1} f_j sin(pi j k / n), k = 0 .. n-1; f[n] neither read nor written;
//   cosine: f[k] := 2 [f_0/2 + (-1)^k f_n/2 + sum_{j=1}^{n-1} f_j cos(pi j k / n)], k = 0 .. n.
// The pre-passes (sine s = (2 sin_j) (a + b), d = a - b, f[j] = d + s, f[n-j] = s - d; cosine
// d = 2 (a - b), f[j] = (a + b) - sin_j d, f[n-j] = (a + b) + sin_j d, f[0] = f_0 + f_n) run two
// pairs (double) or four (single) to a register, in any order, since no step reads what another
// writes; the DFT is one call; the even outputs are the DFT's own values (sine f[0] = 0 and
// f[2k] = -I_k, cosine f[0] = R_0, f[2k] = R_k and f[n] = R_{n/2} for even n).
//
// The odd outputs. Each is the one before it plus a value of the DFT (sine y_{2k+1} = y_{2k-1} +
// R_k, cosine c_{2k+1} = c_{2k-1} - I_k). Run across the whole array, that recurrence carries every
// rounding of the DFT's output to the end, a random walk of n/2 steps, and a backward transform
// gathers the walk's low-frequency error into a few entries, where it grows like n eps. So the
// recurrence runs only between anchors, odd outputs computed from the input itself. A gap is the
// run of odd outputs between two neighbouring anchors, counted in steps; the places the walks take
// are the plan's (anchor_plan::for_each_anchor, in tt_anchor_plan.hpp, with every limit and cap).
// Each gap is walked from both its ends to its middle, and the two walks are closed where they
// meet: for an input whose DFT output is smooth (a constant, a decay, a transform's own output) the
// steps' errors are alike, so a walk's error grows with its length, and the two walks meet with the
// sum of those errors between them, which is taken back in equal shares per step (walk_between).
// What the closing cannot see is an error alike in both walks that meet: it grows with the walks'
// length, which is why the gaps are short. The anchors:
// - The bins' anchors at k = q n / b, or q n / b + 1 where that is even, q = 0 .. b, for a
//   divisor b of n (at most 128, 256 with the longer anchor list): there cos(pi j k / n) and
//   sin(pi j k / n) have the angle pi j q / b, periodic in j with period 2b, plus pi j / n, so the
//   pre-pass also sums the differences (cosine) or sums (sine) of its pairs into 2b bins, plain
//   and turned by pi j / n, and each anchor is a sum over the bins: one radix-2 transform of the
//   bins for a power of two n, 4b^2 products otherwise. No gap between them is longer than
//   16 log2 n steps for a power of two n, 8 log2 n otherwise (a DFT of other lengths errs more
//   per output), but a step more at two lengths whose step n / b is odd (4246 and 4632).
// - The sine kernel's ends from the DFT's output: y_1 = R_0 / 2 and, from the recurrence one step
//   beyond the last output (y_n = 0, y_{n+1} = -y_{n-1}), y_{n-1} = -R_{n/2} / 2 for even n and
//   y_{n-2} = -R_{(n-1)/2} for odd n; the cosine kernel's from the bins (q = 0 and q = b).
// - Where the gaps between the bins' anchors are longer than their limit, passes over the input
//   before the pre-pass: a pass of phase k0 sums the pairs into b bins turned by pi j k0 / n and
//   gives the b places k0 + 2 t n / b, t = 0 .. b-1, by one transform of length b (those beyond n
//   are the outputs at 2n - k): one anchor in every gap, at k0 past the gap's start or before its
//   end, K passes splitting every gap alike into sub-gaps of at most 8 log2 n steps (a step more
//   where the phases' rounding to odd places leaves one) wherever no cap binds. Where b > 2 the
//   walks go past the bins' anchors between the ends, with one pass more where that keeps the
//   sub-gaps within their limit (else through them): a bins' anchor sums 2b terms of the bins'
//   size, n / 2b times the input's, where the output may be small (alternating signs' odd
//   outputs), so its roundings, alike over the anchors, are far above a pass's. Then the sine's
//   pre-pass fills no bins (its ends come from the DFT) and the cosine's only those its two ends
//   read. Above 65536, where b has an odd prime factor (and no finer gaps below are taken), the
//   sub-gap across each bins' place is shorter than the others: half the limit (a step more from
//   the rounding) where they can take the rest of the gap within the limit, else the rest. Where
//   an odd radix of the DFT divides b, the DFT's error in the steps may change its sign at the
//   bins' places (the sine of a constant's spectrum), alike in the two walks that meet there.
//   Where b is 1 or 2 a pass is the direct sum at k0 (for b = 2 over the even and the odd j apart:
//   their sum and difference are the places k0 and k0 + n), four passes to one reading of the
//   input; otherwise as many passes share a reading as their accumulators' room holds, each
//   accumulator taking four blocks of pairs in one addition. The readings are held to 192, and
//   K b to the anchor list's room (1536, or 4608 in the longer list, with bins up to 256, that
//   the lengths take whose divisor lies above 128 or whose passes need more room); past that the
//   sub-gaps grow evenly in every gap, like n / (b K): the lengths without a divisor from 3 to
//   256 (n or n / 2 a product of primes above 256), the odd ones from 209173 and the even ones
//   from 442954 (their bounds are the README's third row). Those take the direct list, whose
//   bins (32) leave room for 1632 anchors in the shorter list's stack: their direct sums go by
//   blocks centred on a pair (half the products), spread evenly at the spacing of 256 readings
//   where b = 1 and of 745 passes where b = 2, and four times closer within n / 32 outputs
//   (b = 1) or n / 64 (b = 2) of either end of the output, where the DFT of a chirp's spectrum
//   errs most (the sine of the falling chirp of rate 1/4 at 1005731, single: 83.9 eps log2 n
//   with 256 readings spread evenly, 16.0 with the ends').
// - Where no cap binds and the DFT has a prime factor of 31 or more, the passes' phases lie closer
//   within n / 48 outputs of the output's ends (anchor_plan::warped: four times where b is 1 or 2,
//   twice or less otherwise, with passes more): there the DFT of a chirp or of its spectrum (rates
//   near 1/2, 1/4 and 1/8) errs alike from step to step, and a walk carries a bow that its closing
//   cannot take back, like the square of its length (the sine of the falling chirp 1/2's spectrum
//   at 2 x 26783, single: 35.8 eps log2 n with the phases spread evenly, 14.1 warped). For odd n
//   above 65536 there, the two places next to each end of the output are direct sums of their own
//   (the edges' anchors): the DFT's first and last few outputs may err far more than the others.
// - Odd lengths with a prime factor of 31 or more take a pass where their gaps need none (two,
//   past the bins' anchors, where b > 2: one reading): their DFT errs alike over the first steps
//   after each bins' place, which a walk from there carries over its whole length, alike in every
//   gap. Past the bins' anchors those steps lie in the middle of a sub-gap, where the closing
//   takes such an error back in equal and opposite halves. Above 65536 such lengths take passes
//   for sub-gaps of at most 5.5 log2 n steps where a reading serves 64 anchors or more, and of
//   6.5 log2 n (7 where b = 3) where it serves fewer: a chirp's steps err smoothly there in single
//   precision, and a walk leaves of that an error that grows like the square of its length.
// The single kernels keep the bins, the anchors and the walks in double (products of floats are
// exact there), but for the lean passes' sums of four blocks (pass_anchors). The sine kernel of
// odd n has no cosines in its tables: it takes cos(pi j / n) as sin(2 pi j / n) / (2 sin(pi j / n)),
// within 3 ulps, for the turned bins and the passes.
// The bins and, with the longer list, the passes' accumulators sum in two levels: runs of blocks
// of pairs, then the runs. A sum over thousands of alike terms (a constant, alternating
// signs) otherwise gathers its roundings into the anchors, and an anchor's error is alike over
// the walks it starts, which a backward transform gathers into a few outputs.
// In place, no allocation. On the stack: the anchors for the whole call (13 KiB with the shorter
// list, 38 KiB with the longer, 13 KiB with the direct list), and before the DFT call only, in
// functions of their own, the bins (14 KiB, 28 KiB, 3.5 KiB; none in the sine's pre-pass where
// the walks go past them) or the passes' scratch (9 KiB, 21 KiB); the rest of the measured
// figures is the frames around them. The README gives the least thread stack a call runs on, by
// list, build and the DFT's threads, as the small-stack test measures it (the DFT's own frames on
// the caller's thread, where it runs on several, lie below the anchors): the direct list's
// lengths need no more than the shorter list's.
#include <cmath>
#include <type_traits>

#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "pdett/kernel/default/trig.hpp"
#include "pdett/kernel/default/tt_anchor_plan.hpp"

namespace vek::pdett {
namespace {

// The single kernels sum in double: a product of two floats is exact there.
template <class R> struct wide_sum {
  using type = R;
};
template <> struct wide_sum<float> {
  using type = double;
};

// sin and cos of pi t / n for any 0 <= t < 2n from the commit's tables, in the sums' precision:
// sin(pi i / n) for i = 1 .. n/2, with cos(pi i / n) beside it (pairs) or read from the sines:
// for even n cos(pi i / n) = sin(pi (n/2 - i) / n), for odd n sin(2 pi i / n) / (2 sin(pi i / n)),
// a quotient of two table values (within 3 ulps; no cancellation, whatever the size).
template <class R> struct angles {
  using W = typename wide_sum<R>::type;
  const R* table;
  i64 n;
  bool pairs;
  W sin_entry(i64 i) const { return static_cast<W>(pairs ? table[2 * (i - 1) + 1] : table[i - 1]); }
  W cos_entry(i64 i) const {
    if (pairs) return static_cast<W>(table[2 * (i - 1)]);
    if (n % 2 == 0) return i == n / 2 ? W(0) : static_cast<W>(table[n / 2 - i - 1]);
    return sin_of(2 * i) / (W(2) * sin_entry(i));
  }
  VEK_INLINE W sin_of(i64 t) const {
    W sign = W(1);
    if (t >= n) t -= n, sign = W(-1);
    if (2 * t > n) t = n - t;
    return t == 0 ? W(0) : sign * sin_entry(t);
  }
  VEK_INLINE W cos_of(i64 t) const {
    W sign = W(1);
    if (t > n) t = 2 * n - t;
    if (2 * t > n) t = n - t, sign = W(-1);
    return t == 0 ? sign : sign * cos_entry(t);
  }
  // cos_of(t) and sin_of(t), 0 <= t < 2n, the same values. With both in the tables (the cosine
  // kernel's), t's quadrant is chosen by selects rather than branches: the passes' block turns
  // jump about the circle, one block to the next (the cosine at 3 x a prime near 10^6: 4% less
  // time, with the prefetch below).
  VEK_INLINE void turn_of(i64 t, W& c, W& s) const {
    if (!pairs) {
      c = cos_of(t), s = sin_of(t);
      return;
    }
    const bool lower = t < n;
    const i64 u = lower ? t : t - n, i = folded(t);
    const i64 e = i > 0 ? i : 1;
    const W ce = cos_entry(e), se = sin_entry(e);
    // cos_of's sign: -1 where t lies in (n/2, 3n/2)
    const bool cos_minus = lower ? 2 * u > n : 2 * u < n;
    c = i == 0 ? (cos_minus ? W(-1) : W(1)) : cos_minus ? -ce : ce;
    s = i == 0 ? W(0) : lower ? se : -se;
  }
  // Asks the cache for the entries turn_of(t) reads: both in the tables, or the sine and the one
  // cos_entry reads (for even n the sine n/2 - i, for odd n the sine of 2i folded).
  VEK_INLINE void prefetch_turn(i64 t) const {
    const i64 i = folded(t), e = i > 0 ? i : 1;
    if (pairs) return sse::prefetch_t0(table + 2 * (e - 1));
    sse::prefetch_t0(table + e - 1);
    const i64 d = n % 2 == 0 ? n / 2 - e : folded(2 * e);
    if (d > 0) sse::prefetch_t0(table + d - 1);
  }
  // Asks the cache for the entries turn_of(t) reads, where both are in the tables.
  VEK_INLINE void prefetch(i64 t) const {
    if (!pairs) return;
    const i64 i = folded(t);
    sse::prefetch_t0(table + 2 * ((i > 0 ? i : 1) - 1));
  }
  // The index in [0, n/2] that sin_of(t) and cos_of(t) fold t (0 <= t < 2n) to.
  VEK_INLINE i64 folded(i64 t) const {
    const i64 u = t < n ? t : t - n;
    return 2 * u > n ? n - u : u;
  }
};

// Two neighbours of f in double (widened from floats: exact).
VEK_INLINE sse::d2 load_two(const double* p) { return sse::loadu(p); }
VEK_INLINE sse::d2 load_two(const float* p) { return sse::widen_low(sse::load_pair(p)); }

// The pairs' terms of the odd outputs, in the sums' precision: h_j = 2 (f_j + f_{n-j}) for the
// sine (f_{n/2} once), 2 (f_j - f_{n-j}) for the cosine; of one pair, or of the two pairs j, j+1 in
// a register (neither the middle one).
template <bool sine, class R> VEK_INLINE typename wide_sum<R>::type pair_term(const R* f, i64 n, i64 j) {
  using W = typename wide_sum<R>::type;
  const W a = static_cast<W>(f[j]), b = static_cast<W>(f[n - j]);
  return sine ? (2 * j == n ? W(2) * a : W(2) * a + W(2) * b) : W(2) * a - W(2) * b;
}
// 2a + 2b (sine) or 2a - 2b (cosine), lane by lane.
template <bool sine, class V> VEK_INLINE V pair_combined(V a, V b) {
  return sine ? sse::add(sse::add(a, a), sse::add(b, b)) : sse::sub(sse::add(a, a), sse::add(b, b));
}
template <bool sine, class R> VEK_INLINE sse::d2 pair_terms(const R* f, i64 n, i64 j) {
  return pair_combined<sine>(load_two(f + j), sse::swap_halves(load_two(f + n - j - 1)));
}
// The single kernels' pair terms of four pairs j .. j+3 (neither the middle one) in single
// precision, for the lean passes: rounded once.
template <bool sine> VEK_INLINE sse::f4 pair_terms4(const float* f, i64 n, i64 j) {
  return pair_combined<sine>(sse::loadu(f + j), sse::reverse_lanes(sse::loadu(f + n - j - 3)));
}

// Half the pairs' terms, h_j / 2 = f_j + f_{n-j} (sine) or f_j - f_{n-j} (cosine), of one pair
// or of the two pairs j, j+1 (n odd: no middle pair). Sums of them, doubled at the end, are the
// sums of the terms themselves (a factor of 2 rounds nothing), for one operation a pair.
template <bool sine, class R> VEK_INLINE typename wide_sum<R>::type pair_half(const R* f, i64 n, i64 j) {
  using W = typename wide_sum<R>::type;
  const W a = static_cast<W>(f[j]), b = static_cast<W>(f[n - j]);
  return sine ? a + b : a - b;
}
template <bool sine, class R> VEK_INLINE sse::d2 pair_halves(const R* f, i64 n, i64 j) {
  const sse::d2 a = load_two(f + j), b = sse::swap_halves(load_two(f + n - j - 1));
  return sine ? sse::add(a, b) : sse::sub(a, b);
}

// Up to G odd outputs at once (places k[0 .. count-1]), computed straight from the input pairs
// before the pre-pass: the sum over j = 1 .. n/2 of h_j cos (cosine) or sin (sine) of pi j k / n,
// h_j = 2 (f_j - f_{n-j}) or 2 (f_j + f_{n-j}) (f_{n/2} once). The angles in blocks of 64:
// pi (j0 + m) k / n is the turn of the block's first angle and of m's, read from the tables (the
// block's turn every eighth block, and between those turned on from the one before), so each
// block is two dot products with the 64 turns of m and one rotation (the next eighth block's turn
// prefetched: a table entry far from the last one read); the G outputs share the
// reading of the pairs. Each output's sums are its own, whatever G: direct_sums takes up to
// eight at once (the plan counts a reading as four: eight read the input half as often), in a
// group of 1, 2, 4 or 8 by how many are asked, the same bits. With split, the sums over the even
// and the odd j apart (out and odd): the two lanes of a register hold an even and an odd j, the
// first pair j = 1 taken on its own.
constexpr int direct_group = 8;
template <bool sine, bool split, int G, class R>
__attribute__((noinline)) void direct_anchors(const R* f, i64 n, const i64* k, int count, const angles<R>& at,
                                              typename wide_sum<R>::type* out, typename wide_sum<R>::type* odd) {
  using W = typename wide_sum<R>::type;
  constexpr i64 block = 64;
  W bc[G][block], bs[G][block], total[G], total_odd[G];
  i64 kk[G];
  for (int g = 0; g < G; ++g) {
    kk[g] = k[g < count ? g : count - 1];
    total[g] = total_odd[g] = W(0);
    for (i64 m = 0; m < block; ++m) {
      const i64 t = (m * kk[g]) % (2 * n);
      bc[g][m] = at.cos_of(t);
      bs[g][m] = at.sin_of(t);
    }
  }
  W ac[G] = {}, as[G] = {}, rc[G], rs[G];  // ac, as read afresh at the first block
  for (int g = 0; g < G; ++g) {
    const i64 t = (block * kk[g]) % (2 * n);
    rc[g] = at.cos_of(t), rs[g] = at.sin_of(t);
  }
  const i64 half = n / 2;
  const auto h_of = [&](i64 j) VEK_INLINE_LAMBDA { return pair_term<sine>(f, n, j); };
  for (i64 j0 = 0; j0 <= half; j0 += block) {
    const i64 hi = half - j0 + 1 < block ? half - j0 + 1 : block;
    i64 m = j0 == 0 ? 1 : 0;
    sse::d2 cv[G], sv[G];
    for (int g = 0; g < G; ++g) cv[g] = sv[g] = sse::zero<double>();
    W c[G], s[G], co[G], so[G];
    for (int g = 0; g < G; ++g) co[g] = so[g] = W(0);
    if (split && m == 1 && m < hi) {  // j = 1, so that the registers start at an even j
      const W h = h_of(1);
      for (int g = 0; g < G; ++g) co[g] = h * bc[g][1], so[g] = h * bs[g][1];
      m = 2;
    }
    for (; m + 1 < hi && 2 * (j0 + m + 1) < n; m += 2) {  // two pairs, neither the middle one
      const sse::d2 h = pair_terms<sine>(f, n, j0 + m);
      for (int g = 0; g < G; ++g) {
        cv[g] = sse::add(cv[g], sse::mul(h, sse::loadu(bc[g] + m)));
        sv[g] = sse::add(sv[g], sse::mul(h, sse::loadu(bs[g] + m)));
      }
    }
    for (int g = 0; g < G; ++g) {
      if constexpr (split) {
        c[g] = sse::low(cv[g]), s[g] = sse::low(sv[g]);
        co[g] = co[g] + sse::low(sse::swap_halves(cv[g])), so[g] = so[g] + sse::low(sse::swap_halves(sv[g]));
      } else {
        c[g] = sse::low(sse::hadd(cv[g], cv[g])), s[g] = sse::low(sse::hadd(sv[g], sv[g]));
      }
    }
    for (; m < hi; ++m) {
      const i64 j = j0 + m;
      const W h = h_of(j);
      for (int g = 0; g < G; ++g) {
        if (split && (j & 1)) {
          co[g] = co[g] + h * bc[g][m], so[g] = so[g] + h * bs[g][m];
        } else {
          c[g] = c[g] + h * bc[g][m], s[g] = s[g] + h * bs[g][m];
        }
      }
    }
    for (int g = 0; g < G; ++g) {
      if ((j0 / block) % 8 == 0) {  // the block's turn read afresh every eighth block
        const i64 t = (j0 * kk[g]) % (2 * n);
        ac[g] = at.cos_of(t), as[g] = at.sin_of(t);
        at.prefetch_turn(((j0 + 8 * block) * kk[g]) % (2 * n));  // the next such block's
      } else {  // turned on by 64 k from the one before
        const W c0 = ac[g];
        ac[g] = c0 * rc[g] - as[g] * rs[g];
        as[g] = c0 * rs[g] + as[g] * rc[g];
      }
      total[g] = total[g] + (sine ? as[g] * c[g] + ac[g] * s[g] : ac[g] * c[g] - as[g] * s[g]);
      if constexpr (split)
        total_odd[g] = total_odd[g] + (sine ? as[g] * co[g] + ac[g] * so[g] : ac[g] * co[g] - as[g] * so[g]);
    }
  }
  for (int g = 0; g < count; ++g) {
    out[g] = total[g];
    if constexpr (split) odd[g] = total_odd[g];
  }
}
// run(G) for the group of 1, 2, 4 or direct_group outputs that holds count.
template <class Run> VEK_INLINE void in_group_of(int count, Run run) {
  if (count <= 1) return run(std::integral_constant<int, 1>{});
  if (count <= 2) return run(std::integral_constant<int, 2>{});
  if (count <= 4) return run(std::integral_constant<int, 4>{});
  run(std::integral_constant<int, direct_group>{});
}
template <bool sine, bool split, class R>
void direct_sums(const R* f, i64 n, const i64* k, int count, const angles<R>& at, typename wide_sum<R>::type* out,
                 typename wide_sum<R>::type* odd) {
  in_group_of(count, [&](auto g) { direct_anchors<sine, split, g(), R>(f, n, k, count, at, out, odd); });
}

// The direct sums where the readings cap binds (anchor_plan::centred_sums: b = 1 or 2, no divisor
// from 3 to 256, where they are most of the call), the same sums as direct_anchors by blocks
// centred on a pair: a block of the pairs c - r .. c + r (r = 32, the last blocks shorter) gives
// e^{i pi c k / n} (C + i S), C = h_c + sum_{m=1}^{r} (h_{c+m} + h_{c-m}) cos(pi m k / n) and
// S = sum_{m=1}^{r} (h_{c+m} - h_{c-m}) sin(pi m k / n), so the sum and the difference of each two
// pairs about the centre, shared by the G outputs, take one product for C and one for S where a
// block from its start takes two each: half the arithmetic per output. The turns of m = 1 .. 32
// are read from the tables; the blocks' turns every eighth block (the next such one prefetched, a
// table entry far from the last one read), and between those turned on by 65 k from the one
// before; the last blocks' read afresh. The outputs go through the sums four at a time, from the
// block's sums and differences kept beside them. A register holds an odd m and the even m + 1, so
// with split (b = 2, even n) the terms of the j of c's parity (m even, and the centre) and of the
// other parity (m odd) stay apart, and give the sums over the even and the odd j apart (out and
// odd), as direct_anchors' split does; the middle pair j = n / 2 (the sine's f_{n/2} once, the
// cosine's zero) is left out of the blocks and taken last. Odd n has no middle pair.
template <bool sine, bool split, int G, class R>
__attribute__((noinline)) void centred_anchors(const R* f, i64 n, const i64* k, int count, const angles<R>& at,
                                               typename wide_sum<R>::type* out, typename wide_sum<R>::type* odd) {
  using W = typename wide_sum<R>::type;
  constexpr i64 radius = 32, width = 2 * radius + 1, fresh_every = 8;
  constexpr int lanes = G < 4 ? G : 4;
  alignas(16) W tc[G][radius], ts[G][radius];
  W total[G], total_odd[G], ac[G], as[G], rc[G], rs[G];
  i64 kk[G];
  for (int g = 0; g < G; ++g) {
    kk[g] = k[g < count ? g : count - 1];
    total[g] = total_odd[g] = W(0);
    ac[g] = as[g] = W(0);
    for (i64 m = 1; m <= radius; ++m) at.turn_of((m * kk[g]) % (2 * n), tc[g][m - 1], ts[g][m - 1]);
    at.turn_of((width * kk[g]) % (2 * n), rc[g], rs[g]);
  }
  const i64 half = split && n % 2 == 0 ? n / 2 - 1 : n / 2;  // the last pair in the blocks
  alignas(16) sse::d2 sums[radius / 2], diffs[radius / 2];
  i64 block = 0;
  for (i64 lo = 1; lo <= half; ++block) {
    const i64 left = half - lo + 1;
    const i64 r = left >= width ? radius : (left - 1) / 2;
    const i64 c = lo + r;
    lo = c + r + 1;
    const i64 vectors = r / 2;
    for (i64 v = 0; v < vectors; ++v) {
      const i64 m = 2 * v + 1;
      const sse::d2 up = pair_halves<sine>(f, n, c + m), down = sse::swap_halves(pair_halves<sine>(f, n, c - m - 1));
      sums[v] = sse::add(up, down);
      diffs[v] = sse::sub(up, down);
    }
    const W centre = pair_half<sine>(f, n, c);
    W last_sum = W(0), last_diff = W(0);  // the pairs c +- r where r is odd
    if (r % 2 == 1) {
      const W up = pair_half<sine>(f, n, c + r), down = pair_half<sine>(f, n, c - r);
      last_sum = up + down, last_diff = up - down;
    }
    const bool full = r == radius, fresh = !full || block % fresh_every == 0;
    for (int g0 = 0; g0 < G; g0 += lanes) {
      sse::d2 cv[lanes], sv[lanes];
      static_for<lanes>([&](auto g) VEK_INLINE_LAMBDA { cv[g] = sv[g] = sse::zero<double>(); });
      for (i64 v = 0; v < vectors; ++v)
        static_for<lanes>([&](auto g) VEK_INLINE_LAMBDA {
          cv[g] = sse::add(cv[g], sse::mul(sums[v], sse::load(tc[g0 + g] + 2 * v)));
          sv[g] = sse::add(sv[g], sse::mul(diffs[v], sse::load(ts[g0 + g] + 2 * v)));
        });
      static_for<lanes>([&](auto l) VEK_INLINE_LAMBDA {
        const int g = g0 + l;
        if (fresh) {
          at.turn_of((c * kk[g]) % (2 * n), ac[g], as[g]);
          if (full) at.prefetch_turn(((c + fresh_every * width) * kk[g]) % (2 * n));
        } else {  // turned on by 65 k from the one before
          const W c0 = ac[g];
          ac[g] = c0 * rc[g] - as[g] * rs[g];
          as[g] = c0 * rs[g] + as[g] * rc[g];
        }
        // the block's part of the sum, e^{i pi c k / n} (C + i S): its imaginary part (sine) or real
        const auto turned = [&](W cs, W ss) VEK_INLINE_LAMBDA {
          return sine ? as[g] * cs + ac[g] * ss : ac[g] * cs - as[g] * ss;
        };
        if constexpr (split) {
          // the j of c's parity (the centre, m even: the registers' high lanes) and of the other
          W same_c = centre + sse::low(sse::swap_halves(cv[l])), same_s = sse::low(sse::swap_halves(sv[l]));
          W other_c = sse::low(cv[l]), other_s = sse::low(sv[l]);
          if (r % 2 == 1) other_c = other_c + last_sum * tc[g][r - 1], other_s = other_s + last_diff * ts[g][r - 1];
          const W same = turned(same_c, same_s), other = turned(other_c, other_s);
          total[g] = total[g] + (c % 2 == 0 ? same : other);
          total_odd[g] = total_odd[g] + (c % 2 == 0 ? other : same);
        } else {
          W cs = centre + sse::low(sse::hadd(cv[l], cv[l])), ss = sse::low(sse::hadd(sv[l], sv[l]));
          if (r % 2 == 1) cs = cs + last_sum * tc[g][r - 1], ss = ss + last_diff * ts[g][r - 1];
          total[g] = total[g] + turned(cs, ss);
        }
      });
    }
  }
  for (int g = 0; g < count; ++g) {
    out[g] = W(2) * total[g];
    if constexpr (split) {
      odd[g] = W(2) * total_odd[g];
      if (sine && n % 2 == 0) {  // the middle pair's term, h = 2 f_{n/2}, at j = n / 2
        W c, s;
        at.turn_of(((n / 2) * kk[g]) % (2 * n), c, s);
        (n / 2 % 2 == 0 ? out[g] : odd[g]) += W(2) * static_cast<W>(f[n / 2]) * s;
      }
    }
  }
}
template <bool sine, bool split, class R>
void centred_sums(const R* f, i64 n, const i64* k, int count, const angles<R>& at, typename wide_sum<R>::type* out,
                  typename wide_sum<R>::type* odd) {
  in_group_of(count, [&](auto g) { centred_anchors<sine, split, g(), R>(f, n, k, count, at, out, odd); });
}

// The passes' anchors, read straight from the input before the pre-pass. A pass of phase k0 (odd)
// gives the sum over the pairs j = 1 .. n/2 of h_j e^{i pi j k / n} at the b places
// k = k0 + 2 t n / b, t = 0 .. b-1, h_j = 2 (f_j - f_{n-j}) (cosine, the real part) or 2 (f_j +
// f_{n-j}) (sine, the imaginary part; f_{n/2} once). e^{i pi j 2 t n / b / n} has the period b in
// j, so the pairs fall into b bins, B_r = sum over j = r (mod b) of h_j e^{i pi j k0 / n}, and
// the b places are one transform of length b of the bins. The pairs are read in blocks of Q (a
// multiple of b, at least 64): e^{i pi j k0 / n} is the turn of the block's first pair, read from
// the tables, times the turn of the place m in the block, so each block adds h_j times its turn
// into an accumulator E_m per place, and B_r = sum over m = r (mod b) of E_m turned by m. Every
// turn is a table value, except in the lean passes (anchor_plan::lean_passes: b from 3 to 11 with
// the finer gaps), where the passes are most of the call: there only the first of four blocks'
// turns is read from the tables, and each of the other three is one product of it with a table
// value (within two roundings of its own; no rotation is carried further), and the single
// kernels sum the four blocks' products of four pairs in single precision (the pairs' terms
// rounded once) before the double accumulators take them (at 3 x 348287, 0.8 of the time of the
// passes with every turn from the tables, both kinds and precisions).
// A place beyond n is the output at 2n - k (the sine's with the sign changed), the gap of the
// bins' anchors on the other side: each pass puts one anchor in every gap (gap g between the
// bins' anchors g and g+1: at g n / b + k0 for even g, (g+1) n / b - k0 for odd g). The
// cosine's values take base, the j = 0 term. values[i b + g] receives pass i's anchor in gap g.
template <bool sine, class R, i64 pass_values>
__attribute__((noinline)) void pass_anchors(const R* f, const anchor_plan& plan, typename wide_sum<R>::type base,
                                            const angles<R>& at, typename wide_sum<R>::type* values) {
  using W = typename wide_sum<R>::type;
  constexpr i64 cap = list_of(pass_values).bins, room = list_of(pass_values).pass_room;
  const i64 n = plan.n, b = plan.b, passes = plan.passes, together = plan.per_reading;
  const i64 step = n / b, half = n / 2, Q = pass_block(b);
  const bool lean = plan.lean_passes();
  // With the longer list (lengths from 209207 on, the longest), er, ei sum a run of
  // pass_run_blocks blocks of Q pairs and sr, si those runs, so that sums over thousands of terms
  // stay within a few roundings of their size; the shorter list's lengths sum in er, ei alone (the
  // smaller stack).
  constexpr bool two_level = list_of(pass_values).pass_values == longer_list.pass_values;
  constexpr i64 pass_run_blocks = 128;
  alignas(16) W er[room], ei[room], level_r[two_level ? room : 1], level_i[two_level ? room : 1];
  W* const sr = two_level ? level_r : er;
  W* const si = two_level ? level_i : ei;
  W rc[cap], rs[cap];
  for (i64 m = 0; m < b; ++m) rc[m] = at.cos_of(2 * m * step), rs[m] = at.sin_of(2 * m * step);  // e^{2 pi i m / b}
  for (i64 first = 0; first < passes; first += together) {
    const i64 count = passes - first < together ? passes - first : together;
    i64 k0[room / 64], turn[room / 64], advance[room / 64];
    for (i64 g = 0; g < count; ++g) {
      k0[g] = plan.phase(first + g);
      turn[g] = 0;
      advance[g] = (Q % (2 * n)) * k0[g] % (2 * n);
    }
    // the turn of the block after one at turn t, for pass g
    const auto advanced = [&](i64 t, i64 g) VEK_INLINE_LAMBDA {
      return t + advance[g] >= 2 * n ? t + advance[g] - 2 * n : t + advance[g];
    };
    // Lean passes: the turns of one, two and three blocks on, for pass g (table values), which
    // carry the first turn of four blocks to the other three
    vek_complex16 carry[room / 64][4];
    if (lean)
      for (i64 g = 0; g < count; ++g)
        for (i64 u = 1, t = advance[g]; u < 4; ++u, t = advanced(t, g)) at.turn_of(t, carry[g][u].re, carry[g][u].im);
    for (i64 i = 0; i < count * Q; ++i) er[i] = ei[i] = sr[i] = si[i] = W(0);
    const auto flush = [&] {
      if constexpr (two_level)
        for (i64 i = 0; i < count * Q; ++i) sr[i] += er[i], si[i] += ei[i], er[i] = ei[i] = W(0);
    };
    i64 blocks = 0;  // since the last flush
    for (i64 j0 = 0; j0 <= half; j0 += Q) {
      const i64 hi = half - j0 + 1 < Q ? half - j0 + 1 : Q;
      if (blocks >= pass_run_blocks) flush(), blocks = 0;
      if (j0 > 0 && 2 * (j0 + 4 * Q - 1) < n) {
        // Four whole blocks at once, none with j = 0 or the middle pair: each accumulator takes
        // the four blocks' terms in one addition, so it is read and written once for four blocks
        // (the loads and stores of the accumulators, not the arithmetic, bound a pass).
        alignas(16) W tc4[room / 64][4], ts4[room / 64][4];
        for (i64 g = 0; g < count; ++g) {
          if (lean) {
            // the first block's turn from the tables, the other three carried from it
            vek_complex16 first;
            at.turn_of(turn[g], first.re, first.im);
            tc4[g][0] = first.re, ts4[g][0] = first.im;
            for (int u = 1; u < 4; ++u) {
              const vek_complex16 t = mul(first, carry[g][u]);
              tc4[g][u] = t.re, ts4[g][u] = t.im;
            }
            for (int u = 0; u < 4; ++u) turn[g] = advanced(turn[g], g);
            at.prefetch(turn[g]);  // the next four blocks' first
            continue;
          }
          for (int u = 0; u < 4; ++u) {
            at.turn_of(turn[g], tc4[g][u], ts4[g][u]);
            turn[g] = advanced(turn[g], g);
          }
          // the next four blocks' turns, far apart in the tables, asked for while these are summed
          i64 ahead = turn[g];
          for (int u = 0; u < 4; ++u) {
            at.prefetch(ahead);
            ahead = advanced(ahead, g);
          }
        }
        const auto h_at = [&](i64 j) VEK_INLINE_LAMBDA { return pair_terms<sine>(f, n, j); };
        // The four blocks' terms of one register of places, each turned by its block's turn.
        const auto sum4 = []<class V>(const V* h, V t0, V t1, V t2, V t3) VEK_INLINE_LAMBDA {
          return sse::add(sse::add(sse::mul(h[0], t0), sse::mul(h[1], t1)), sse::add(sse::mul(h[2], t2), sse::mul(h[3], t3)));
        };
        const auto turned = [&](const sse::d2* h, const W* t) VEK_INLINE_LAMBDA {
          return sum4(h, sse::load_dup(t), sse::load_dup(t + 1), sse::load_dup(t + 2), sse::load_dup(t + 3));
        };
        // Two registers of places a step, each turn loaded once for both.
        const auto turned_twice = [&](const sse::d2* h, const sse::d2* k, const W* t, sse::d2& x, sse::d2& y)
            VEK_INLINE_LAMBDA {
          const sse::d2 t0 = sse::load_dup(t), t1 = sse::load_dup(t + 1), t2 = sse::load_dup(t + 2),
                        t3 = sse::load_dup(t + 3);
          x = sum4(h, t0, t1, t2, t3);
          y = sum4(k, t0, t1, t2, t3);
        };
        const auto four = [&]<int C>(std::integral_constant<int, C>) VEK_INLINE_LAMBDA {
          i64 m = 0;
          if constexpr (std::is_same_v<R, float>)
            if (lean) {
              // four places a register, their four blocks' products summed in single precision
              sse::f4 tf[C][2][4];
              for (int g = 0; g < C; ++g)
                for (int u = 0; u < 4; ++u)
                  tf[g][0][u] = sse::splat(static_cast<float>(tc4[g][u])),
                  tf[g][1][u] = sse::splat(static_cast<float>(ts4[g][u]));
              for (; m + 3 < Q; m += 4) {
                const sse::f4 h[4] = {pair_terms4<sine>(f, n, j0 + m), pair_terms4<sine>(f, n, j0 + Q + m),
                                      pair_terms4<sine>(f, n, j0 + 2 * Q + m), pair_terms4<sine>(f, n, j0 + 3 * Q + m)};
                static_for<C>([&](auto g) VEK_INLINE_LAMBDA {
                  const auto add_to = [&](W* p, const sse::f4* t) VEK_INLINE_LAMBDA {
                    const sse::f4 x = sum4(h, t[0], t[1], t[2], t[3]);
                    sse::storeu(p, sse::add(sse::loadu(p), sse::widen_low(x)));
                    sse::storeu(p + 2, sse::add(sse::loadu(p + 2), sse::widen_low(sse::movehl(x, x))));
                  };
                  add_to(er + g * Q + m, tf[g][0]);
                  add_to(ei + g * Q + m, tf[g][1]);
                });
              }
            }
          for (; m + 3 < Q; m += 4) {
            const sse::d2 h[4] = {h_at(j0 + m), h_at(j0 + Q + m), h_at(j0 + 2 * Q + m), h_at(j0 + 3 * Q + m)};
            const sse::d2 k[4] = {h_at(j0 + m + 2), h_at(j0 + Q + m + 2), h_at(j0 + 2 * Q + m + 2),
                                  h_at(j0 + 3 * Q + m + 2)};
            static_for<C>([&](auto g) VEK_INLINE_LAMBDA {
              W* pr = er + g * Q + m;
              W* pi = ei + g * Q + m;
              sse::d2 x, y;
              turned_twice(h, k, tc4[g], x, y);
              sse::storeu(pr, sse::add(sse::loadu(pr), x));
              sse::storeu(pr + 2, sse::add(sse::loadu(pr + 2), y));
              turned_twice(h, k, ts4[g], x, y);
              sse::storeu(pi, sse::add(sse::loadu(pi), x));
              sse::storeu(pi + 2, sse::add(sse::loadu(pi + 2), y));
            });
          }
          for (; m + 1 < Q; m += 2) {
            const sse::d2 h[4] = {h_at(j0 + m), h_at(j0 + Q + m), h_at(j0 + 2 * Q + m), h_at(j0 + 3 * Q + m)};
            static_for<C>([&](auto g) VEK_INLINE_LAMBDA {
              W* pr = er + g * Q + m;
              W* pi = ei + g * Q + m;
              sse::storeu(pr, sse::add(sse::loadu(pr), turned(h, tc4[g])));
              sse::storeu(pi, sse::add(sse::loadu(pi), turned(h, ts4[g])));
            });
          }
        };
        static_for<room / 64>([&](auto c) VEK_INLINE_LAMBDA {
          if (count == c + 1) four(std::integral_constant<int, c + 1>{});
        });
        if (Q % 2 != 0)  // the last place of each block
          for (int u = 0; u < 4; ++u) {
            const W h = pair_term<sine>(f, n, j0 + u * Q + Q - 1);
            for (i64 g = 0; g < count; ++g) {
              er[g * Q + Q - 1] += h * tc4[g][u];
              ei[g * Q + Q - 1] += h * ts4[g][u];
            }
          }
        j0 += 3 * Q, blocks += 4;
        continue;
      }
      ++blocks;
      sse::d2 wc[room / 64], ws[room / 64];
      for (i64 g = 0; g < count; ++g) {
        W c, s;
        at.turn_of(turn[g], c, s);
        wc[g] = sse::splat(c);
        ws[g] = sse::splat(s);
        turn[g] = advanced(turn[g], g);
      }
      i64 m = j0 == 0 ? 1 : 0;
      // two pairs a register, neither the middle one; the passes' count fixed, so that their
      // turns stay in registers
      const auto registers = [&]<int C>(std::integral_constant<int, C>) VEK_INLINE_LAMBDA {
        sse::d2 tc[C], ts[C];
        for (int g = 0; g < C; ++g) tc[g] = wc[g], ts[g] = ws[g];
        for (; m + 1 < hi && 2 * (j0 + m + 1) < n; m += 2) {
          const sse::d2 h = pair_terms<sine>(f, n, j0 + m);
          static_for<C>([&](auto g) VEK_INLINE_LAMBDA {
            W* pr = er + g * Q + m;
            W* pi = ei + g * Q + m;
            sse::storeu(pr, sse::add(sse::loadu(pr), sse::mul(h, tc[g])));
            sse::storeu(pi, sse::add(sse::loadu(pi), sse::mul(h, ts[g])));
          });
        }
      };
      static_for<room / 64>([&](auto c) VEK_INLINE_LAMBDA {
        if (count == c + 1) registers(std::integral_constant<int, c + 1>{});
      });
      for (; m < hi; ++m) {
        const W h = pair_term<sine>(f, n, j0 + m);
        for (i64 g = 0; g < count; ++g) {
          er[g * Q + m] += h * sse::low(wc[g]);
          ei[g * Q + m] += h * sse::low(ws[g]);
        }
      }
    }
    flush();
    for (i64 g = 0; g < count; ++g) {
      // the bins in place of the first b accumulators: B_r = sum over m = r (mod b) of E_m turned
      // by m (E_r is the first of its class, the others lie beyond b)
      W* br = sr + g * Q;
      W* bi = si + g * Q;
      for (i64 m = 0, t = 0, r = 0; m < Q; ++m, t = t + k0[g] >= 2 * n ? t + k0[g] - 2 * n : t + k0[g],
               r = r + 1 == b ? 0 : r + 1) {  // r = m mod b
        const W c = at.cos_of(t), s = at.sin_of(t), x = br[m], y = bi[m];
        if (m < b) {
          br[m] = x * c - y * s;
          bi[m] = x * s + y * c;
        } else {
          br[r] += x * c - y * s;
          bi[r] += x * s + y * c;
        }
      }
      for (i64 t = 0; t < b; ++t) {
        W sum = W(0);
        for (i64 r = 0, q = 0; r < b; ++r, q = q + t >= b ? q + t - b : q + t)
          sum = sum + (sine ? br[r] * rs[q] + bi[r] * rc[q] : br[r] * rc[q] - bi[r] * rs[q]);
        const bool beyond = k0[g] + 2 * t * step > n;
        const i64 gap = beyond ? 2 * b - 2 * t - 1 : 2 * t;
        values[(first + g) * b + gap] = sine ? (beyond ? -sum : sum) : base + sum;
      }
    }
  }
}

// The bins of one kernel call and the anchors made from them. Bin r holds the sum over the pairs
// j = r (mod 2b) of h_j (plain, for the anchors at odd multiples k = q n / b) and of h_j cos and
// h_j sin of pi j / n (turned, for the anchors at k = q n / b + 1); cm and sm read cos and sin of
// pi m / b, m = 0 .. 2b-1 (below b alone for the transform).
// Where the bins' anchors sit: every step = n / b outputs.
struct bin_grid {
  i64 n, b, step;
  bool plain_needed;  // some anchor sits at an odd multiple of step
  explicit bin_grid(const anchor_plan& p) : n(p.n), b(p.b), step(p.step), plain_needed(step % 2 != 0) {}
  i64 period() const { return 2 * b; }
  // The anchor at q is turned where q step is even (at q step + 1: anchor_plan::bins_place).
  bool turned(i64 q) const { return (q * step) % 2 == 0; }
  // Every anchor turned and 2b a power of two: the anchors are one transform of the bins.
  bool by_transform() const { return !plain_needed && (b & (b - 1)) == 0; }
};

template <class R, i64 cap> struct anchor_bins : bin_grid {
  using W = typename wide_sum<R>::type;
  W plain[2 * cap], turned_c[2 * cap], turned_s[2 * cap];

  // The turns e^{i pi m / b} of the transform (m < b), from the tables; the sums over the bins
  // (no transform) read theirs (m < 2b) from the tables as they go.
  const angles<R>& at;
  W turn_c[cap], turn_s[cap];
  W cm(i64 m) const { return at.cos_of(m * step); }
  W sm(i64 m) const { return at.sin_of(m * step); }

  anchor_bins(const bin_grid& grid, const angles<R>& at_) : bin_grid(grid), at(at_) {
    if (by_transform())
      for (i64 m = 0; m < b; ++m) turn_c[m] = cm(m), turn_s[m] = sm(m);
    run = period() * ((63 + period()) / period());
    if (run > 2 * cap) run = period();
    for (i64 r = 0; r < run; ++r) turned_c[r] = turned_s[r] = W(0);
    if (plain_needed)
      for (i64 r = 0; r < run; ++r) plain[r] = W(0);
  }
  // The pre-pass fills run >= 64 bins (a multiple of the period, so that its blocks of pairs are
  // long); prepare folds them onto the period.
  i64 run;

  // sum_r (turned_c + i turned_s)_r e^{i pi r q / b} for q = 0 .. 2b-1, in place: a radix-2
  // transform of length 2b on the bins, the turns from cm and sm.
  void transform() {
    const i64 p = period();
    for (i64 i = 1, j = 0; i < p; ++i) {  // bit reversal
      i64 bit = p >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) {
        const W tc = turned_c[i], ts = turned_s[i];
        turned_c[i] = turned_c[j], turned_s[i] = turned_s[j];
        turned_c[j] = tc, turned_s[j] = ts;
      }
    }
    for (i64 len = 2; len <= p; len <<= 1) {
      const i64 stride = p / len;
      for (i64 s0 = 0; s0 < p; s0 += len)
        for (i64 k = 0; k < len / 2; ++k) {
          const W wc = turn_c[k * stride], ws = turn_s[k * stride];
          const i64 u = s0 + k, v = u + len / 2;
          const W vc = turned_c[v] * wc - turned_s[v] * ws, vs = turned_c[v] * ws + turned_s[v] * wc;
          turned_c[v] = turned_c[u] - vc, turned_s[v] = turned_s[u] - vs;
          turned_c[u] = turned_c[u] + vc, turned_s[u] = turned_s[u] + vs;
        }
    }
  }

  // sum_j h_j cos(pi j k_q / n) (cosine) or sum_j h_j sin(pi j k_q / n) (sine) over the pairs.
  template <bool sine> W anchor(i64 q) const {
    const i64 p = period();
    W sum = W(0);
    i64 m = 0;  // q r (mod 2b)
    if (!turned(q)) {
      for (i64 r = 0; r < p; ++r, m = m + q >= p ? m + q - p : m + q) sum = sum + plain[r] * (sine ? sm(m) : cm(m));
    } else if (sine) {  // sin(pi j q / b + pi j / n)
      for (i64 r = 0; r < p; ++r, m = m + q >= p ? m + q - p : m + q)
        sum = sum + (turned_c[r] * sm(m) + turned_s[r] * cm(m));
    } else {  // cos(pi j q / b + pi j / n)
      for (i64 r = 0; r < p; ++r, m = m + q >= p ? m + q - p : m + q)
        sum = sum + (turned_c[r] * cm(m) - turned_s[r] * sm(m));
    }
    return sum;
  }

  // After the pre-pass: the transform of the bins where it serves.
  // The pre-pass sums a run of bin_run_blocks blocks of pairs in the bins and flushes those runs
  // into the totals, so that sums over thousands of alike terms (structured inputs) stay within
  // a few roundings of their size.
  // A length of no more than bin_run_blocks blocks sums in the bins alone.
  static constexpr i64 bin_run_blocks = 32;
  W total_plain[2 * cap], total_c[2 * cap], total_s[2 * cap];
  bool flushed = false;
  void flush() {
    for (i64 r = 0; r < run; ++r) {
      if (plain_needed) total_plain[r] = (flushed ? total_plain[r] : W(0)) + plain[r], plain[r] = W(0);
      total_c[r] = (flushed ? total_c[r] : W(0)) + turned_c[r], turned_c[r] = W(0);
      total_s[r] = (flushed ? total_s[r] : W(0)) + turned_s[r], turned_s[r] = W(0);
    }
    flushed = true;
  }
  void prepare() {
    if (flushed) {
      flush();
      for (i64 r = 0; r < run; ++r) {
        if (plain_needed) plain[r] = total_plain[r];
        turned_c[r] = total_c[r], turned_s[r] = total_s[r];
      }
    }
    for (i64 r = period(), t = 0; r < run; ++r, t = t + 1 == period() ? 0 : t + 1) {  // t = r mod 2b
      if (plain_needed) plain[t] += plain[r];
      turned_c[t] += turned_c[r];
      turned_s[t] += turned_s[r];
    }
    if (by_transform()) transform();
  }
  template <bool sine> W value(i64 q) const {
    if (by_transform()) return sine ? turned_s[q % period()] : turned_c[q % period()];
    return anchor<sine>(q);
  }
};

// The bins' additions for lanes of one pair block: the products in the sums' precision (exact
// for floats).
VEK_INLINE void add_lanes(double* bin, sse::d2 v) { sse::storeu(bin, sse::add(sse::loadu(bin), v)); }
VEK_INLINE void add_lanes(double* bin, sse::f4 v) {
  add_lanes(bin, sse::widen_low(v));
  add_lanes(bin + 2, sse::widen_low(sse::movehl(v, v)));
}
VEK_INLINE void add_products(double* bin, sse::d2 a, sse::d2 b) { add_lanes(bin, sse::mul(a, b)); }
VEK_INLINE void add_products(double* bin, sse::f4 a, sse::f4 b) {
  add_lanes(bin, sse::mul(sse::widen_low(a), sse::widen_low(b)));
  add_lanes(bin + 2, sse::mul(sse::widen_low(sse::movehl(a, a)), sse::widen_low(sse::movehl(b, b))));
}

// The sine pre-pass's bins for one register of pairs: plain += e, turned += e cos, e sin, where
// e = 2 (a + b) and c holds the pairs' cosines. Double: e = 2 sum, and the pre-pass's own product
// s = e sin serves; single: e, e cos and e sin from the widened lanes (exact), t the pairs' sines.
template <class B>
VEK_INLINE void add_sine_terms(B& bins, i64 r, sse::d2 sum, sse::d2 s, sse::d2 c, bool plain) {
  const sse::d2 e = sse::add(sum, sum);
  if (plain) add_lanes(bins.plain + r, e);
  add_products(bins.turned_c + r, e, c);
  add_lanes(bins.turned_s + r, s);
}
template <class B>
VEK_INLINE void add_sine_terms(B& bins, i64 r, sse::f4 a, sse::f4 b, sse::f4 t, sse::d2 c_low, sse::d2 c_high,
                               bool plain) {
  for (int half = 0; half < 2; ++half) {
    const auto wide = [half](sse::f4 v) { return sse::widen_low(half == 0 ? v : sse::movehl(v, v)); };
    const sse::d2 sum = sse::add(wide(a), wide(b)), e = sse::add(sum, sum);
    if (plain) add_lanes(bins.plain + r + 2 * half, e);
    add_lanes(bins.turned_c + r + 2 * half, sse::mul(e, half == 0 ? c_low : c_high));
    add_lanes(bins.turned_s + r + 2 * half, sse::mul(e, wide(t)));
  }
}

// cos(pi j / n) and cos(pi (j+1) / n) in double: the double sine tables of even n hold them
// reversed in one register; otherwise the angles' own reading.
template <class R> VEK_INLINE sse::d2 pair_cosines(const angles<R>& at, i64 j) {
  if constexpr (sizeof(R) == 8)
    if (at.n % 2 == 0) return sse::reverse_lanes(sse::loadu(at.table + at.n / 2 - j - 2));
  return sse::set_lanes(at.cos_entry(j), at.cos_entry(j + 1));
}

// Runs body(j, r) for the pairs j = 1 .. n/2, r = j mod period, in blocks of one period, and
// lanes(j, r) for whole register blocks of pairs whose places j.. and ..n-j do not meet.
// After every run_blocks blocks, flush().
template <class R, class Lanes, class One, class Flush>
VEK_INLINE void each_pair(i64 n, i64 period, Lanes lanes, One one, i64 run_blocks, Flush flush) {
  constexpr i64 L = sse::lanes<R>;
  const i64 half = n / 2;
  for (i64 c = 0, block = 1; c <= half; c += period, ++block) {
    i64 i = c == 0 ? 1 : 0;
    const i64 hi = half - c + 1 < period ? half - c + 1 : period;
    for (; i + L <= hi && 2 * (c + i + L - 1) < n; i += L) lanes(c + i, i);
    for (; i < hi; ++i) one(c + i, i);
    if (block % run_blocks == 0) flush();
  }
}

// The odd outputs between two anchors: f[ka] and f[kb] receive the anchors, each odd place
// between them a walk. The step d_k from the output at k - 2 to the one at k is the value at k
// (layout plain; sign -1: the cosine's -I, +1: the sine's R), or, for the sine of even n (layout
// paired), the R_m that the DFT left at k - 1, whose I_m at k becomes the even output -I_m at
// k - 1. Two walks, side by side: forward from ka up to the middle, backward from kb down to it.
// Their steps' errors are alike for inputs whose DFT output is smooth, so each walk's error grows
// with its length; where they meet, the two values differ by the sum of those errors along the
// gap (the misclosure), which is taken back in proportion to the steps from each end: the first
// walk's outputs less share i, the second's plus share (count - i), i steps past ka. What is
// left grows like the square root of the length, with the differences of the steps' errors.
// out[2t] := out[2t] + R(c m_t) for t = 0 .. count-1, m_t = m + t dm: the shares taken back from a
// walk's outputs (every other entry), the multiples counted in double two at a time. Doubles
// added one at a time (the walk has just stored them so, and a wider load would wait for those
// stores); floats two outputs to a register, the entries between them added -0 (which leaves
// every value as it is).
VEK_INLINE void take_back(double* out, i64 count, double c, double m, double dm) {
  const sse::d2 cv = sse::splat(c), step = sse::splat(dm + dm);
  sse::d2 mv = sse::set_lanes(m, m + dm);
  i64 t = 0;
  for (; t + 1 < count; t += 2, mv = sse::add(mv, step)) {
    const sse::d2 shares = sse::mul(cv, mv);
    out[2 * t] = out[2 * t] + sse::low(shares);
    out[2 * t + 2] = out[2 * t + 2] + sse::low(sse::swap_halves(shares));
  }
  if (t < count) out[2 * t] = out[2 * t] + c * sse::low(mv);
}
VEK_INLINE void take_back(float* out, i64 count, double c, double m, double dm) {
  const sse::d2 cv = sse::splat(c), step = sse::splat(4 * dm);
  const sse::f4 minus_zero = sse::splat(-0.0f);
  sse::d2 mv = sse::set_lanes(m, m + dm), mw = sse::set_lanes(m + 2 * dm, m + 3 * dm);
  i64 t = 0;
  for (; t + 3 < count; t += 4, mv = sse::add(mv, step), mw = sse::add(mw, step)) {
    const sse::f4 first = sse::unpacklo(sse::narrow(sse::mul(cv, mv)), minus_zero);
    const sse::f4 second = sse::unpacklo(sse::narrow(sse::mul(cv, mw)), minus_zero);
    sse::storeu(out + 2 * t, sse::add(sse::loadu(out + 2 * t), first));
    sse::storeu(out + 2 * t + 4, sse::add(sse::loadu(out + 2 * t + 4), second));
  }
  for (double mt = sse::low(mv); t < count; ++t, mt += dm) out[2 * t] = out[2 * t] + static_cast<float>(c * mt);
}

enum class steps { plain, paired };
template <steps layout, int sign, class R, class W> void walk_between(R* f, i64 ka, W va, i64 kb, W vb) {
  const i64 count = (kb - ka) / 2, half = count / 2;
  f[ka] = static_cast<R>(va);
  if (count <= 0) return;
  // The step into place k, and, paired, the even output at k - 1 from the value at k (read first).
  const auto step_at = [&](i64 k) VEK_INLINE_LAMBDA {
    if constexpr (layout == steps::paired) return static_cast<W>(f[k - 1]);
    if constexpr (sign > 0) return static_cast<W>(f[k]);
    return -static_cast<W>(f[k]);
  };
  const auto even_output = [&](i64 k) VEK_INLINE_LAMBDA {
    if constexpr (layout == steps::paired) f[k - 1] = -f[k];
  };
  W up = va, down = vb;
  i64 k = kb;
  for (i64 i = 1; i <= half; ++i, k -= 2) {
    const i64 ku = ka + 2 * i;
    up = up + step_at(ku);
    even_output(ku);
    f[ku] = static_cast<R>(up);
    const W d = step_at(k);
    even_output(k);
    f[k] = static_cast<R>(down);
    down = down - d;
  }
  if (count > 2 * half) {  // the odd step left to the second walk
    const W d = step_at(k);
    even_output(k);
    f[k] = static_cast<R>(down);
    down = down - d;
  }
  const W share = (up - down) / static_cast<W>(count);
  // (in the outputs' precision: a share is far below the value it mends)
  take_back(f + ka + 2, half, -share, W(1), W(1));
  take_back(f + ka + 2 * (half + 1), count - half - 1, share, static_cast<W>(count - half - 1), W(-1));
}

// The anchors of one call, at the places the plan's for_each_anchor walks between: the bins' places
// q = 0 .. b (q = 0 for place 1, q = b for the kind's last place), each valued from the bins' anchor
// q or, for the sine kernel's ends, from the DFT's output (from_dft), and the passes' anchors,
// computed from the input before the pre-pass.
template <class R, i64 room> struct anchor_list {
  using W = typename wide_sum<R>::type;
  static constexpr i64 from_dft = -1;
  static constexpr i64 cap = bins_for(room);
  // value[q]: the anchor at the bins' place q, where the walks take it; first and end say where
  // places 1 and last take theirs (from_dft, or the bins' anchor 0 and b).
  W value[cap + 1 + 2 * anchor_plan::most_edges];
  i64 first = 0, end = 0;
  // The passes' anchors (the plan's passes): one of each pass in every gap between the bins'
  // anchors, pass_value[i b + g] pass i's in gap g.
  W pass_value[room];
  // The call's plan (the caller's, which outlives the list), from plan() on.
  const anchor_plan* planned = nullptr;

  // The sources of places 1 and last (first, end), and the plan's passes' anchors (base: the
  // cosine's j = 0 term). Passes run only where the gaps between the bins' anchors are long (or odd
  // n errs alike, whose b then puts its places far apart), so every bins' place lies inside and
  // every gap of their spacing is there. Reads f: call it before the pre-pass.
  template <bool sine>
  void plan(const R* f, const anchor_plan& p, const angles<R>& at, i64 first_source, i64 end_source,
            W base) {
    const i64 n = p.n, b = p.b, passes = p.passes;
    planned = &p;
    first = first_source, end = end_source;
    if (p.edges > 0) {  // the places next to the ends, direct sums
      static_assert(2 * anchor_plan::most_edges <= direct_group);
      i64 k[direct_group] = {};
      W sums[direct_group];
      const int count = static_cast<int>(2 * p.edges);
      for (int e = 0; e < count; ++e) k[e] = p.edge_place(sine, e);
      direct_sums<sine, false>(f, n, k, count, at, sums, nullptr);
      for (int e = 0; e < count; ++e) value[-1 - p.edge_slot(e)] = sine ? sums[e] : base + sums[e];
    }
    if (passes == 0) return;
    if constexpr (list_of(room).pass_room > 0)  // (the direct list's b is 1 or 2)
      if (b > 2) {
        pass_anchors<sine, R, room>(f, p, base, at, pass_value);
        return;
      }
    // b = 1: one place a pass, the direct sums, up to eight at a time (their own frame, not the
    // passes'). b = 2: the same sums over the even and the odd j apart give the two places k0 and
    // k0 + n (the output at n - k0, the sine's with the sign changed) as their sum and difference.
    // In the direct list, either by centred blocks.
    for (i64 done = 0; done < passes; done += direct_group) {
      const int group = passes - done < direct_group ? static_cast<int>(passes - done) : direct_group;
      i64 k[direct_group];
      W even[direct_group], odd[direct_group];
      for (int g = 0; g < group; ++g) k[g] = p.phase(done + g);
      if (b == 1) {
        if (p.centred_sums())
          centred_sums<sine, false>(f, n, k, group, at, even, nullptr);
        else
          direct_sums<sine, false>(f, n, k, group, at, even, nullptr);
        for (int g = 0; g < group; ++g) pass_value[done + g] = sine ? even[g] : base + even[g];
      } else {
        if (p.centred_sums())
          centred_sums<sine, true>(f, n, k, group, at, even, odd);
        else
          direct_sums<sine, true>(f, n, k, group, at, even, odd);
        for (int g = 0; g < group; ++g) {
          pass_value[(done + g) * 2] = sine ? even[g] + odd[g] : base + (even[g] + odd[g]);
          pass_value[(done + g) * 2 + 1] = sine ? odd[g] - even[g] : base + (even[g] - odd[g]);
        }
      }
    }
  }

  // The source of the bins' place q: from_dft or the bins' anchor.
  i64 source(i64 q) const { return q == 0 ? first : q == planned->b ? end : q; }
  // After the pre-pass: the bins' values (plus base) at the places the walks take.
  template <bool sine> void take_bins(anchor_bins<R, cap>& bins, W base) {
    bins.prepare();
    planned->for_each_anchor(sine, [&](i64, i64 slot) {
      if (slot < 0 && -1 - slot <= planned->b && source(-1 - slot) >= 0)  // (not the edges')
        value[-1 - slot] = base + bins.template value<sine>(source(-1 - slot));
    });
  }
  // After the DFT: the from_dft places from dft_first and dft_end.
  void take_ends(W dft_first, W dft_end) {
    if (first == from_dft) value[0] = dft_first;
    if (end == from_dft) value[planned->b] = dft_end;
  }

  // Every odd place from 1 to the last anchor, walked between the anchors.
  template <steps layout, int sign> void walk(R* f) const {
    i64 ka = -1;
    W va = W(0);
    planned->for_each_anchor(sign > 0, [&](i64 k, i64 slot) {
      const W v = slot >= 0 ? pass_value[slot] : value[-1 - slot];
      if (ka >= 0) walk_between<layout, sign, R, W>(f, ka, va, k, v);
      ka = k, va = v;
    });
    if (ka == 1) f[1] = static_cast<R>(va);  // the one anchor (n = 2)
  }
};

// The sine pre-pass of a register of pairs j .. j+L-1 (whose places j.. and ..n-j do not meet) and
// of one pair: s = (2 sin_j) (a + b), d = a - b, f[j] = d + s, f[n-j] = s - d. Each answers what
// the bins take: the pairs' values a, b as read, their sum, s and the sines t.
template <class R> struct sine_lanes {
  sse::reg<R> a, b, t, sum, s;
};
template <class R> VEK_INLINE sine_lanes<R> sine_fold_lanes(R* f, i64 n, const R* tables, i64 j) {
  using V = sse::reg<R>;
  constexpr i64 L = sse::lanes<R>;
  const V a = sse::loadu(f + j), b = sse::reverse_lanes(sse::loadu(f + n - j - L + 1));
  const V t = sse::loadu(tables + j - 1), two = sse::splat(R(2));
  const V sum = sse::add(a, b);
  const V s = sse::mul(sse::mul(two, t), sum), d = sse::sub(a, b);
  sse::storeu(f + j, sse::add(d, s));
  sse::storeu(f + n - j - L + 1, sse::reverse_lanes(sse::sub(s, d)));
  return {a, b, t, sum, s};
}
template <class R> VEK_INLINE void sine_fold_one(R* f, i64 n, const R* tables, i64 j, R& a, R& b) {
  a = f[j], b = f[n - j];
  const R s = R(2) * tables[j - 1] * (a + b);
  const R d = a - b;
  f[j] = d + s;
  f[n - j] = s - d;
}

// The sine pre-pass, with the bins of its pairs where the plan reads them (they leave their
// anchors' values in anchors); where the walks go past every bins' anchor (the ends come from the
// DFT's output) the pre-pass alone. A function of its own, so that the bins are off the stack
// during the DFT.
template <class R, i64 room, bool with_bins>
__attribute__((noinline)) void sine_fold(R* f, i64 n, const R* tables, const bin_grid& grid, const angles<R>& at,
                                         anchor_list<R, room>& anchors) {
  using W = typename wide_sum<R>::type;
  constexpr i64 L = sse::lanes<R>;
  f[0] = R(0);
  if constexpr (!with_bins) {
    constexpr i64 block = 64;
    each_pair<R>(
        n, block, [&](i64 j, i64) VEK_INLINE_LAMBDA { sine_fold_lanes(f, n, tables, j); },
        [&](i64 j, i64) VEK_INLINE_LAMBDA {
          R a, b;
          sine_fold_one(f, n, tables, j, a, b);
        },
        n, [] {});
  } else {
    anchor_bins<R, bins_for(room)> bins(grid, at);
    const bool plain = bins.plain_needed;
    each_pair<R>(
        n, bins.run,
        [&](i64 j, i64 r) VEK_INLINE_LAMBDA {
          const sine_lanes<R> v = sine_fold_lanes(f, n, tables, j);
          // the pair's term of the odd outputs: e = 2 (f_j + f_{n-j}), exact for floats
          if constexpr (L == 2) {
            add_sine_terms(bins, r, v.sum, v.s, pair_cosines(at, j), plain);
          } else {
            add_sine_terms(bins, r, v.a, v.b, v.t, pair_cosines(at, j), pair_cosines(at, j + 2), plain);
          }
        },
        [&](i64 j, i64 r) VEK_INLINE_LAMBDA {
          R a, b;
          sine_fold_one(f, n, tables, j, a, b);
          // f_{n/2} counts once
          const W e = 2 * j == n ? W(2) * static_cast<W>(a) : W(2) * static_cast<W>(a) + W(2) * static_cast<W>(b);
          if (plain) bins.plain[r] += e;
          bins.turned_c[r] += e * at.cos_entry(j);
          bins.turned_s[r] += e * static_cast<W>(tables[j - 1]);
        },
        bins.bin_run_blocks, [&] { bins.flush(); });
    anchors.template take_bins<true>(bins, W(0));
  }
}

template <class R, i64 room>
__attribute__((noinline)) void sine_call(R* f, vek_dft_handle* handle, i64* pi, R* tables, i64* stat,
                                         const anchor_plan& plan) {
  using W = typename wide_sum<R>::type;
  const i64 n = pi[0];
  const bin_grid grid(plan);
  const angles<R> at{tables, n, false};
  const bool even = n % 2 == 0;
  anchor_list<R, room> anchors;
  anchors.template plan<true>(f, plan, at, anchors.from_dft, anchors.from_dft, W(0));
  if (plan.past_bins)
    sine_fold<R, room, false>(f, n, tables, grid, at, anchors);
  else
    sine_fold<R, room, true>(f, n, tables, grid, at, anchors);
  if (dft_failed<R>(precision<R>::forward(handle, f), pi, tables, stat)) return;
  const W first = static_cast<W>(f[0]) / W(2);
  f[0] = R(0);
  W end;
  if (even) {
    end = -static_cast<W>(f[1]) / W(2);  // y_{n-1} = -R_{n/2} / 2
    // the walk turns (R_k, I_k) at 2k, 2k+1 into (-I_k, y_{2k+1})
  } else {
    end = -static_cast<W>(f[n - 2]);  // y_{n-2} = -R_{(n-1)/2}
    for (i64 k = (n - 3) / 2; k >= 1; --k) f[2 * k + 1] = f[2 * k - 1];  // R_k to 2k+1
    for (i64 k = 1; k <= (n - 1) / 2; ++k) f[2 * k] = -f[2 * k];
  }
  anchors.take_ends(first, end);
  if (even) {
    anchors.template walk<steps::paired, +1>(f);
  } else {
    anchors.template walk<steps::plain, +1>(f);
  }
  *stat = 0;
  pi[6] = 0;
}

// The cosine pre-pass with the bins of its pairs (as the sine's). Where the walks go past every
// bins' anchor but the ends (ends_only), only the two ends are read, at q = 0 (k = 1, turned) and
// q = b (k = n, plain, for odd n; k = n + 1, turned, for even n): the turns' sines enter neither
// (sin 0 = sin pi r = 0), so those bins stay empty, and the plain ones too for even n.
template <class R, i64 room, bool ends_only>
__attribute__((noinline)) void cosine_fold(R* f, i64 n, const R* tables, const bin_grid& grid, const angles<R>& at,
                                           typename wide_sum<R>::type base, anchor_list<R, room>& anchors) {
  using W = typename wide_sum<R>::type;
  using V = sse::reg<R>;
  constexpr i64 L = sse::lanes<R>;
  anchor_bins<R, bins_for(room)> bins(grid, at);
  const bool plain = bins.plain_needed && (!ends_only || n % 2 != 0);
  f[0] = f[0] + f[n];
  each_pair<R>(
      n, bins.run,
      [&](i64 j, i64 r) VEK_INLINE_LAMBDA {
        const V a = sse::loadu(f + j), b = sse::reverse_lanes(sse::loadu(f + n - j - L + 1));
        V c, s;
        sse::deinterleave(sse::loadu(tables + 2 * (j - 1)), sse::loadu(tables + 2 * (j - 1) + L), c, s);
        const V d = sse::mul(sse::splat(R(2)), sse::sub(a, b)), sum = sse::add(a, b), sd = sse::mul(s, d);
        sse::storeu(f + j, sse::sub(sum, sd));
        sse::storeu(f + n - j - L + 1, sse::reverse_lanes(sse::add(sum, sd)));
        if (plain) add_lanes(bins.plain + r, d);
        add_products(bins.turned_c + r, d, c);
        if constexpr (!ends_only) add_products(bins.turned_s + r, d, s);
      },
      [&](i64 j, i64 r) VEK_INLINE_LAMBDA {
        const R a = f[j], b = f[n - j];
        const R d = R(2) * (a - b);
        const R c = tables[2 * (j - 1)], s = tables[2 * (j - 1) + 1];
        f[j] = (a + b) - s * d;
        f[n - j] = (a + b) + s * d;
        const W h = static_cast<W>(d);
        if (plain) bins.plain[r] += h;
        bins.turned_c[r] += h * static_cast<W>(c);
        if constexpr (!ends_only) bins.turned_s[r] += h * static_cast<W>(s);
      },
      bins.bin_run_blocks, [&] { bins.flush(); });
  anchors.template take_bins<false>(bins, base);
}

template <class R, i64 room>
__attribute__((noinline)) void cosine_call(R* f, vek_dft_handle* handle, i64* pi, R* tables, i64* stat,
                                           const anchor_plan& plan) {
  using W = typename wide_sum<R>::type;
  const i64 n = pi[0];
  const bin_grid grid(plan);
  const angles<R> at{tables, n, true};
  anchor_list<R, room> anchors;
  const W base = static_cast<W>(f[0]) - static_cast<W>(f[n]);  // the j = 0 term of every odd output
  anchors.template plan<false>(f, plan, at, 0, grid.b, base);
  if (plan.past_bins)
    cosine_fold<R, room, true>(f, n, tables, grid, at, base, anchors);
  else
    cosine_fold<R, room, false>(f, n, tables, grid, at, base, anchors);
  if (dft_failed<R>(precision<R>::forward(handle, f), pi, tables, stat)) return;
  // the odd places 2k+1 receive the steps -I_k; f[2k] keeps R_k
  if (n % 2 == 0) {
    f[n] = f[1];
  } else {
    for (i64 i = n; i >= 2; --i) f[i] = f[i - 1];
  }
  anchors.template walk<steps::plain, -1>(f);
  *stat = 0;
  pi[6] = 0;
}

// The kernels: the call with the anchor list of the length's plan.
template <class Call> void with_anchor_list(i64 n, Call call) {
  const anchor_plan plan = plan_of(n);
  if (plan.longer())
    call(std::integral_constant<i64, longer_list.pass_values>{}, plan);
  else if (plan.direct())
    call(std::integral_constant<i64, direct_list.pass_values>{}, plan);
  else
    call(std::integral_constant<i64, shorter_list.pass_values>{}, plan);
}
template <class R> void sine_kernel(R* f, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  with_anchor_list(pi[0], [&](auto room, const anchor_plan& plan) {
    sine_call<R, decltype(room)::value>(f, handle, pi, tables, stat, plan);
  });
}
template <class R> void cosine_kernel(R* f, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  with_anchor_list(pi[0], [&](auto room, const anchor_plan& plan) {
    cosine_call<R, decltype(room)::value>(f, handle, pi, tables, stat, plan);
  });
}

}  // namespace
}  // namespace vek::pdett

VEK_TT_KERNEL(dptk_dft_sin, double, sine_kernel)
VEK_TT_KERNEL(sptk_dft_sin, float, sine_kernel)
VEK_TT_KERNEL(dptk_dft_cos, double, cosine_kernel)
VEK_TT_KERNEL(sptk_dft_cos, float, cosine_kernel)
