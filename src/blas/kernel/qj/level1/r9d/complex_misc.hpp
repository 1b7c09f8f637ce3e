// Pieces shared by the complex swap, dot, rotation and norm kernels: alignment tests and the few
// register steps over the parts of the two complex types that are built from common/sse.hpp. Elements are reached through common/unaligned.hpp, since
// callers may hand vectors at any byte address.
//
// A complex element is a pair (re, im). A vector register holds one double-complex element or
// two single-complex elements, so lane-wise operations on it are element-wise operations on the
// parts, and each lane computes the bits that scalar code would.
#pragma once

#include <cstdint>

#include "blas/kernel/qj/level1/r9d/strides.hpp"
#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::cplx {

inline bool on_boundary(const void* p, std::uintptr_t bytes) {
  return (reinterpret_cast<std::uintptr_t>(p) & (bytes - 1)) == 0;
}

// Both increments 1 or both -1: the two vectors are walked together from the given addresses up.
using level1::unit_pair;

// Complex elements per register: one double-complex, two single-complex.
template <class R>
inline constexpr int elems = sse::lanes<R> / 2;

// Sixteen bytes of parts at any address, and at a 16-byte boundary.
template <class R>
VEK_INLINE sse::reg<R> loadu_parts(const void* p) {
  return sse::loadu_as<R>(p);
}
template <class R>
VEK_INLINE sse::reg<R> load_parts(const void* p) {
  return sse::load(static_cast<const R*>(p));
}

// The upper single-complex element added onto the lower one (lower half of the result).
VEK_INLINE sse::f4 fold_halves(sse::f4 v) { return sse::add(v, sse::movehl(v, v)); }

// An element enters two products (with y as it is and with its parts exchanged); left alone, the
// compiler folds the load into both multiplications and reads the element from memory twice,
// which doubles the load traffic of the dot loops. sse::pin keeps a loaded value in a register.
template <class V>
VEK_INLINE V held(V v) {
  sse::pin(v);
  return v;
}

VEK_INLINE double lane0(sse::d2 v) { return sse::low(v); }
VEK_INLINE double lane1(sse::d2 v) { return sse::low(sse::dup_im(v)); }
VEK_INLINE float lane0(sse::f4 v) { return sse::low(v); }
VEK_INLINE float lane1(sse::f4 v) { return sse::low(sse::shuffle<1, 0, 0, 0>(v, v)); }

}  // namespace vek::cplx
