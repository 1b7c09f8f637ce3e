// Complex values in the 16-byte registers of vek::sse, for kernels that run the arithmetic of
// scalar.hpp lane by lane: two single-complex values (or one, in the low eight bytes with zeros
// above) or one double-complex value per register, each complex pair (re, im) in address order.
// Loads and stores take any address and touch exactly the W values named, so a row loop may end
// on the last element of an array; creg::mul is the complex product of scalar.hpp's vek::mul.
#pragma once

#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace vek::creg {

template <class C>
using V = sse::reg<real_t<C>>;
// Complex values in one full register: 2 single-complex, 1 double-complex.
template <class C>
inline constexpr int width = 16 / static_cast<int>(sizeof(C));

// W values from p (W = width<C>, or 1: eight bytes, zeros above, for a single-complex value).
template <int W, class C>
VEK_INLINE V<C> load(const C* p) {
  static_assert(W == 1 || W == width<C>);
  if constexpr (W == 1 && sizeof(C) == 8)
    return sse::load_pair(p);
  else
    return sse::loadu_as<real_t<C>>(p);
}
template <int W, class C>
VEK_INLINE void store(C* p, V<C> v) {
  static_assert(W == 1 || W == width<C>);
  if constexpr (W == 1 && sizeof(C) == 8)
    sse::store_pair(p, v);
  else
    sse::storeu_as(p, v);
}
// The same load, conjugated when Conj.
template <int W, bool Conj, class C>
VEK_INLINE V<C> load_op(const C* p) {
  if constexpr (Conj)
    return sse::conj(load<W>(p));
  else
    return load<W>(p);
}
// x*y for every complex pair, x the left factor: (xr*yr - xi*yi, xr*yi + xi*yr), the four
// products rounded, then the difference and the sum, each with the operands in that order
// (movsldup, movshdup, a swap of y's parts, two multiplies, addsub): vek::mul lane by lane.
template <class Vr>
VEK_INLINE Vr mul(Vr x, Vr y) {
  return sse::addsub(sse::mul(sse::dup_re(x), y), sse::mul(sse::dup_im(x), sse::swap_parts(y)));
}
// x in every complex pair of a register.
template <class C>
VEK_INLINE V<C> splat(C x) {
  if constexpr (sizeof(C) == 8)
    return sse::set_lanes(x.re, x.im, x.re, x.im);
  else
    return sse::set_lanes(x.re, x.im);
}
// The value in the low complex pair.
template <class C>
VEK_INLINE C value(V<C> v) {
  C x;
  store<1>(&x, v);
  return x;
}

// Rows [lo, hi) through body(w, i), w an integral constant: width<C> values from row i while a
// full register fits, then one row at a time.
template <class C, class Body>
VEK_INLINE void over_rows(i64 lo, i64 hi, Body body) {
  i64 i = lo;
  if constexpr (width<C> > 1)
    for (; i + width<C> <= hi; i += width<C>) body(std::integral_constant<int, width<C>>{}, i);
  for (; i < hi; ++i) body(std::integral_constant<int, 1>{}, i);
}

}  // namespace vek::creg
