// Ascending in-place sort of single and double floats: a least-significant-digit radix sort on
// the values' bit patterns, with a scratch array tmp of the same length.
//
// Key: a value whose sign bit is clear has only its sign bit inverted, one whose sign bit is set
// has every bit inverted; unsigned order of the keys is then negative NaNs (largest payload first),
// -infinity, the negative numbers, -0, +0, the positive numbers, +infinity, positive NaNs: the
// total order of the bit patterns. The inverse map restores each pattern exactly, so the result is
// a permutation of the input bits.
//
// Digits of at most 11 bits (each counter table, 8 KiB, stays in the first-level cache), least
// significant first: bits 0-10, 11-21, 22-31 of each 32-bit half of the key. One read of the input
// turns every value into its key in place and counts all digits at once; then each digit's counts
// become starting positions and one stable scatter pass per digit moves the keys, srcDst to tmp
// and back, the last pass storing the inverse map. Single precision (three digits) ends in tmp and
// copies back with zq_zorsCopy_32f, whose byte count is formed in 64 bits; double precision (six
// digits) ends in srcDst. The counters (24 KiB or 40 KiB) live on the call's stack and are cleared
// with zq_zorsZero_32s. srcDst and tmp must not overlap.
#include <cstddef>

#include "primitives/ps_elementwise.hpp"
#include "primitives/ps_sort.hpp"

namespace vek::ps {
namespace {

template <class R>
struct radix;
template <>
struct radix<float> {
  using key = std::uint32_t __attribute__((may_alias));
  static constexpr int digits = 3;
  static constexpr int counters = 6144;
};
template <>
struct radix<double> {
  using key = std::uint64_t __attribute__((may_alias));
  static constexpr int digits = 6;
  static constexpr int counters = 10240;
};

// Digit d: its lowest bit, its width, and where its counter table starts.
struct digit {
  int shift, bits, table;
};
constexpr digit digit_of[6] = {{0, 11, 0}, {11, 11, 2048}, {22, 10, 4096}, {32, 11, 5120}, {43, 11, 7168}, {54, 10, 9216}};

template <class K>
VEK_INLINE K to_key(K b) {
  constexpr int top = 8 * sizeof(K) - 1;
  const K sign = K{1} << top;
  const K flip = static_cast<K>(-(b >> top)) | sign;  // every bit for a negative value, else the sign
  return b ^ flip;
}
template <class K>
VEK_INLINE K from_key(K k) {
  constexpr int top = 8 * sizeof(K) - 1;
  const K sign = K{1} << top;
  const K flip = static_cast<K>((k >> top) - 1) | sign;  // every bit where the key's top bit is clear
  return k ^ flip;
}

template <int D, class K>
VEK_INLINE std::uint32_t bucket(K k) {
  return digit_of[D].table + static_cast<std::uint32_t>((k >> digit_of[D].shift) & ((K{1} << digit_of[D].bits) - 1));
}

// One stable scatter pass of digit D from src to dst; the last pass stores the inverse map.
template <int D, bool Last, class K>
VEK_INLINE void scatter(const K* src, K* dst, std::uint32_t* pos, i64 n) {
  for (i64 i = 0; i < n; ++i) {
    const K k = src[i];
    const std::uint32_t at = ++pos[bucket<D>(k)];
    dst[at] = Last ? from_key(k) : k;
  }
}

template <class R>
status sort_ascend(R* values, R* tmp, int len) {
  if (const status st = check_args(len, values, tmp); st != ok) return st;
  using K = typename radix<R>::key;
  constexpr int nd = radix<R>::digits;
  K* a = reinterpret_cast<K*>(values);
  K* b = reinterpret_cast<K*>(tmp);
  const i64 n = len;

  alignas(64) std::uint32_t pos[radix<R>::counters];
  zq_zorsZero_32s(reinterpret_cast<std::int32_t*>(pos), radix<R>::counters);
  for (i64 i = 0; i < n; ++i) {
    const K k = to_key(a[i]);
    a[i] = k;
    static_for<nd>([&](auto d) VEK_INLINE_LAMBDA { ++pos[bucket<d>(k)]; });
  }
  // Exclusive prefix sums, stored minus one: placing a key first increments its bucket's counter
  // and then stores at the new value.
  static_for<nd>([&](auto d) VEK_INLINE_LAMBDA {
    std::uint32_t* c = pos + digit_of[d].table;
    std::uint32_t start = 0;
    for (int j = 0; j < (1 << digit_of[d].bits); ++j) {
      const std::uint32_t count = c[j];
      c[j] = start - 1;
      start += count;
    }
  });
  static_for<nd>([&](auto d) VEK_INLINE_LAMBDA {
    constexpr bool last = d == nd - 1;
    if constexpr (d % 2 == 0)
      scatter<d, last>(a, b, pos, n);
    else
      scatter<d, last>(b, a, pos, n);
  });
  if constexpr (nd % 2 == 1) return zq_zorsCopy_32f(tmp, values, len);
  return ok;
}

}  // namespace
}  // namespace vek::ps

VEK_API int zq_zorsSortRadixAscend_32f_I(float* srcDst, float* tmp, int len) {
  return vek::ps::sort_ascend(srcDst, tmp, len);
}
VEK_API int zq_zorsSortRadixAscend_64f_I(double* srcDst, double* tmp, int len) {
  return vek::ps::sort_ascend(srcDst, tmp, len);
}
