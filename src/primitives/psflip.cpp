// Reversal of vectors of 1-, 2- and 4-byte elements: dst[k] = src[len-1-k], out of place or in
// place. Elements move as raw bits (a float's NaN payload included).
//
// Out of place the source is read from its end and the destination written from its start: single
// elements until the destination is on 16 bytes (when it lies on its element grid), then passes of
// four registers and of one, each register loaded from the source and reversed by a shuffle (a
// byte shuffle for 1- and 2-byte elements), then the last elements singly. src and dst must not
// overlap. In place, element k is exchanged with element len-1-k for k below len/2, a register from
// each end at a time while the two do not meet, then singly; an odd middle element stays.
#include "common/unaligned.hpp"
#include "primitives/ps_elementwise.hpp"

namespace vek::ps {
namespace {

// The elements of a register in reverse order.
template <class T>
VEK_INLINE sse::i4 reversed(sse::i4 v) {
  if constexpr (sizeof(T) == 4)
    return sse::shuffle32<3, 2, 1, 0>(v);
  else if constexpr (sizeof(T) == 2)
    return sse::shuffle_bytes(v, sse::set_i64_lanes(0x09080b0a0d0c0f0e, 0x0100030205040706));
  else
    return sse::shuffle_bytes(v, sse::set_i64_lanes(0x08090a0b0c0d0e0f, 0x0001020304050607));
}

template <class T, bool AlD>
VEK_INLINE void flip_register(const T* src_end, T* d) {  // d[0 .. V) = reversed src_end[-V .. 0)
  constexpr int V = 16 / sizeof(T);
  const sse::i4 v = reversed<T>(sse::loadu_i4(src_end - V));
  if constexpr (AlD)
    sse::store_i4(d, v);
  else
    sse::storeu_i4(d, v);
}

template <class T>
void flip(const T* s, T* d, i64 n) {
  constexpr i64 V = 16 / sizeof(T);
  i64 k = 0;
  const T* end = s + n;  // src[n-1-k] is end[-1-k]
  auto one = [&](i64 i) VEK_INLINE_LAMBDA { vek::store(d + i, vek::load(end - 1 - i)); };
  if (on(d, sizeof(T))) {
    for (; k < n && !on16(d + k); ++k) one(k);
    for (; k + 4 * V <= n; k += 4 * V)
      static_for<4>([&](auto j) VEK_INLINE_LAMBDA { flip_register<T, true>(end - k - j * V, d + k + j * V); });
    for (; k + V <= n; k += V) flip_register<T, true>(end - k, d + k);
  } else {
    for (; k + V <= n; k += V) flip_register<T, false>(end - k, d + k);
  }
  for (; k < n; ++k) one(k);
}

template <class T>
void flip_in_place(T* p, i64 n) {
  constexpr i64 V = 16 / sizeof(T);
  i64 i = 0;
  for (; n - 2 * i >= 2 * V; i += V) {
    const sse::i4 lo = sse::loadu_i4(p + i), hi = sse::loadu_i4(p + n - i - V);
    sse::storeu_i4(p + i, reversed<T>(hi));
    sse::storeu_i4(p + n - i - V, reversed<T>(lo));
  }
  for (; i < n / 2; ++i) {
    const T a = vek::load(p + i), b = vek::load(p + n - 1 - i);
    vek::store(p + i, b);
    vek::store(p + n - 1 - i, a);
  }
}

}  // namespace
}  // namespace vek::ps

using vek::ps::flip;
using vek::ps::flip_in_place;
using vek::ps::u16;
using vek::ps::u8;

// Name, element type, and the type the element moves as.
#define VEK_PS_FLIP(name, T, As)                                                               \
  VEK_API void name(const T* src, T* dst, int len) {                                           \
    flip(reinterpret_cast<const As*>(src), reinterpret_cast<As*>(dst), len);                   \
  }
#define VEK_PS_FLIP_I(name, T, As) \
  VEK_API void name(T* srcDst, int len) { flip_in_place(reinterpret_cast<As*>(srcDst), len); }

VEK_PS_FLIP(zq_ownsFlip_8u_J5, u8, u8)
VEK_PS_FLIP(zq_ownsFlip_16u_J5, u16, u16)
VEK_PS_FLIP(zq_ownsFlip_32f_J5, float, std::uint32_t)
VEK_PS_FLIP_I(zq_ownsFlip_8u_I_J5, u8, u8)
VEK_PS_FLIP_I(zq_ownsFlip_16u_I_J5, u16, u16)
VEK_PS_FLIP_I(zq_ownsFlip_32f_I_J5, float, std::uint32_t)

VEK_API int zq_zorsFlip_32f_I(float* srcDst, int len) {
  const int st = vek::ps::check_args(len, srcDst);
  if (st == vek::ps::ok) zq_ownsFlip_32f_I_J5(srcDst, len);
  return st;
}
VEK_API int zq_zorsFlip_32f(const float* src, float* dst, int len) {
  if (src == dst) return zq_zorsFlip_32f_I(dst, len);
  const int st = vek::ps::check_args(len, src, dst);
  if (st == vek::ps::ok) zq_ownsFlip_32f_J5(src, dst, len);
  return st;
}
