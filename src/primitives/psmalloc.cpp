// The allocation pair of the primitives: every block they use comes from zq_zorsMalloc_8u or
// zq_zorsMalloc_32f and goes back through zq_zorsFree with the pointer the allocation returned.
// The core's zorMalloc aligns every block to 64 bytes, which the FFT records rely on.
#include <climits>

#include "primitives/ps_common.hpp"

// A length of 0 or less returns null without calling the allocator.
VEK_API std::uint8_t* zq_zorsMalloc_8u(int len) {
  if (len <= 0) return nullptr;
  return static_cast<std::uint8_t*>(zorMalloc(len));
}

// len floats. The byte count is formed in 64 bits: a length whose bytes exceed what zorMalloc's
// int can carry returns null instead of a block of a wrapped size.
VEK_API float* zq_zorsMalloc_32f(int len) {
  if (len <= 0) return nullptr;
  const std::int64_t bytes = vek::ps::bytes_of<float>(len);
  if (bytes > INT_MAX) return nullptr;
  return static_cast<float*>(zorMalloc(static_cast<int>(bytes)));
}

VEK_API void zq_zorsFree(void* block) { zorFree(block); }
