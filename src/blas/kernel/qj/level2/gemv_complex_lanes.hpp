// Complex products in register lanes, shared by the complex gemv kernels of both precisions and
// the two-product and rank-1 routines: (re, im) pairs, two single-complex values in an f4, one
// double-complex value in a d2.
//
// Both forms round as the scalar product (pr*qr - pi*qi, pr*qi + pi*qr): four rounded products,
// then the difference in the real lane and the sum in the imaginary lane (addsub), nothing fused.
// They differ in which operand stands first in each product, which decides the NaN payload that
// survives, so each caller keeps the form it has always used.
#pragma once

#include "common/inline.hpp"
#include "common/sse.hpp"

namespace vek::gemv_complex {

// p*q for the pairs of p, with q given as (qr, qi) pairs and as its swap (qi, qr):
// addsub(dup_re(p)*q, dup_im(p)*q_sw).
template <class V>
VEK_INLINE V mul_dup(V p, V q, V q_sw) {
  return sse::addsub(sse::mul(sse::dup_re(p), q), sse::mul(sse::dup_im(p), q_sw));
}

// v*t for the pairs of v, with t given as its parts splatted, tr and ti:
// addsub(v*tr, swap_parts(v)*ti) = (vr*tr - vi*ti, vi*tr + vr*ti).
template <class V>
VEK_INLINE V mul_by_parts(V v, V tr, V ti) {
  return sse::addsub(sse::mul(v, tr), sse::mul(sse::swap_parts(v), ti));
}

}  // namespace vek::gemv_complex
