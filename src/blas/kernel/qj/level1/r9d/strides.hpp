// The increment pairs that the level-1 kernels of two vectors run as one contiguous walk.
#pragma once

#include "common/vek_types.hpp"

namespace vek::level1 {

// Both increments 1 or both -1: the pair walks the same elements upward from the given
// addresses. Written without the product, which could overflow for huge increments.
inline bool unit_pair(i64 incx, i64 incy) { return (incx == 1 && incy == 1) || (incx == -1 && incy == -1); }

}  // namespace vek::level1
