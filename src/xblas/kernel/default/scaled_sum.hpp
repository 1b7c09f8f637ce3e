// One element of alpha*x + beta*y, the step of axpby (y := beta*y + alpha*x, the beta term
// first) and of waxpby (w := alpha*x + beta*y, the alpha term first).
//
// Each term is completed (its products formed and, for a complex product, combined) before the
// two are added component by component. There is no shortcut for alpha or beta equal to 0 or 1.
// In double-double every product is exact, (p, +0), when the output is single (all factors are
// then single) and a two-product otherwise; the terms are added by (+) and the head is stored.
#pragma once

#include "xblas/kernel/default/xblas.hpp"

namespace vek::xblas {

enum class first_term { alpha, beta };

template <class T, arith A, first_term F, guard G = guard::off, class X, class Y>
VEK_INLINE T scaled_sum(T alpha, X x, T beta, Y y) {
  if constexpr (A != arith::extra) {
    auto tx = plain_mul(work<A>(alpha), work<A>(x));
    auto ty = plain_mul(work<A>(beta), work<A>(y));
    return store_as<T>(F == first_term::alpha ? vek::add(tx, ty) : vek::add(ty, tx));
  } else {
    constexpr bool exact = std::is_same_v<real_t<T>, float>;
    auto tx = extra_mul<G, exact>(widen(alpha), widen(x));
    auto ty = extra_mul<G, exact>(widen(beta), widen(y));
    return store_as<T>(F == first_term::alpha ? extra_add<G>(tx, ty) : extra_add<G>(ty, tx));
  }
}

// The element in the chosen arithmetic; a NaN from the plain double-double sequence is redone
// with the guarded one (exact: the plain sequence is NaN only where it met a non-finite value).
template <class T, arith A, first_term F, class X, class Y>
VEK_INLINE T scaled_element(T alpha, X x, T beta, Y y) {
  T v = scaled_sum<T, A, F>(alpha, x, beta, y);
  if constexpr (A == arith::extra) {
    if (__builtin_expect(has_nan(v), 0)) v = scaled_sum<T, A, F, guard::on>(alpha, x, beta, y);
  }
  return v;
}

}  // namespace vek::xblas
