// Complex products of the tuned LAPACK helpers in SSE registers: double complex one value per
// register, single complex two. Each gives bit for bit the parts of vek::mul or vek::mul_conj,
// every product rounded once, then one addition or subtraction per part.
#pragma once

#include "common/inline.hpp"
#include "common/sse.hpp"

namespace vek::lapack::tuned {

// Double complex values one per register. e*t with t's parts broadcast:
// (er*tr - ei*ti, ei*tr + er*ti), the products and sums of vek::mul(e, t).
VEK_INLINE sse::d2 z_times(sse::d2 e, sse::d2 tr, sse::d2 ti) {
  return sse::addsub(sse::mul(e, tr), sse::mul(sse::swap_parts(e), ti));
}
// conj(e)*x with xs = x's parts swapped: (xr*er - xi*(-ei), xi*er + xr*(-ei)), which is
// (er*xr + ei*xi, er*xi - ei*xr) of vek::mul_conj(e, x) exactly (negation is exact).
VEK_INLINE sse::d2 z_conj_times(sse::d2 e, sse::d2 xv, sse::d2 xs) {
  return sse::addsub(sse::mul(xv, sse::dup_re(e)), sse::mul(xs, sse::negate(sse::dup_im(e))));
}

// Single complex values two per register (rows k and k+1). e*t with t's parts broadcast, per value
// (er*tr - ei*ti, ei*tr + er*ti); conj(e)*x as in z_conj_times.
VEK_INLINE sse::f4 c_times(sse::f4 e, sse::f4 tr, sse::f4 ti) {
  return sse::addsub(sse::mul(e, tr), sse::mul(sse::swap_parts(e), ti));
}
VEK_INLINE sse::f4 c_conj_times(sse::f4 e, sse::f4 xv, sse::f4 xs) {
  return sse::addsub(sse::mul(xv, sse::dup_re(e)), sse::mul(xs, sse::negate(sse::dup_im(e))));
}

}  // namespace vek::lapack::tuned
