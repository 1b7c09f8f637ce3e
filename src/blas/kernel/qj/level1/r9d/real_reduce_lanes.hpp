// Alignment tests and the lane-wise absolute value shared by the real copy, swap, rotation and reduction
// kernels. Single elements are read and written through common/unaligned.hpp, so a vector that
// does not lie on its natural boundary is still reached without undefined behaviour.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blas/kernel/qj/level1/r9d/strides.hpp"
#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::real_reduce {

// Byte distance of p past the last 16-byte boundary.
inline unsigned offset16(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 15u); }

// True when p lies on a boundary of its element size.
template <class T>
inline bool on_natural_boundary(const T* p) {
  return (reinterpret_cast<std::uintptr_t>(p) & (sizeof(T) - 1)) == 0;
}

// Elements of type T from p up to the next 16-byte boundary (0 when p is already on one). Only
// meaningful when p lies on its natural boundary.
template <class T>
inline i64 elements_to_boundary(const T* p) {
  return static_cast<i64>(((16u - offset16(p)) & 15u) / sizeof(T));
}

using level1::unit_pair;

// Every lane with its sign bit cleared (andps, andpd with the mask of the other bits).
template <class V>
VEK_INLINE V abs_lanes(V a) {
  return sse::bit_and(a, sse::abs_mask<sse::elem<V>>());
}

// Clears the sign bit, so a NaN stays a NaN and -0 becomes +0.
template <class T>
inline T abs_bits(T a) {
  using W = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  W u;
  std::memcpy(&u, &a, sizeof a);
  u &= ~(W(1) << (8 * sizeof(T) - 1));
  std::memcpy(&a, &u, sizeof a);
  return a;
}

}  // namespace vek::real_reduce
