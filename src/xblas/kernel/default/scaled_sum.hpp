// One element of alpha*x + beta*y, the step of axpby (y := beta*y + alpha*x, the beta term
// first) and of waxpby (w := alpha*x + beta*y, the alpha term first).
//
// Each term is completed (its products formed and, for a complex product, combined) before the
// two are added component by component. There is no shortcut for alpha or beta equal to 0 or 1.
// In double-double every product is exact, (p, +0), when the output is single (all factors are
// then single) and a two-product otherwise; the terms are added by (+) and the head is stored.
//
// Real double outputs take two consecutive elements per step, one in each lane of a register,
// through the same sequence (the double-double operations are generic over the lane type), and a
// last odd element alone; each element's result is that of one element at a time.
#pragma once

#include "common/sse.hpp"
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

// Two consecutive elements of a real double output in the lanes of x and y (already widened).
template <arith A, first_term F>
VEK_INLINE sse::d2 scaled_sum_pair(double alpha, sse::d2 x, double beta, sse::d2 y) {
  sse::d2 a = sse::splat(alpha), b = sse::splat(beta);
  if constexpr (A == arith::dbl) {
    sse::d2 tx = sse::mul(a, x), ty = sse::mul(b, y);
    return F == first_term::alpha ? sse::add(tx, ty) : sse::add(ty, tx);
  } else {
    auto tx = dd::two_product(a, x), ty = dd::two_product(b, y);
    return (F == first_term::alpha ? dd::add(tx, ty) : dd::add(ty, tx)).head;
  }
}

// out_i := alpha*x_i + beta*y_i for i = 0, 1, ..., n-1 in this order; the inputs of a step are
// read before its outputs are written, so out may be x or y itself.
template <class T, arith A, first_term F, class X, class Y>
VEK_INLINE void scaled_loop(i64 n, T alpha, strided<const X> x, T beta, strided<const Y> y, strided<T> out) {
  i64 i = 0;
  if constexpr (std::is_same_v<T, double> && std::is_same_v<X, double> && std::is_same_v<Y, double> &&
                A == arith::dbl) {
    if (x.inc == 1 && y.inc == 1 && out.inc == 1) {
      for (; i + 3 < n; i += 4) {
        sse::d2 x0 = sse::loadu(&x[i]), x1 = sse::loadu(&x[i + 2]);
        sse::d2 y0 = sse::loadu(&y[i]), y1 = sse::loadu(&y[i + 2]);
        sse::storeu(&out[i], scaled_sum_pair<A, F>(alpha, x0, beta, y0));
        sse::storeu(&out[i + 2], scaled_sum_pair<A, F>(alpha, x1, beta, y1));
      }
      for (; i + 1 < n; i += 2) {
        sse::d2 v = scaled_sum_pair<A, F>(alpha, sse::loadu(&x[i]), beta, sse::loadu(&y[i]));
        sse::storeu(&out[i], v);
      }
    }
  }
  if constexpr (std::is_same_v<T, double> && A == arith::extra) {
    for (; i + 1 < n; i += 2) {
      X x0 = x[i], x1 = x[i + 1];
      Y y0 = y[i], y1 = y[i + 1];
      sse::d2 v = scaled_sum_pair<A, F>(alpha, sse::set_lanes(widen(x0), widen(x1)), beta,
                                        sse::set_lanes(widen(y0), widen(y1)));
      sse::store_low(&out[i], v);
      sse::store_high(&out[i + 1], v);
      if constexpr (A == arith::extra) {
        if (int nan = sse::movemask(sse::cmp_unord(v, v)); __builtin_expect(nan != 0, 0)) {
          if (nan & 1) out[i] = scaled_sum<T, A, F, guard::on>(alpha, x0, beta, y0);
          if (nan & 2) out[i + 1] = scaled_sum<T, A, F, guard::on>(alpha, x1, beta, y1);
        }
      }
    }
  }
  for (; i < n; ++i) {
    X xi = x[i];
    Y yi = y[i];
    out[i] = scaled_element<T, A, F>(alpha, xi, beta, yi);
  }
}

}  // namespace vek::xblas
