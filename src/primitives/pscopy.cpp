// The copy primitives: zq_zorsCopy_8u, _32f and _64f, and the byte kernel zq_ownsCopy_8u.
//
// Each entry checks its pointers (-8) before its length (-6) and copies length times element size
// bytes, a count formed in 64 bits. Source and destination must not overlap. The copy moves bits
// only: every byte arrives as it was, NaN payloads included.
//
// The kernel, n bytes from s to d:
// - below 64 bytes: pieces of 32, 16, 8 and 4 bytes by the bits of n, then the last 0 to 3 bytes
//   one by one from the end;
// - otherwise d is brought to a 16-byte boundary (the first 16 bytes copied unaligned, then both
//   pointers advanced by the distance to the boundary, so a few bytes are written twice with the
//   same values), and every store from there on is aligned;
// - s aligned too: 64-byte passes of aligned moves, forwards when (s - d) mod 4096 is 1 to 160,
//   backwards otherwise, so that no load follows a recent store whose address agrees with it in the
//   low 12 bits (the processor would take the load for dependent on the store);
// - s 4, 8 or 12 bytes past a boundary: aligned loads of the source joined pairwise, one loop per
//   offset; any other offset: unaligned loads;
// - from 1 MiB, and only when the processor reports its largest cache and n reaches half of it:
//   each 256 KiB block of the source is first read one byte per 64-byte line (into the cache), then
//   copied with stores that bypass the caches; a store fence ends the streaming loop.
// Every load reads bytes of the source range only.
#include "primitives/ps_copy_zero.hpp"

#include <type_traits>

#include "common/sse.hpp"
#include "common/unaligned.hpp"

namespace vek::ps {
namespace {

using sse::i4;
using std::size_t;
using u8 = std::uint8_t;

constexpr size_t stream_from = size_t{1} << 20;  // 1 MiB
constexpr size_t touch_block = size_t{1} << 18;  // 256 KiB, read into the cache before it streams
constexpr size_t line = 64;

// Bytes bytes from s to d: scalar moves up to 8; 16 as one load and store, aligned or not; 32 as
// two aligned 16-byte moves, or unaligned as four 8-byte moves.
template <size_t Bytes, bool Aligned>
VEK_INLINE void move_piece(const u8* s, u8* d) {
  if constexpr (Bytes == 1) {
    *d = *s;
  } else if constexpr (Bytes <= 8) {
    using word =
        std::conditional_t<Bytes == 2, std::uint16_t, std::conditional_t<Bytes == 4, std::uint32_t, std::uint64_t>>;
    vek::store_as<word>(d, 0, vek::load_as<word>(s));
  } else if constexpr (Bytes == 16) {
    if constexpr (Aligned)
      sse::store_i4(d, sse::load_i4(s));
    else
      sse::storeu_i4(d, sse::loadu_i4(s));
  } else if constexpr (Aligned) {
    const i4 a = sse::load_i4(s), b = sse::load_i4(s + 16);
    sse::store_i4(d, a);
    sse::store_i4(d + 16, b);
  } else {
    static_for<4>([&](auto i) VEK_INLINE_LAMBDA { move_piece<8, false>(s + 8 * i, d + 8 * i); });
  }
}

// The pieces whose sizes are bits of n, in the order given, from the front; both pointers advance.
template <bool Aligned, size_t... Bytes>
VEK_INLINE void pieces_forward(const u8*& s, u8*& d, size_t n) {
  (
      [&] VEK_INLINE_LAMBDA {
        if (n & Bytes) {
          move_piece<Bytes, Aligned>(s, d);
          s += Bytes;
          d += Bytes;
        }
      }(),
      ...);
}

// The same from the end of s[0, e), d[0, e); e falls by each piece.
template <bool Aligned, size_t... Bytes>
VEK_INLINE void pieces_backward(const u8* s, u8* d, size_t& e, size_t n) {
  (
      [&] VEK_INLINE_LAMBDA {
        if (n & Bytes) {
          e -= Bytes;
          move_piece<Bytes, Aligned>(s + e, d + e);
        }
      }(),
      ...);
}

// Fewer than 64 bytes.
VEK_INLINE void copy_short(const u8* s, u8* d, size_t n) {
  pieces_forward<false, 32, 16, 8, 4>(s, d, n);
  const size_t t = n & 3;
  if (t >= 3) d[2] = s[2];
  if (t >= 2) d[1] = s[1];
  if (t >= 1) d[0] = s[0];
}

// Four 16-byte moves at offsets 0, 16, 32, 48, or 48 down to 0 (the backward passes).
template <bool Backward>
VEK_INLINE void move_64_aligned(const u8* s, u8* d) {
  i4 v[4];
  static_for<4>([&](auto i) VEK_INLINE_LAMBDA { v[i] = sse::load_i4(s + 16 * (Backward ? 3 - i : i)); });
  static_for<4>([&](auto i) VEK_INLINE_LAMBDA { sse::store_i4(d + 16 * (Backward ? 3 - i : i), v[i]); });
}

// s and d both on 16-byte boundaries, n >= 64.
void copy_aligned(const u8* s, u8* d, size_t n) {
  const size_t r = (reinterpret_cast<std::uintptr_t>(s) - reinterpret_cast<std::uintptr_t>(d)) & 4095;
  if (r >= 1 && r <= 160) {
    for (; n >= 64; n -= 64, s += 64, d += 64) move_64_aligned<false>(s, d);
    pieces_forward<true, 32, 16, 8, 4, 2, 1>(s, d, n);
    return;
  }
  // Backwards: the odd pieces at the end first, smallest first, each taken from the current end;
  // what is left is a multiple of 64 bytes that ends on a 16-byte boundary (so the 16- and 32-byte
  // pieces are aligned too).
  size_t e = n;
  pieces_backward<true, 1, 2, 4, 8, 16, 32>(s, d, e, n);
  for (; e > 0; e -= 64) move_64_aligned<true>(s + e - 64, d + e - 64);
}

// d on a 16-byte boundary, s anywhere: 64-byte passes of unaligned loads, then the short path.
VEK_INLINE void copy_unaligned_source(const u8* s, u8* d, size_t n) {
  for (; n >= 64; n -= 64, s += 64, d += 64) {
    const i4 a = sse::loadu_i4(s), b = sse::loadu_i4(s + 16), c = sse::loadu_i4(s + 32), e = sse::loadu_i4(s + 48);
    sse::store_i4(d, a);
    sse::store_i4(d + 16, b);
    sse::store_i4(d + 32, c);
    sse::store_i4(d + 48, e);
  }
  copy_short(s, d, n);
}

// d on a 16-byte boundary, s Offset (4, 8 or 12) bytes past one, n >= 64. After one unaligned block
// the aligned block at or below s starts inside the source; each pass reads five aligned blocks
// from there (the fifth is the next pass's first) and joins neighbours into four aligned stores.
// While 80 bytes remain the fifth block lies inside the source.
template <int Offset>
void copy_joined(const u8* s, u8* d, size_t n) {
  sse::store_i4(d, sse::loadu_i4(s));
  s += 16;
  d += 16;
  n -= 16;
  if (n >= 80) {
    const u8* a = s - Offset;
    i4 b0 = sse::load_i4(a);
    for (; n >= 80; n -= 64, a += 64, d += 64) {
      const i4 b1 = sse::load_i4(a + 16), b2 = sse::load_i4(a + 32), b3 = sse::load_i4(a + 48),
               b4 = sse::load_i4(a + 64);
      sse::store_i4(d, sse::align_right<Offset>(b1, b0));
      sse::store_i4(d + 16, sse::align_right<Offset>(b2, b1));
      sse::store_i4(d + 32, sse::align_right<Offset>(b3, b2));
      sse::store_i4(d + 48, sse::align_right<Offset>(b4, b3));
      b0 = b4;
    }
    s = a + Offset;
  }
  copy_unaligned_source(s, d, n);
}

VEK_INLINE void copy_cached(const u8* s, u8* d, size_t n) {
  const size_t offset = reinterpret_cast<std::uintptr_t>(s) & 15;
  switch (offset) {
    case 0: return copy_aligned(s, d, n);
    case 4: return copy_joined<4>(s, d, n);
    case 8: return copy_joined<8>(s, d, n);
    case 12: return copy_joined<12>(s, d, n);
    default: return copy_unaligned_source(s, d, n);
  }
}

// One byte of every 64-byte line read, to bring the lines into the cache: of s[0, n) front to
// back, and of a remainder s[0, r) at offsets r - 64, r - 128, ... down to the last one at or above 0.
VEK_INLINE void touch_forward(const u8* s, size_t n) {
  for (size_t i = 0; i < n; i += line) (void)*static_cast<const volatile u8*>(s + i);
}
VEK_INLINE void touch_backward(const u8* s, size_t r) {
  for (size_t i = r; i >= line; i -= line) (void)*static_cast<const volatile u8*>(s + i - line);
}

// Unaligned loads, stores that bypass the caches; d on a 16-byte boundary, n a multiple of 16.
VEK_INLINE void stream_blocks(const u8* s, u8* d, size_t n) {
  for (size_t i = 0; i < n; i += 64) {
    const i4 a = sse::loadu_i4(s + i), b = sse::loadu_i4(s + i + 16), c = sse::loadu_i4(s + i + 32),
             e = sse::loadu_i4(s + i + 48);
    sse::stream_i4(d + i, a);
    sse::stream_i4(d + i + 16, b);
    sse::stream_i4(d + i + 32, c);
    sse::stream_i4(d + i + 48, e);
  }
}

// d on a 16-byte boundary, n >= 1 MiB, the largest cache at most twice n.
void copy_streaming(const u8* s, u8* d, size_t n) {
  for (; n >= touch_block; n -= touch_block, s += touch_block, d += touch_block) {
    touch_forward(s, touch_block);
    stream_blocks(s, d, touch_block);
  }
  touch_backward(s, n);
  const size_t whole = n & ~size_t{63};
  stream_blocks(s, d, whole);
  s += whole;
  d += whole;
  n -= whole;
  for (; n >= 16; n -= 16, s += 16, d += 16) sse::stream_i4(d, sse::loadu_i4(s));
  sse::store_fence();
  copy_short(s, d, n);
}

// d on a 16-byte boundary, n >= 64: streaming or cached by the probe.
void copy_large(const u8* s, u8* d, size_t n) {
  const std::int64_t cache = largest_cache_bytes();
  if (cache == 0 || static_cast<std::int64_t>(n) < (cache >> 1))
    copy_cached(s, d, n);
  else
    copy_streaming(s, d, n);
}

}  // namespace

void copy_bytes(const void* src, void* dst, std::int64_t count) {
  if (count <= 0) return;
  const u8* s = static_cast<const u8*>(src);
  u8* d = static_cast<u8*>(dst);
  size_t n = static_cast<size_t>(count);
  if (n < 64) return copy_short(s, d, n);
  const size_t head = reinterpret_cast<std::uintptr_t>(d) & 15;
  if (head != 0) {
    sse::storeu_i4(d, sse::loadu_i4(s));
    const size_t k = 16 - head;
    s += k;
    d += k;
    n -= k;
    if (n < 64) return copy_short(s, d, n);
    // A source that the head brought onto a boundary takes the aligned copy at every length.
    if ((reinterpret_cast<std::uintptr_t>(s) & 15) == 0) return copy_aligned(s, d, n);
    if (n >= stream_from) return copy_large(s, d, n);
    return copy_cached(s, d, n);
  }
  if (n >= stream_from) return copy_large(s, d, n);
  copy_cached(s, d, n);
}

}  // namespace vek::ps

// The kernel checks nothing; a count below 1 copies nothing.
VEK_API std::uint8_t* zq_ownsCopy_8u(const std::uint8_t* src, std::uint8_t* dst, int len) {
  vek::ps::copy_bytes(src, dst, len);
  return dst;
}

namespace {

template <class T>
VEK_INLINE int copy_entry(const T* src, T* dst, int len) {
  if (!src || !dst) return vek::ps::null_pointer;
  if (len <= 0) return vek::ps::bad_size;
  vek::ps::copy_bytes(src, dst, vek::ps::bytes_of<T>(len));
  return vek::ps::ok;
}

}  // namespace

#define VEK_PS_COPY(tag, T) \
  VEK_API int zq_zorsCopy_##tag(const T* src, T* dst, int len) { return copy_entry<T>(src, dst, len); }

VEK_PS_COPY(8u, std::uint8_t)
VEK_PS_COPY(32f, float)
VEK_PS_COPY(64f, double)
