// The method choice of the arbitrary-length DFT: the rules that differ between the precisions, the
// factorisation of a length into the radices of a prime-factor plan, and Bluestein's convolution
// lengths.
#pragma once

#include <cstdint>

#include "primitives/dft/dft_spec.hpp"

namespace vek::dft {

// What differs between the two precisions (the same in every kind).
struct precision_rules {
  std::int32_t length_limit;      // longest length factorised or planned at all
  std::int32_t trial_bound;       // odd trial divisors stop when j exceeds this
  std::int32_t remainder_odd;     // double: the remainder limit of an odd length
  std::int32_t remainder_even;    // double: of an even length; single: of a multiple of 4
  std::int32_t remainder_other;   // single: of any other length
  bool merge_only_without_4;      // single: 2·3 merges into 6 only when stage 1 is not a 4
  std::int32_t direct_max;        // the direct method serves lengths up to this
  std::int32_t bluestein_max;     // Bluestein's method serves lengths up to this
  std::int32_t depth_first;       // blocks up to this many complex values run breadth-first
  std::int32_t outord_min;        // out-of-order plans from this length on
  std::int32_t outord_remainder;  // the out-of-order factorisation's remainder limit
};

template <class R>
inline constexpr precision_rules rules_of = {
    .length_limit = 67108863,
    .trial_bound = 90,
    .remainder_odd = 90,
    .remainder_even = 150,
    .remainder_other = 150,
    .merge_only_without_4 = false,
    .direct_max = 90,
    .bluestein_max = 33554431,
    .depth_first = 500,
    .outord_min = 5000,
    .outord_remainder = 90,
};
template <>
inline constexpr precision_rules rules_of<float> = {
    .length_limit = 134217727,
    .trial_bound = 50,
    .remainder_odd = 50,
    .remainder_even = 150,
    .remainder_other = 50,
    .merge_only_without_4 = true,
    .direct_max = 50,
    .bluestein_max = 67108863,
    .depth_first = 2000,
    .outord_min = 2000,
    .outord_remainder = 50,
};

// The remainder limit of the ordinary factorisation of n: by n's parity in double precision, by
// n's divisibility by 4 in single.
template <class R>
constexpr std::int32_t remainder_limit(std::int32_t n) {
  constexpr precision_rules r = rules_of<R>;
  if constexpr (sizeof(R) == 8)
    return n % 2 == 0 ? r.remainder_even : r.remainder_odd;
  else
    return n % 4 == 0 ? r.remainder_even : r.remainder_other;
}

enum class factoring { ordinary, out_of_order };

// Factorises n into stages[].radix: the 4s first (a 2 at stage 0 ahead of them when n/4^k is
// even), then the odd divisors below the trial bound in increasing order, the remainder last. The
// ordinary factorisation merges a leading 2 with a following 3 into a 6; the out-of-order one
// does not and limits the remainder by its own rule. Returns the number of stages, or 0 when the
// factorisation fails. Entries past the returned count may have been written.
template <class R, factoring F>
constexpr int factorise(dft_stage* stages, std::int32_t n) {
  constexpr precision_rules rules = rules_of<R>;
  int count = 0;
  auto merges_into_6 = [&] {
    if constexpr (F == factoring::out_of_order) return false;
    if (count == 0 || stages[0].radix != 2) return false;
    return !rules.merge_only_without_4 || count < 2 || stages[1].radix != 4;
  };
  std::int32_t f = n;
  while (f % 4 == 0) {
    stages[count++].radix = 4;
    f /= 4;
  }
  if (f % 2 == 0) {
    stages[count++].radix = 4;
    stages[0].radix = 2;
    f /= 2;
  }
  std::int32_t j = 3;
  while (j * j <= f) {
    if (f % j == 0) {
      if (j == 3 && merges_into_6())
        stages[0].radix = 6;
      else
        stages[count++].radix = j;
      f /= j;
    } else {
      j += 2;
      if (j > rules.trial_bound) return 0;
    }
  }
  if (count == 0) return 0;
  const std::int32_t limit = F == factoring::out_of_order ? rules.outord_remainder : remainder_limit<R>(n);
  if (f > limit) return 0;
  if (f == 3 && merges_into_6())
    stages[0].radix = 6;
  else
    stages[count++].radix = f;
  return count;
}

// The preferred convolution lengths of Bluestein's method.
inline constexpr std::int32_t tbl_len_conv[31] = {128,  144,  160,  192,  200,  256,  288,  320,  384,  400,  512,
                                                  576,  640,  768,  800,  1024, 1152, 1280, 1536, 1600, 2048, 2304,
                                                  2560, 3072, 3200, 4096, 4608, 5120, 6144, 6400, 8192};

// M for n points: the first preferred length not below 2n - 1 up to the table's end, else the
// smallest power of two not below it.
constexpr std::int32_t convolution_length(std::int32_t n) {
  const std::int32_t e = 2 * n - 1;
  if (e <= tbl_len_conv[30]) {
    for (std::int32_t m : tbl_len_conv)
      if (m >= e) return m;
  }
  std::int32_t m = 1;
  while (m < e) m *= 2;
  return m;
}

}  // namespace vek::dft
