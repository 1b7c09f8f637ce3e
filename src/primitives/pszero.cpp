// The zero primitives: zq_zorsZero_8u, _32s, _32f, _32fc, _64f and _64fc, and the byte kernel
// zq_ownsZero_8u.
//
// Each entry checks its pointer (-8) before its length (-6) and clears length times element size
// bytes, a count formed in 64 bits.
//
// The kernel, n bytes at d:
// - below 16 bytes: two overlapping stores of 8 (or 4) bytes, one at the start and one ending at the
//   last byte, or single bytes below 4;
// - otherwise the head up to the next 16-byte boundary by stores of 1, 2, 4 and 8 bytes by the bits
//   of its length, smallest first; then aligned 16-byte stores, 64 bytes per pass, and the last
//   0 to 63 bytes as up to three aligned stores and the short path;
// - above 512 KiB, and only when the processor reports its largest cache and n reaches all of it:
//   stores that bypass the caches, ended by a store fence.
#include "primitives/ps_copy_zero.hpp"

#include "common/sse.hpp"
#include "common/unaligned.hpp"

namespace vek::ps {
namespace {

using std::size_t;
using u8 = std::uint8_t;

constexpr size_t cached_up_to = size_t{1} << 19;  // 512 KiB

template <class T>
VEK_INLINE void clear(u8* d) {
  vek::store_as<T>(d, 0, T{0});
}

// The pieces of sizeof(T) bytes whose sizes are bits of k, in the order given; d advances.
template <class... T>
VEK_INLINE void clear_pieces(u8*& d, size_t k) {
  (
      [&] VEK_INLINE_LAMBDA {
        if (k & sizeof(T)) {
          clear<T>(d);
          d += sizeof(T);
        }
      }(),
      ...);
}

// Fewer than 16 bytes.
VEK_INLINE void zero_short(u8* d, size_t n) {
  if (n >= 8) {
    if (n != 8) clear<std::uint64_t>(d);
    clear<std::uint64_t>(d + n - 8);
  } else if (n >= 4) {
    if (n != 4) clear<std::uint32_t>(d);
    clear<std::uint32_t>(d + n - 4);
  } else {
    if (n >= 1) d[0] = 0;
    if (n >= 2) d[1] = 0;
    if (n >= 3) d[2] = 0;
  }
}

enum class stores { cached, streaming };

// Sixteen zero bytes at d, on a 16-byte boundary.
template <stores S>
VEK_INLINE void clear_16(u8* d) {
  if constexpr (S == stores::cached)
    sse::store_i4(d, sse::zero_i4());
  else
    sse::stream_i4(d, sse::zero_i4());
}

// d on a 16-byte boundary: 64 bytes per pass, then 16, then the short path. The streaming stores
// end with the fence, before the short path's cached stores.
template <stores S>
void zero_aligned(u8* d, size_t n) {
  for (; n >= 64; n -= 64, d += 64) static_for<4>([&](auto i) VEK_INLINE_LAMBDA { clear_16<S>(d + 16 * i); });
  for (; n >= 16; n -= 16, d += 16) clear_16<S>(d);
  if constexpr (S == stores::streaming) sse::store_fence();
  zero_short(d, n);
}

}  // namespace

void zero_bytes(void* dst, std::int64_t count) {
  if (count <= 0) return;
  u8* d = static_cast<u8*>(dst);
  size_t n = static_cast<size_t>(count);
  if (n < 16) return zero_short(d, n);
  const size_t head = reinterpret_cast<std::uintptr_t>(d) & 15;
  if (head != 0) {
    const size_t k = 16 - head;
    clear_pieces<std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t>(d, k);
    n -= k;
  }
  if (n > cached_up_to) {
    const std::int64_t cache = largest_cache_bytes();
    if (cache != 0 && static_cast<std::int64_t>(n) >= cache) return zero_aligned<stores::streaming>(d, n);
  }
  zero_aligned<stores::cached>(d, n);
}

}  // namespace vek::ps

// The kernel checks nothing; a count below 1 clears nothing.
VEK_API std::uint8_t* zq_ownsZero_8u(std::uint8_t* dst, int len) {
  vek::ps::zero_bytes(dst, len);
  return dst;
}

namespace {

template <class T>
VEK_INLINE int zero_entry(T* dst, int len) {
  if (!dst) return vek::ps::null_pointer;
  if (len <= 0) return vek::ps::bad_size;
  vek::ps::zero_bytes(dst, vek::ps::bytes_of<T>(len));
  return vek::ps::ok;
}

}  // namespace

#define VEK_PS_ZERO(tag, T) \
  VEK_API int zq_zorsZero_##tag(T* dst, int len) { return zero_entry<T>(dst, len); }

VEK_PS_ZERO(8u, std::uint8_t)
VEK_PS_ZERO(32s, std::int32_t)
VEK_PS_ZERO(32f, float)
VEK_PS_ZERO(32fc, vek_complex8)
VEK_PS_ZERO(64f, double)
VEK_PS_ZERO(64fc, vek_complex16)
