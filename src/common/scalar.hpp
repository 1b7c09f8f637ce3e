// Scalar arithmetic over the four value types, in one fixed order per function.
//
// A complex product is four separately rounded products and then a difference and a sum; which
// operand stands first in each product and each sum decides which NaN payload survives when both
// carry one, so every function here has one operand order, written out, and a kernel that needs
// another association names its own variant beside its use. Nothing here is fused (the library
// compiles with -ffp-contract=off).
//
// The real overloads exist so that one template body serves all four types.
#pragma once

#include <type_traits>

#include "common/inline.hpp"
#include "common/vek_types.hpp"

namespace vek {

// ---- what a value type is ----

template <class T>
inline constexpr bool is_complex_v = std::is_same_v<T, vek_complex8> || std::is_same_v<T, vek_complex16>;

// The real type of T: T itself for float and double, the part type of a complex type.
template <class T>
struct real_of {
  using type = T;
};
template <>
struct real_of<vek_complex8> {
  using type = float;
};
template <>
struct real_of<vek_complex16> {
  using type = double;
};
template <class T>
using real_t = typename real_of<T>::type;

// ---- constructors ----

template <class T>
VEK_INLINE constexpr T zero_of() {
  return T{};
}
template <class T>
VEK_INLINE constexpr T one_of() {
  if constexpr (is_complex_v<T>)
    return T{1, 0};
  else
    return T(1);
}
template <class T>
VEK_INLINE constexpr T minus_one_of() {
  if constexpr (is_complex_v<T>)
    return T{-1, 0};
  else
    return T(-1);
}
// A complex value from its parts.
template <class C>
VEK_INLINE constexpr C make_complex(part_t<C> re, part_t<C> im) {
  return C{re, im};
}

// The complex forms are one template over the two complex types; the real forms are plain
// overloads, so that mixed arguments convert as in ordinary arithmetic.
template <class C>
concept complex_value = is_complex_v<C>;

// ---- a * b ----

VEK_INLINE float mul(float a, float b) { return a * b; }
VEK_INLINE double mul(double a, double b) { return a * b; }
// (ar*br - ai*bi, ar*bi + ai*br).
template <complex_value C>
VEK_INLINE C mul(C a, C b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// A complex value times a real one: (ar*r, ai*r).
template <complex_value C>
VEK_INLINE C mul(C a, part_t<C> r) {
  return {a.re * r, a.im * r};
}

// ---- conj(a) * b ----

VEK_INLINE float mul_conj(float a, float b) { return a * b; }
VEK_INLINE double mul_conj(double a, double b) { return a * b; }
// (ar*br + ai*bi, ar*bi - ai*br).
template <complex_value C>
VEK_INLINE C mul_conj(C a, C b) {
  return {a.re * b.re + a.im * b.im, a.re * b.im - a.im * b.re};
}

// ---- conjugation: the sign of the imaginary part flipped, by negation ----

VEK_INLINE float conj(float a) { return a; }
VEK_INLINE double conj(double a) { return a; }
template <complex_value C>
VEK_INLINE C conj(C a) {
  return {a.re, -a.im};
}
template <bool Conj, class T>
VEK_INLINE T conj_if(T a) {
  if constexpr (Conj)
    return conj(a);
  else
    return a;
}

// ---- a + b, a - b, -a ----

VEK_INLINE float add(float a, float b) { return a + b; }
VEK_INLINE double add(double a, double b) { return a + b; }
template <complex_value C>
VEK_INLINE C add(C a, C b) {
  return {a.re + b.re, a.im + b.im};
}
VEK_INLINE float sub(float a, float b) { return a - b; }
VEK_INLINE double sub(double a, double b) { return a - b; }
template <complex_value C>
VEK_INLINE C sub(C a, C b) {
  return {a.re - b.re, a.im - b.im};
}
VEK_INLINE float neg(float a) { return -a; }
VEK_INLINE double neg(double a) { return -a; }
template <complex_value C>
VEK_INLINE C neg(C a) {
  return {-a.re, -a.im};
}

// ---- exact tests: -0.0 is zero; a NaN part makes a value neither zero nor one ----

VEK_INLINE bool is_zero(float a) { return a == 0.0f; }
VEK_INLINE bool is_zero(double a) { return a == 0.0; }
template <complex_value C>
VEK_INLINE bool is_zero(C a) {
  return a.re == 0 && a.im == 0;
}
VEK_INLINE bool is_one(float a) { return a == 1.0f; }
VEK_INLINE bool is_one(double a) { return a == 1.0; }
template <complex_value C>
VEK_INLINE bool is_one(C a) {
  return a.re == 1 && a.im == 0;
}

}  // namespace vek
