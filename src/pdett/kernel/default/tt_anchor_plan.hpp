// The plan of the sine and cosine kernels' anchors: which anchor list a length takes, the bins'
// divisor, the passes wanted and taken, and the cap that binds, as a function of n alone (the
// kernels' callers and the tests read the same plan).
#ifndef VEK_PDETT_TT_ANCHOR_PLAN_HPP
#define VEK_PDETT_TT_ANCHOR_PLAN_HPP

#include <stdint.h>

#include <algorithm>

namespace vek::pdett {

using i64 = int64_t;

// The anchor lists a call can take. The shorter keeps the stack small for the lengths it serves;
// the longer serves the lengths whose passes want more room, or whose divisor lies above the
// shorter list's bins; the direct list serves the lengths where the readings cap binds (b = 1 or
// 2, the passes direct sums), whose few bins leave room for more anchors within the shorter
// list's stack (33 + 1632 values, as 129 + 1536). Each gives: the bins' divisor b at most `bins`;
// the passes' anchors at most `pass_values`; the accumulators of the passes that share one
// reading of the input, `pass_room` (b > 2; none in the direct list).
struct list_size {
  i64 bins, pass_values, pass_room;
};
constexpr list_size shorter_list{128, 1536, 384};
constexpr list_size longer_list{256, 4608, 512};
constexpr list_size direct_list{32, 1632, 0};
// The templates know their list by its pass_values.
constexpr list_size list_of(i64 pass_values) {
  return pass_values == direct_list.pass_values   ? direct_list
       : pass_values > shorter_list.pass_values ? longer_list
                                                 : shorter_list;
}
constexpr i64 bins_for(i64 pass_values) { return list_of(pass_values).bins; }
// The passes read the input at most most_readings times: the bound on the kernels' cost, and the
// cap whose binding draws the capped lengths. Where it binds (b = 1 or 2: n or n / 2 a product of
// primes above 256), the walks are longest (4 log2 n times the limit's at 10^6), and their errors
// grow with them: a round trip's (the cosine of alternating signs at 1045543, double: 409.7
// eps log2 n with 192 readings) and, each direction, the sine's of a falling chirp's spectrum (at
// the rates 1/4 and 1/2, single: 83.9 at 1005731 with 256 readings, 80.7 at 2 x 542293 with
// 192), most of it within the first or the last n / 32 outputs. There the direct sums go by
// centred blocks, at half the products; their anchors are spread evenly at the spacing of
// capped_odd_passes passes where b = 1 (256 readings) and of capped_even_passes where b = 2, and
// lie four times closer within n / dense_fraction outputs of either end of the output where
// b = 1, and within half that where b = 2 (whose passes then fill the direct list's room, two
// anchors a pass).
constexpr i64 most_readings = 192;
constexpr i64 capped_odd_passes = 1024, capped_even_passes = 745, dense_fraction = 32;
// The ends' warp where no cap binds (anchor_plan::warped): within n / end_fraction outputs of either
// end, the phases four times as close where b is 1 or 2 (the passes direct sums, a small part of
// whose readings the ends take), twice as close otherwise, or 3/2 or 5/4 times where the caps leave
// no room for that, or above 65536 where the passes more would add over 30% to the passes
// (a tenth with the lean passes).
constexpr i64 end_fraction = 48;
constexpr i64 end_warps[][2] = {{4, 1}, {2, 1}, {3, 2}, {5, 4}};

inline i64 log2_of(i64 n) {  // floor(log2 n), at least 1 (and 1 for a length the commit refuses)
  return n < 4 ? 1 : 63 - __builtin_clzll(static_cast<unsigned long long>(n));
}
// The accumulators of one pass: a multiple of b, at least 64 (b > 2).
inline i64 pass_block(i64 b) { return b * ((63 + b) / b); }
// The passes that share one reading of the input: four direct sums (b = 1, 2), or as many as the
// list's accumulators hold.
inline i64 passes_per_reading(i64 b, const list_size& list) {
  return b <= 2 ? 4 : list.pass_room / pass_block(b);
}
// The plan of one call's anchors, every limit and cap in one record (plan_of below). A gap is the
// run of odd outputs between two neighbouring anchors, counted in steps; each gap is walked from
// both its ends to its middle, so a walk takes half a gap.
// - gap_limit: the longest gap between the bins' anchors where no pass is needed: 16 log2 n
//   steps for a power of two, 8 log2 n otherwise, whose DFT has the larger error per step (a
//   walk's error grows with its length, the accuracy asked with log2 n);
// - the bins' divisor b: anchors every step = n / b outputs, gaps of step / 2 steps (rounded
//   either way where step is odd: at 4246 and 4632, b = 22 and 24, gaps of 96 and 97 steps in
//   turn, a step over gap_limit);
// - where those gaps are longer than gap_limit, passes split each of them into sub-gaps of at
//   most sub_gap_limit = 8 log2 n steps: wanted passes, each putting one anchor in every gap;
// - the caps: at most most_readings readings of the input (per_reading passes share one), and
//   at most the list's pass_values anchors (passes times b). A cap that binds (bound) leaves the
//   walks longer in every gap alike, like n / (b K); where the readings bind (b = 1 or 2), the
//   direct list takes passes at the spacing of capped_odd_passes or capped_even_passes, and more
//   at the ends of the output;
// - past_bins: the walks go past the bins' anchors inside the array (all but the first and the
//   last), with one pass more than a gap needs besides them. A bins' anchor is a sum of 2b terms
//   of the bins' size, n / 2b times the input's, where the output may be small (alternating signs
//   leave the odd outputs near zero): the roundings of the terms and of the turns, alike over the
//   anchors, are then far above a pass's, whose terms turn and cancel as they are summed. Taken
//   where b > 2 and no cap binds, with the pass more where it shares a reading of the input, else
//   with the passes wanted where their sub-gaps (1 / K longer) stay within sub_gap_limit, else
//   with the pass more where it fits the caps and its reading of its own is worth it
//   (take_reading_more), else not: the walks go through the bins' anchors, whose sub-gaps the
//   wanted passes were counted for. So no sub-gap passes sub_gap_limit where no cap binds, but
//   by a step where the phases' rounding to odd places leaves one (even_gap counts the phases
//   spread evenly, longest_gap the walks' own places);
// - alike: odd n whose DFT has a prime factor of 31 or more errs alike over the first steps after
//   each bins' place, in every gap; where the gaps need no pass but are longer than
//   alike_gap_steps, such n takes one all the same (two past the bins' anchors where b > 2, so
//   that those steps lie in a sub-gap's middle);
// - fine_gap_limit: above 65536 (and from 32769 where b = 1), where such n takes passes and no
//   cap binds, the shorter sub-gaps its passes are counted for (plan_with gives the limits by b),
//   within the caps;
// - the ends' warp and edges: where no cap binds and n has a prime factor of 31 or more, the
//   phases closer within n / end_fraction outputs of the output's ends, with passes more (warped),
//   and for odd n above 65536 the places next to the ends direct sums of their own (edges).
// Passes run only where the gaps between the bins' anchors are longer than alike_gap_steps, so
// every bins' place lies inside the walked outputs and every gap of their spacing is there.
struct anchor_plan {
  enum class cap { none, readings, room };
  i64 n = 0;
  list_size list = shorter_list;
  i64 gap_limit = 0, sub_gap_limit = 0, fine_gap_limit = 0;
  i64 b = 1, step = 0;
  i64 wanted = 0, per_reading = 0, passes = 0;
  cap bound = cap::none;
  bool past_bins = false;
  // Past the bins' anchors, the sub-gap across each bins' place in steps where it is shorter than
  // the others (0: the phases spread evenly).
  i64 across = 0;
  // Odd n whose DFT has a prime factor of 31 or more: one pass wanted where the gaps need none
  // and are longer than alike_gap_steps.
  bool alike = false;
  static constexpr i64 alike_gap_steps = 16;
  bool longer() const { return list.pass_values == longer_list.pass_values; }
  bool direct() const { return list.pass_values == direct_list.pass_values; }
  // The last odd output a kind walks to: n - 1 for even n, and for odd n the sine's n - 2 (its
  // y_{n-2} from the DFT) or the cosine's n.
  i64 last_place(bool sine) const { return n % 2 == 0 ? n - 1 : sine ? n - 2 : n; }
  // The bins' place q, an odd output: q step, or q step + 1 where that is even.
  i64 bins_place(i64 q) const { return q * step + ((q * step) % 2 == 0 ? 1 : 0); }
  // The walks' anchors of a kind in ascending order, the places the kernels walk between:
  // anchor(k, slot) for each, slot >= 0 pass i's anchor in gap g (slot i b + g), slot < 0 the bins'
  // place q = -1 - slot (q = 0 for place 1, q = b for the kind's last place). Gap g lies between the
  // bins' places g and g + 1; a pass of phase k0 puts its anchor k0 past an even one and k0 before
  // an odd one, so the gaps' sub-gaps mirror each other in pairs. The bins' places inside are
  // walked to where the walks go through them (those that fall after the last one taken and before
  // the last place: all, where passes run), and only listed where they go past them.
  template <class Anchor> void for_each_anchor(bool sine, Anchor anchor) const {
    const i64 last = last_place(sine);
    anchor(i64(1), i64(-1));
    if (last <= 1) return;
    for (i64 e = 0; e < edges; ++e) anchor(edge_place(sine, e), edge_slot(e));
    i64 listed = 1;  // the last bins' place taken
    for (i64 g = 0; g < b; ++g) {
      for (i64 i = 0; i < passes; ++i) {
        const i64 p = g % 2 == 0 ? i : passes - 1 - i;  // ascending places
        anchor(g % 2 == 0 ? g * step + phase(p) : (g + 1) * step - phase(p), p * b + g);
      }
      if (g + 1 == b) break;
      const i64 k = bins_place(g + 1);
      if (k <= listed || k >= last) continue;
      listed = k;
      if (!past_bins || passes == 0) anchor(k, -1 - (g + 1));
    }
    for (i64 e = 2 * edges - 1; e >= edges; --e) anchor(edge_place(sine, e), edge_slot(e));
    anchor(last, -1 - b);
  }
  // The edges' anchors (anchor_plan::edges): edge e < edges at the odd place 3 + 2e, and edge
  // edges + e at last - 2 - 2e; their slots follow the bins' places' (-1 - q, q = 0 .. b).
  i64 edges = 0;
  static constexpr i64 most_edges = 2;
  i64 edge_place(bool sine, i64 e) const { return e < edges ? 3 + 2 * e : last_place(sine) - 2 - 2 * (e - edges); }
  i64 edge_slot(i64 e) const { return -2 - b - e; }
  // The longest sub-gap the walks take between two anchors, either kind, in steps.
  i64 longest_gap() const {
    i64 most = 0;
    for (const bool sine : {true, false}) {
      i64 before = -1;
      for_each_anchor(sine, [&](i64 k, i64) {
        if (before >= 0) most = std::max(most, (k - before) / 2);
        before = k;
      });
    }
    return most;
  }
  // The longest sub-gap as the plan's choices count it, from the phases spread evenly: where the
  // sub-gap across the bins' places is short, the walks' own; elsewhere the quotient of a gap by
  // its parts, rounded up, which the phases' rounding to odd places may pass by a step (and the
  // walks' ends, which longest_gap() counts, differ).
  i64 even_gap() const {
    if (past_bins && across > 0) {
      i64 most = std::max(phase(0), step - phase(passes - 1));  // across the bins' places
      for (i64 i = 0; i + 1 < passes; ++i) most = std::max(most, (phase(i + 1) - phase(i)) / 2);
      return most;
    }
    const i64 parts = past_bins ? passes : passes + 1;
    return (step / 2 + parts - 1) / parts;
  }
  // Pass i's phase, the odd place in the first gap where it puts its anchor, the K passes' phases
  // spread evenly: (i + 1) step / (K + 1) where the walks go through the bins' anchors, or
  // (2i + 1) step / 2K where they go past them (a pass's anchors then lie half a sub-gap from each
  // bins' place, on both sides of it). With across > 0 (past them, K > 1) the first phase is
  // across and the last step - across, the others spread evenly between: the sub-gap across each
  // bins' place is then across steps long, the others (step - 2 across) / 2(K - 1).
  // In the direct list (dense > 0) the phases lie dense_factor times closer within dense outputs
  // of the ends of the kind's output (b = 1: both ends of the one gap; b = 2: the start of the
  // first gap, whose anchors the second gap mirrors to the other end): spread evenly in a weighted
  // length where each of those outputs counts dense_factor times.
  i64 phase(i64 i) const {
    if (dense > 0) return dense_phase(i);
    if (warped()) return warped_phase(i);
    if (past_bins && across > 0) return (across + i * (step - 2 * across) / (passes - 1)) | 1;
    return (past_bins ? (2 * i + 1) * step / (2 * passes) : (i + 1) * step / (passes + 1)) | 1;
  }
  // Where no cap binds and the DFT has a prime factor of 31 or more, the DFT of a chirp's spectrum
  // or of a chirp (rates near 1/2 and 1/4, rising or falling) errs alike from step to step within
  // the first and the last hundredth or so of the output, most about n / 200 from its ends: the
  // walks there carry a bow that their closing cannot take back, which grows like the square of
  // their length (the sine of the falling chirp 1/2's spectrum at 2 x 26783, single: 35.8 eps
  // log2 n with the phases spread evenly). There the phases lie warp_num / warp_den times closer:
  // spread as above in a weighted length where each phase within warp_low of the gap's start and
  // within warp_high of its end counts that many times, with as many passes more as keep the other
  // sub-gaps as long. The output's start is gap 0's start; its end is the last gap's end, which
  // mirrors the start (phases from its end) where b is even. Where the output's ends reach past
  // the first and the last gap, the phases near the gaps' other ends reach the second and the
  // second to last gaps.
  i64 warp_low = 0, warp_high = 0, warp_num = 1, warp_den = 1;
  i64 unwarped_passes = 0;  // the passes before the warp, whose phases the plan's choices count
  bool warped() const { return warp_num > warp_den; }
  // The weighted length of the phases up to x (0 <= x <= step), and its inverse.
  i64 weighted(i64 x) const {
    const i64 mid = step - warp_low - warp_high;
    if (x <= warp_low) return warp_num * x;
    if (x <= warp_low + mid) return warp_num * warp_low + warp_den * (x - warp_low);
    return warp_num * warp_low + warp_den * mid + warp_num * (x - warp_low - mid);
  }
  i64 unweighted(i64 t) const {
    const i64 mid = step - warp_low - warp_high, low = warp_num * warp_low, middle = warp_den * mid;
    if (t <= low) return t / warp_num;
    if (t <= low + middle) return warp_low + (t - low) / warp_den;
    return warp_low + mid + (t - low - middle) / warp_num;
  }
  i64 warped_phase(i64 i) const {
    const i64 total = weighted(step);
    i64 t;
    if (past_bins && across > 0) {
      const i64 first = weighted(across), last = weighted(step - across);
      t = first + i * (last - first) / (passes - 1);
    } else {
      t = past_bins ? (2 * i + 1) * total / (2 * passes) : (i + 1) * total / (passes + 1);
    }
    return unweighted(t) | 1;
  }
  // The direct list's ends: where the readings cap binds, the DFT of a chirp's spectrum (rising or
  // falling, at rates from 1/4 to 1) errs most over the first or the last percent or so of the
  // output, whose walks then carry 5 to 10 times the error of the others' (the sine of the falling
  // chirp of rate 1/4 at 1098619, single: the last n / 64 outputs).
  i64 dense = 0;
  static constexpr i64 dense_factor = 4;
  // The weighted length of the first gap.
  i64 weighted_step() const { return step + (b == 1 ? 2 : 1) * (dense_factor - 1) * dense; }
  i64 dense_phase(i64 i) const {
    const i64 d = dense_factor, w = dense, t = (i + 1) * weighted_step() / (passes + 1);
    const i64 x = t <= d * w                           ? t / d
                : b == 2 || t <= d * w + step - 2 * w ? w + (t - d * w)
                                                       : step - w + (t - d * w - (step - 2 * w)) / d;
    return x | 1;
  }
  // Where the finer gaps take passes and a reading serves fewer than 64 anchors (b from 3 to 11
  // with the shorter list, 3 to 9 with the longer), the passes are most of the call: there a pass
  // reads the tables once every four blocks and carries the three turns between by one product
  // each, and the single kernels sum each four blocks' products in single precision before the
  // double accumulators take them.
  bool lean_passes() const { return fine_gap_limit > 0 && b > 2 && per_reading * b < 64; }
  // Where the readings cap binds (b = 1 or 2, the direct list), the direct sums are most of the
  // call: there they sum by blocks centred on a pair, half the products of the plain direct sums.
  bool centred_sums() const { return direct(); }
};

// Whether a pass more is worth a reading of its own, where the wanted passes take `readings`: where
// it adds at most a quarter to the passes' time (2^17 and 2^19, one and three readings, ran up to
// 1.2 and 1.1 times as long with it as the walks through the bins' anchors).
inline bool take_reading_more(i64 readings) { return readings >= 4; }

// The passes a gap needs, with b as the bins' divisor.
inline i64 passes_wanted(i64 n, i64 b, i64 gap_limit, i64 sub_gap_limit) {
  const i64 steps = n / b / 2;  // odd places per gap
  return steps > gap_limit ? (steps + sub_gap_limit - 1) / sub_gap_limit - 1 : 0;
}

// The bins' divisor b of n. For a power of two n the bins' anchors are one short transform: b is
// the smallest power of two that keeps every gap within the limit, and at least sqrt(n)/4.
// Otherwise the smallest divisor (up to the list's bins) that needs no pass, or, without one, the
// divisor whose work is least: 4 b^2 for the bins' anchors, n for each reading of the passes.
inline i64 anchor_divisor(i64 n, i64 limit, i64 sub_limit, const list_size& list) {
  const i64 cap = list.bins;
  if ((n & (n - 1)) == 0) {
    i64 b = 1;
    while (b < cap && b < n && (n > 2 * limit * b || 16 * b * b < n)) b *= 2;
    return b;
  }
  const i64 need = (n + 2 * limit - 1) / (2 * limit);
  for (i64 b = need; b <= cap && b <= n; ++b)
    if (n % b == 0) return b;
  i64 best = 1;
  double least = 0;
  for (i64 b = 1; b < need && b <= cap; ++b) {
    if (n % b != 0) continue;
    const double readings = static_cast<double>(passes_wanted(n, b, limit, sub_limit)) /
                            static_cast<double>(passes_per_reading(b, list));
    const double work = static_cast<double>(4 * b * b) + readings * static_cast<double>(n);
    if (b == 1 || work < least) best = b, least = work;
  }
  return best;
}

// Whether n has a prime factor of 31 or more.
inline bool large_prime_factor(i64 n) {
  constexpr i64 small_primes[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29};
  for (const i64 p : small_primes)
    while (n % p == 0) n /= p;
  return n > 1;
}

// Whether the walks' places of either kind ascend (a short sub-gap might take two anchors at one
// place).
inline bool places_ascend(const anchor_plan& p) {
  bool ascending = true;
  for (const bool sine : {true, false}) {
    i64 before = 0;
    p.for_each_anchor(sine, [&](i64 k, i64) { ascending = ascending && k > before, before = k; });
  }
  return ascending;
}

// The warp of the phases at the ends of the output (anchor_plan::warped), within the caps.
inline void warp_ends(anchor_plan& p) {
  const i64 reach = p.n / end_fraction;  // the outputs at each end
  const i64 low = std::min(reach, p.step);
  // b odd (and 1): the output's end is the last gap's end; b even: it mirrors the start, and
  // the phases near the gaps' ends serve where the reach passes the first gap
  const i64 high = std::min(p.step - low, p.b % 2 == 1 ? low : std::max<i64>(0, reach - p.step));
  const i64 readings_cap = most_readings * p.per_reading, room_cap = p.list.pass_values / p.b;
  // the passes more, in percent of the passes: above 65536, where the passes are a larger part of
  // the call, at most 30% (a tenth with the lean passes, most of the call)
  const i64 most_more = p.n <= 65536 ? 300 : p.lean_passes() ? 10 : 30;
  for (const auto& w : end_warps) {
    if (w[0] == 4 * w[1] && p.b > 2) continue;  // (four times closer where the passes are direct sums)
    anchor_plan q = p;
    q.warp_low = low, q.warp_high = high, q.warp_num = w[0], q.warp_den = w[1];
    const i64 total = q.weighted(q.step), plain = q.step * q.warp_den;
    // the passes whose sub-gaps in the weighted length are as long as the spread ones
    if (q.past_bins && q.across > 0) {
      const i64 span = q.weighted(q.step - q.across) - q.weighted(q.across);
      q.passes = 1 + ((p.passes - 1) * span + plain - 2 * q.warp_den * q.across - 1) / (plain - 2 * q.warp_den * q.across);
    } else if (q.past_bins) {
      q.passes = (p.passes * total + plain - 1) / plain;
    } else {
      q.passes = ((p.passes + 1) * total + plain - 1) / plain - 1;
    }
    if (q.passes > std::min(readings_cap, room_cap) || 100 * (q.passes - p.passes) > most_more * p.passes) continue;
    if (places_ascend(q)) p = q;
    return;
  }
}

// The plan of n with one list.
inline anchor_plan plan_with(i64 n, const list_size& list) {
  anchor_plan p;
  p.n = n;
  p.list = list;
  p.gap_limit = ((n & (n - 1)) == 0 ? 16 : 8) * log2_of(n);
  p.sub_gap_limit = 8 * log2_of(n);
  p.b = anchor_divisor(n, p.gap_limit, p.sub_gap_limit, list);
  p.step = n / p.b;
  p.wanted = passes_wanted(n, p.b, p.gap_limit, p.sub_gap_limit);
  const bool errs_alike = n % 2 == 1 && large_prime_factor(n);
  if (p.wanted == 0 && p.step / 2 > anchor_plan::alike_gap_steps && errs_alike) p.wanted = 1, p.alike = true;
  p.per_reading = passes_per_reading(p.b, list);
  // The most passes both caps allow.
  const i64 most_passes = std::min(most_readings * p.per_reading, list.pass_values / p.b);
  p.passes = p.wanted;
  if (p.passes > most_readings * p.per_reading) p.passes = most_readings * p.per_reading, p.bound = anchor_plan::cap::readings;
  if (p.passes * p.b > list.pass_values) p.passes = list.pass_values / p.b, p.bound = anchor_plan::cap::room;
  const auto readings = [&](i64 passes) { return (passes + p.per_reading - 1) / p.per_reading; };
  if (p.b > 2 && p.bound == anchor_plan::cap::none && p.wanted > 0) {
    const i64 more = p.wanted + 1;
    const bool more_fits = more <= most_passes;
    p.past_bins = true;
    if (more_fits && (p.wanted == 1 || readings(more) == readings(p.wanted))) {
      p.passes = more;  // the pass more shares a reading
    } else if (p.even_gap() > p.sub_gap_limit) {
      // The wanted passes alone, past the bins' anchors, leave sub-gaps over the limit: the pass
      // more where it fits the caps (a reading of its own), else the walks through the bins'
      // anchors (the sub-gaps the wanted passes were counted for).
      if (more_fits && take_reading_more(readings(p.wanted)))
        p.passes = more;
      else
        p.past_bins = false;
    }
  }
  // Above 65536, odd n whose DFT has a prime factor of 31 or more errs alike along its output
  // (a chirp's steps, in single precision most, err smoothly, and what a walk leaves of that grows
  // like the square of its length): passes for sub-gaps of at most fine_gap_limit where the caps
  // allow, beyond those the limit asks (the caps that bind, and the classes, stay as the limit
  // draws them). Where a reading serves 64 anchors or more, whose DFT costs far more than those
  // readings, the gaps take 5.5 log2 n steps. Where it serves fewer (b from 3 to 11, m x a large
  // prime), the passes are most of the call: the gaps take 6.5 log2 n steps, and 7 log2 n where
  // b = 3, whose passes already take 164 of the 192 readings near 10^6 (the single chirp, 20.0 at
  // 7 x 140009 and 18.7 at 3 x 347317 with the limit's gaps, 16.6 and 17.1 with these).
  // From 32769 to 65536, odd lengths whose bins' divisor is 1 (the passes direct sums: the primes,
  // and products of primes above 128) take passes for gaps of 6 log2 n steps: there the
  // single cosine of a chirp erred most of the first row (18.0 at the prime 63097 with the limit's
  // 120 steps, 13.5 with these 90; the direct sums take a fifth more time).
  if (p.bound == anchor_plan::cap::none && p.passes > 0 && errs_alike &&
      ((n > 65536 && p.b > 2) || (n > 32768 && n <= 65536 && p.b == 1))) {
    const i64 lg = log2_of(n);
    p.fine_gap_limit = p.b == 1                   ? 6 * lg
                     : p.per_reading * p.b >= 64 ? 11 * lg / 2
                     : p.b > 3                   ? 13 * lg / 2
                                                 : 7 * lg;
    const i64 steps = p.step / 2;
    const i64 fine = (steps + p.fine_gap_limit - 1) / p.fine_gap_limit - (p.past_bins ? 0 : 1);
    p.passes = std::max(p.passes, std::min(fine, most_passes));
  }
  // Above 65536, past the bins' anchors, where b has an odd prime factor and no finer gaps are
  // taken (nor the alike passes alone): the sub-gap across each bins' place as short as the
  // others allow, half the limit where they can take the rest of the gap within the limit (a step
  // more where the phases' rounding leaves one), else the rest of the gap. At n m / p for an odd radix p of the DFT, which the bins' places are where p divides b,
  // the DFT's error in the steps may change its sign (the radix's constant rounded, times a
  // spectrum that jumps there: the sine of a constant's spectrum); the two walks then meet alike
  // in error, the closing sees none of it, and it grows with the walks' length (23.4 eps log2 n
  // at 3^8 x 17, double, a bins' place in the middle of 138 steps; 11.2 across 73). Where b is a
  // power of two the sub-gaps stay alike: there the places are those of the radices 2 and 4,
  // which have no constant to round (2^20 gave 6.0 with the short sub-gap across, 4.0 without).
  // The other sub-gaps take the rest of the gap within the limit; where they would pass it, the
  // pass more where it shares a reading, else the shortest sub-gap across that the limit allows.
  if (n > 65536 && (p.b & (p.b - 1)) != 0 && p.past_bins && !p.alike && p.fine_gap_limit == 0 && p.passes > 1 &&
      p.even_gap() > p.sub_gap_limit / 2) {
    const i64 steps = p.step / 2, half_limit = p.sub_gap_limit / 2;
    const auto across_for = [&](i64 passes) {
      return std::max(half_limit, steps - (passes - 1) * p.sub_gap_limit);
    };
    if (across_for(p.passes) > half_limit && p.passes + 1 <= most_passes &&
        readings(p.passes + 1) == readings(p.passes))
      ++p.passes;
    p.across = across_for(p.passes);
    // (the phases' rounding may leave a sub-gap one step over the limit: K - 1 more across take a
    // step from each of the others)
    if (p.even_gap() > p.sub_gap_limit) p.across += p.passes - 1;
    if (p.even_gap() > p.sub_gap_limit || p.across >= (steps + p.passes - 1) / p.passes) p.across = 0;
  }
  // Where no cap binds and the DFT has a prime factor of 31 or more, the phases closer within
  // n / end_fraction outputs of the ends of the output (anchor_plan::warped): twice as close, or
  // 3/2 or 5/4 times where the caps leave no room for that; none where a sub-gap is too short to
  // take an odd place more.
  // Odd n above 65536 there: the DFT's first and last few outputs may err far more than the
  // others (the cosine of the falling chirp 1/8's spectrum at 3 x 257947, double: the last three
  // steps, 33.4 eps log2 n), and a walk carries a step's error over its whole length, so the two
  // places next to each end of the output are anchors of their own (anchor_plan::edges), direct
  // sums: four more, one reading of the input.
  p.unwarped_passes = p.passes;
  if (p.bound == anchor_plan::cap::none && p.passes > 0 && large_prime_factor(n)) {
    if (n % 2 == 1 && n > 65536) {
      p.edges = anchor_plan::most_edges;
      if (!places_ascend(p)) p.edges = 0;
    }
    warp_ends(p);
  }
  return p;
}

// The plan of a call: the shorter list where no cap binds there; else the longer where none
// binds there (more room, or a divisor from 129 to 256); else the list whose walks are shorter,
// the shorter list on a tie (the primes, whose readings bind in either); and where the readings
// cap binds with b = 1 or 2 (every capped length), the direct list with its passes.
inline anchor_plan plan_of(i64 n) {
  const anchor_plan shorter = plan_with(n, shorter_list);
  if (shorter.bound == anchor_plan::cap::none) return shorter;
  const anchor_plan longer = plan_with(n, longer_list);
  if (longer.bound == anchor_plan::cap::none) return longer;
  anchor_plan p = longer.even_gap() < shorter.even_gap() ? longer : shorter;
  if (p.bound == anchor_plan::cap::readings && p.b <= 2) {
    // the passes of the even spacing (at most capped_odd_passes or capped_even_passes), and those
    // the dense ends add in the weighted length
    p.list = direct_list;
    p.dense = n / (p.b == 1 ? dense_fraction : 2 * dense_fraction);
    const i64 even = std::min(p.wanted, p.b == 1 ? capped_odd_passes : capped_even_passes);
    p.passes = std::min((even + 1) * p.weighted_step() / p.step - 1, direct_list.pass_values / p.b);
  }
  return p;
}

}  // namespace vek::pdett

#endif
