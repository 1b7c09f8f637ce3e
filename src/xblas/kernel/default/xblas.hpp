// What the extended-precision level-1 families share: the precision choice, the strided walk,
// the three arithmetics' products and sums over the four value types, and the store.
//
// Arithmetics (the path a routine runs):
//   single  every product, difference and sum rounded to single (inputs are all single);
//   dbl     every input widened exactly to double, every operation rounded to double, the result
//           rounded once to the output type at the store;
//   extra   double-double (common/double_double.hpp): a real product is exact, (p, +0), when both
//           factors were single, and a two-product otherwise; a complex part of two products is
//           their exact sum (both exact) or their (+) (two-products), the second negated for the
//           real part. The stored value is the head, rounded to single for single outputs.
// A complex product is always (ar*br - ai*bi, ar*bi + ai*br), each product completed first.
#pragma once

#include <cmath>
#include <type_traits>

#include "common/double_double.hpp"
#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "xblas/kernel/default/xblas_api.hpp"

namespace vek::xblas {

enum class arith { single, dbl, extra };

using dd::cdd;
using dd::guard;

// The arithmetic a prec value selects for an output of type T, or false for a value outside
// 211 to 214 (the routine then returns at once).
template <class T>
VEK_INLINE bool arith_of(int prec, arith& a) {
  switch (prec) {
    case prec_single: a = std::is_same_v<real_t<T>, float> ? arith::single : arith::dbl; return true;
    case prec_double:
    case prec_indigenous: a = arith::dbl; return true;
    case prec_extra: a = arith::extra; return true;
    default: return false;
  }
}
// The arithmetic of a plain form: the output's own precision.
template <class T>
inline constexpr arith plain_arith = std::is_same_v<real_t<T>, float> ? arith::single : arith::dbl;

// f(std::integral_constant<arith, A>{}) for the arithmetic a; single arithmetic exists only for
// single outputs (a double output never selects it).
template <class T, class F>
VEK_INLINE void with_arith(arith a, F&& f) {
  switch (a) {
    case arith::single:
      if constexpr (std::is_same_v<real_t<T>, float>) f(std::integral_constant<arith, arith::single>{});
      break;
    case arith::dbl: f(std::integral_constant<arith, arith::dbl>{}); break;
    case arith::extra: f(std::integral_constant<arith, arith::extra>{}); break;
  }
}

// Element i of a strided vector of n elements: a negative increment starts at the far end.
template <class V>
struct strided {
  V* base;
  i64 inc;
  strided(V* p, i64 n, i64 step) : base(p + start_offset(n, step)), inc(step) {}
  VEK_INLINE V& operator[](i64 i) const { return base[i * inc]; }
};

// ---- values in an arithmetic ----

VEK_INLINE double widen(float v) { return v; }
VEK_INLINE double widen(double v) { return v; }
VEK_INLINE vek_complex16 widen(vek_complex8 v) { return {v.re, v.im}; }
VEK_INLINE vek_complex16 widen(vek_complex16 v) { return v; }

// An input as the arithmetic sees it: unchanged in single arithmetic (every input is single
// there), widened in the two others.
template <arith A, class V>
VEK_INLINE auto work(V v) {
  if constexpr (A == arith::single)
    return v;
  else
    return widen(v);
}

// The complex x of a dot product conjugated for conj = 191 (every other value leaves it).
template <class V>
VEK_INLINE V conj_when(V v, int conj) {
  if constexpr (is_complex_v<V>) {
    if (conj == conj_conj) v.im = -v.im;
  }
  return v;
}

// a*b in single or double arithmetic, any of real and complex for either factor.
template <class P, class Q>
VEK_INLINE auto plain_mul(P a, Q b) {
  if constexpr (!is_complex_v<P> && !is_complex_v<Q>)
    return a * b;
  else if constexpr (is_complex_v<P> && is_complex_v<Q>)
    return vek::mul(a, b);
  else if constexpr (is_complex_v<P>)
    return vek::mul(a, b);  // (ar*r, ai*r)
  else
    return Q{a * b.re, a * b.im};  // (r*br, r*bi): a real x times a complex y
}

// a*b in double-double, factors given widened; Exact when both factors were single.
template <guard G, bool Exact>
VEK_INLINE dd::dd real_product(double a, double b) {
  if constexpr (Exact)
    return dd::exact_single_product(a, b);
  else
    return dd::two_product<G>(a, b);
}
template <guard G, bool Exact, class P, class Q>
VEK_INLINE auto extra_mul(P a, Q b) {
  if constexpr (!is_complex_v<P> && !is_complex_v<Q>)
    return real_product<G, Exact>(a, b);
  else if constexpr (is_complex_v<P> && is_complex_v<Q>) {
    if constexpr (Exact)
      return dd::complex_exact_product<G>(a, b);
    else
      return dd::complex_two_product<G>(a, b);
  } else if constexpr (is_complex_v<P>)
    return cdd{real_product<G, Exact>(a.re, b), real_product<G, Exact>(a.im, b)};
  else
    return cdd{real_product<G, Exact>(a, b.re), real_product<G, Exact>(a, b.im)};
}

// A (+) B of two double-double values of the same kind.
template <guard G, class V>
VEK_INLINE V extra_add(V a, V b) {
  return dd::add<G>(a, b);
}

// The value stored into an element of type T.
template <class T, class W>
VEK_INLINE T store_as(W v) {
  if constexpr (std::is_same_v<W, dd::dd>)
    return static_cast<T>(v.head);
  else if constexpr (std::is_same_v<W, cdd>)
    return T{static_cast<real_t<T>>(v.re.head), static_cast<real_t<T>>(v.im.head)};
  else if constexpr (is_complex_v<W>)
    return T{static_cast<real_t<T>>(v.re), static_cast<real_t<T>>(v.im)};
  else
    return static_cast<T>(v);
}

// True when any part of a stored value is NaN: the plain double-double sequence met a
// non-finite intermediate and the guarded sequence must redo this output.
VEK_INLINE bool has_nan(float v) { return v != v; }
VEK_INLINE bool has_nan(double v) { return v != v; }
template <class C, std::enable_if_t<is_complex_v<C>, int> = 0>
VEK_INLINE bool has_nan(C v) {
  return v.re != v.re || v.im != v.im;
}

// The scalar a C form was given: real by value, complex by address (read once).
template <class T>
VEK_INLINE T scalar_value(scalar_arg<T> a) {
  if constexpr (is_complex_v<T>)
    return *a;
  else
    return a;
}
// What a twin hands on: the real scalar read from its address, a complex address unchanged.
template <class T>
VEK_INLINE scalar_arg<T> scalar_from_ref(const T* a) {
  if constexpr (is_complex_v<T>)
    return a;
  else
    return *a;
}

// An argument error: reported through the exported hook (never a local call, so that the
// hook is the dynamic symbol).
VEK_INLINE void report(const char* name, i64 position, i64 value) {
  vek_xblas_qj_BLAS_error(name, -position, value, nullptr);
}

}  // namespace vek::xblas
