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

#include "blas/kernel/qj/level1/level1.h"
#include "common/scalar.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::sparse {

// ---- element access ----

// Element i of p. A complex value is read part by part, so that both parts land in floating-point
// registers; a real value or an index is one plain load.
template <class T>
inline T load(const T* p, i64 i) {
  if constexpr (is_complex_v<T>) {
    using R = part_t<T>;
    return T{load_as<R>(p + i, 0), load_as<R>(p + i, 1)};
  } else {
    return vek::load(p, i);
  }
}

// Position in the dense vector of the i-th sparse element: the stored index counts from 1.
inline i64 dense_pos(const vek_int* indx, i64 i) { return load(indx, i) - 1; }

// ---- element arithmetic ----
// Products and the zero and one tests are those of common/scalar.hpp. The two compound steps
// below keep the operand order of their own formulas, which is not scalar.hpp's: the order of
// the operands of each product and sum decides which NaN payload survives.

// The start of a partial sum and the value gthrz leaves behind, +0 in every part; and the sum of
// two partial sums. These stay plain inline functions rather than vek::zero_of and vek::add:
// forced inline, they change how the compiler vectorises the summing loops of the dot kernels,
// which then pairs the operands of the additions differently and lets another NaN payload
// through.
template <class T>
inline T zero() {
  T v;
  std::memset(&v, 0, sizeof(T));
  return v;
}
inline float add(float a, float b) { return a + b; }
inline double add(double a, double b) { return a + b; }
template <class C>
inline C add(const C& a, const C& b) requires is_complex_v<C> {
  return C{a.re + b.re, a.im + b.im};
}

// The update of axpyi, one dense element y with the sparse value x and the factor a.
// Real: x*a + y. Complex: y + a*x, the product as vek::mul(a, x).
inline float axpyi_update(float y, float a, float x) { return vek::add(mul(x, a), y); }
inline double axpyi_update(double y, double a, double x) { return vek::add(mul(x, a), y); }
template <class C>
inline C axpyi_update(const C& y, const C& a, const C& x) requires is_complex_v<C> {
  return vek::add(y, mul(a, x));
}

// One term of a dot product, the sparse value x times the dense element y.
// Real: x*y. Complex, unconjugated (x*y): vek::mul(y, x),
//   re = re(y)*re(x) - im(y)*im(x),  im = re(y)*im(x) + im(y)*re(x);
// conjugated (conj(x)*y), with y's parts first in every product (vek::mul_conj(x, y) takes x's):
//   re = re(y)*re(x) + im(y)*im(x),  im = im(y)*re(x) - re(y)*im(x).
enum class conj { no, yes };

template <class C>
inline C conj_x_times_y(const C& x, const C& y) {
  return C{y.re * x.re + y.im * x.im, y.im * x.re - y.re * x.im};
}

template <conj Conj>
inline float dot_term(float x, float y) { return mul(x, y); }
template <conj Conj>
inline double dot_term(double x, double y) { return mul(x, y); }
template <conj Conj, class C>
inline C dot_term(const C& x, const C& y) requires is_complex_v<C> {
  if constexpr (Conj == conj::no)
    return mul(y, x);
  else
    return conj_x_times_y(x, y);
}

}  // namespace vek::sparse
