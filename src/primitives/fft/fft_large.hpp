// The blocked plan of the large-order FFT, both precisions: the blocking tables and what follows
// from them. A level of order n views its N = 2^n elements as 2^B rows of h = 2^(n - B); each row
// is transformed by itself (the in-cache kernel when its order is small enough, else as a nested
// level), then the rows are combined column by column by B radix-2 stages merged into radix-4 and
// radix-8 passes over tiles of 2^T elements (2^B rows of m = 2^(T - B) columns).
#pragma once

#include <cstdint>

namespace vek::fft {

template <class R>
struct large_rules;

template <>
struct large_rules<double> {
  static constexpr int first = 17;            // the lowest order the blocked plan serves
  static constexpr int in_cache = 16;         // rows up to this order go to the in-cache kernel
  static constexpr int two_level_from = 18;   // bit reversal by tiles from this order
  static constexpr int half_width = 5;        // bit-reversal tiles of 32 x 32 elements
  static constexpr int copy_first_from = 22;  // interleaved out of place: copy whole, then in place
  static constexpr int copy_piece = 1 << 26;  // bytes per copy call
  // Indexed by order - 9 (orders 9 to 30).
  static constexpr std::int32_t blk_order[22] = {0, 0, 0, 0, 0, 0, 0, 0, 6, 6, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
  static constexpr std::int32_t buf_order[22] = {0,  0,  0,  0,  0,  0,  0,  0,  10, 10, 10,
                                                 11, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13};
  static constexpr std::int64_t in_cache_table_bytes(int d) { return (16 * (std::int64_t(1) << d) + 79) & ~63; }
  static constexpr std::int64_t in_cache_work_bytes(int d) { return (16 * (std::int64_t(1) << d) + 63) & ~63; }
  static constexpr std::int64_t two_level_bytes(int n) { return 4 * (std::int64_t(1) << (n - 10)) + 1088; }
  static constexpr std::int64_t two_level_work = 32768;
};

template <>
struct large_rules<float> {
  static constexpr int first = 18;
  static constexpr int in_cache = 17;
  static constexpr int two_level_from = 19;
  static constexpr int half_width = 6;
  static constexpr int copy_first_from = 22;
  static constexpr int copy_piece = 1 << 25;
  static constexpr std::int32_t blk_order[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
  static constexpr std::int32_t buf_order[22] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  10, 10,
                                                 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14};
  static constexpr std::int64_t in_cache_table_bytes(int d) { return (8 * (std::int64_t(1) << d) + 71) & ~63; }
  static constexpr std::int64_t in_cache_work_bytes(int d) { return (8 * (std::int64_t(1) << d) + 63) & ~63; }
  static constexpr std::int64_t two_level_bytes(int n) { return 4 * (std::int64_t(1) << (n - 12)) + 4160; }
  static constexpr std::int64_t two_level_work = 65536;
};

// One level of the plan: block and buffer orders, and the radices of its passes (the last is 4).
struct level_plan {
  int order, blk, buf, sub;  // n, B, T, d = n - B
  int passes;
  int radix[3];
};

template <class R>
constexpr level_plan plan_of(int n) {
  level_plan p{n, large_rules<R>::blk_order[n - 9], large_rules<R>::buf_order[n - 9], 0, 0, {0, 0, 0}};
  p.sub = n - p.blk;
  for (int r = p.blk; r > 0;) {
    const int rad = (r == 2 || r == 4 || r == 6) ? 4 : 8;
    p.radix[p.passes++] = rad;
    r -= rad == 4 ? 2 : 3;
  }
  return p;
}

}  // namespace vek::fft
