// Shared building blocks of the sparse-vector kernels: element access that tolerates any
// placement of the arrays, and the element arithmetic of the four value types.
//
// A sparse vector is nz values x[0..nz-1] with 64-bit indices indx[0..nz-1]; x[i] pairs with
// the dense element y[indx[i] - 1]. Every element is reached through common/unaligned.hpp, so
// arrays that the caller placed off their natural alignment (an index array 4 bytes past an
// 8-byte boundary, a double array on a 4-byte boundary) are read and written without a misaligned
// typed access.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blas/kernel/qj/level1/level1.h"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::sparse {

// ---- element access ----

template <class T> struct is_complex : std::false_type {};
template <> struct is_complex<vek_complex8> : std::true_type {};
template <> struct is_complex<vek_complex16> : std::true_type {};

// Element i of p. A complex value is read part by part, so that both parts land in floating-point
// registers; a real value or an index is one plain load.
template <class T>
inline T load(const T* p, i64 i) {
  if constexpr (is_complex<T>::value) {
    using R = part_t<T>;
    return T{load_as<R>(p + i, 0), load_as<R>(p + i, 1)};
  } else {
    return vek::load(p, i);
  }
}

// Position in the dense vector of the i-th sparse element: the stored index counts from 1.
inline i64 dense_pos(const vek_int* indx, i64 i) { return load(indx, i) - 1; }

// ---- element arithmetic ----
// Every operation is one rounded IEEE operation per part; the operand order follows the written
// formula, so nothing is fused and no operation is reassociated.

// +0 in every part: the start of a partial sum and the value gthrz leaves behind.
template <class T>
inline T zero() {
  T v;
  std::memset(&v, 0, sizeof(T));
  return v;
}

// Ordered comparison with zero: a NaN is not zero, -0.0 is.
inline bool equals_zero(float v) { return v == 0.0f; }
inline bool equals_zero(double v) { return v == 0.0; }
template <class C>
inline bool equals_zero(const C& v) requires is_complex<C>::value {
  return v.re == 0 && v.im == 0;
}

inline float add(float a, float b) { return a + b; }
inline double add(double a, double b) { return a + b; }
template <class C>
inline C add(const C& a, const C& b) requires is_complex<C>::value {
  return C{a.re + b.re, a.im + b.im};
}

// The update of axpyi, one dense element y with the sparse value x and the factor a.
// Real: x*a + y. Complex: y + a*x with the product
//   re = re(a)*re(x) - im(a)*im(x),  im = re(a)*im(x) + im(a)*re(x).
inline float axpyi_update(float y, float a, float x) { return x * a + y; }
inline double axpyi_update(double y, double a, double x) { return x * a + y; }
template <class C>
inline C axpyi_update(const C& y, const C& a, const C& x) requires is_complex<C>::value {
  const auto pr = a.re * x.re - a.im * x.im;
  const auto pi = a.re * x.im + a.im * x.re;
  return C{y.re + pr, y.im + pi};
}

// One term of a dot product, the sparse value x times the dense element y.
// Real: x*y. Complex, unconjugated (x*y):
//   re = re(y)*re(x) - im(y)*im(x),  im = re(y)*im(x) + im(y)*re(x);
// conjugated (conj(x)*y):
//   re = re(y)*re(x) + im(y)*im(x),  im = im(y)*re(x) - re(y)*im(x).
enum class conj { no, yes };

template <conj Conj>
inline float dot_term(float x, float y) { return x * y; }
template <conj Conj>
inline double dot_term(double x, double y) { return x * y; }
template <conj Conj, class C>
inline C dot_term(const C& x, const C& y) requires is_complex<C>::value {
  if constexpr (Conj == conj::no)
    return C{y.re * x.re - y.im * x.im, y.re * x.im + y.im * x.re};
  else
    return C{y.re * x.re + y.im * x.im, y.im * x.re - y.re * x.im};
}

}  // namespace vek::sparse
