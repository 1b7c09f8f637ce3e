// Value types, integer widths and the export marker shared by every kernel of the library.
#pragma once

#include <cstdint>

#include "common/vek_kernel_types.h"

// Marks a function or data object that leaves the library under its own name with C linkage.
#define VEK_API extern "C" __attribute__((visibility("default")))

namespace vek {

using i64 = std::int64_t;
using i32 = std::int32_t;

// Element type behind a complex pair: float for single complex, double for double complex.
template <class C> struct complex_part;
template <> struct complex_part<vek_complex8> { using type = float; };
template <> struct complex_part<vek_complex16> { using type = double; };
template <class C> using part_t = typename complex_part<C>::type;

template <class R> struct complex_of;
template <> struct complex_of<float> { using type = vek_complex8; };
template <> struct complex_of<double> { using type = vek_complex16; };
template <class R> using complex_t = typename complex_of<R>::type;

// Start offset of a strided vector: element 0 of a vector walked with a negative increment lies
// at the highest address, (1 - n) * inc elements past the given one.
constexpr i64 start_offset(i64 n, i64 inc) { return inc < 0 ? (1 - n) * inc : 0; }

}  // namespace vek
