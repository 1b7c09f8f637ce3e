// Register sequences of the complex GEMM family (packers, register kernels, remainder kernels,
// scaling and the plain GEMM), built from the sse names and written once for the family.
//
// A 16-byte register holds complex elements as (re, im) pairs: two single-complex elements in an
// f4, one double-complex element in a d2. The helpers below name the register of an element type
// and the few instruction sequences that the family's kernels share; each keeps the order and the
// operands of every rounding visible in its one line.
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace vek::cplx {

// The register of complex type C and the number of its elements in one register.
template <class C>
using reg = sse::reg<part_t<C>>;
template <class C>
inline constexpr int per_reg = static_cast<int>(16 / sizeof(C));

// A complex array seen as the array of its parts.
template <class C>
VEK_INLINE const part_t<C>* parts(const C* p) {
  return reinterpret_cast<const part_t<C>*>(p);
}
template <class C>
VEK_INLINE part_t<C>* parts(C* p) {
  return reinterpret_cast<part_t<C>*>(p);
}

// The register of elements at p (aligned or not, chosen at compile time).
template <bool Aligned, class C>
VEK_INLINE reg<C> load(const C* p) {
  return sse::load<Aligned>(parts(p));
}
template <bool Aligned, class C>
VEK_INLINE void store(C* p, reg<C> v) {
  sse::store<Aligned>(parts(p), v);
}

// The end of the plain register kernels: with re holding (Re a*Re b, Im a*Re b) and im holding
// (Re a*Im b, Im a*Im b) per element, im's parts exchanged and then one alternating
// subtract/add: (Re a*Re b - Im a*Im b, Im a*Re b + Re a*Im b).
template <class V>
VEK_INLINE V combine(V re, V im) {
  return sse::addsub(re, sse::swap_parts(im));
}

// x*y per element, y given as its real and its imaginary part each broadcast over the element
// (yre, yim) and sx = swap_parts(x): (x.re*y.re - x.im*y.im, x.im*y.re + x.re*y.im), four
// rounded products, then one subtraction and one addition (addsub).
template <class V>
VEK_INLINE V mul_split(V x, V sx, V yre, V yim) {
  return sse::addsub(sse::mul(x, yre), sse::mul(sx, yim));
}
template <class V>
VEK_INLINE V mul_split(V x, V yre, V yim) {
  return mul_split(x, sse::swap_parts(x), yre, yim);
}

// The parts of every element exchanged through the integer unit (pshufd): the same bits as
// swap_parts, one instruction that also copies (the source stays live).
VEK_INLINE sse::f4 swap_parts_copy(sse::f4 v) { return sse::as_f4(sse::permute_words<1, 0, 3, 2>(sse::as_i4(v))); }
VEK_INLINE sse::d2 swap_parts_copy(sse::d2 v) { return sse::as_d2(sse::permute_words<2, 3, 0, 1>(sse::as_i4(v))); }

// An address `bytes` past p as an integer, for a prefetch hint that may point past the data.
VEK_INLINE std::uintptr_t ahead(const void* p, i64 bytes) {
  return reinterpret_cast<std::uintptr_t>(p) + static_cast<std::uintptr_t>(bytes);
}

}  // namespace vek::cplx
