// The value types as the tests see them, and the option letters as the tests' models read them.
//
// One set of traits for the four types (real part, bit pattern, BLAS letter, how to make a value
// and how to widen it for an oracle), so that a typed test names a type once; one reading of the
// option letters for the models, kept apart from the library's own decoder so that a fault in the
// one is not copied into the other.
#pragma once

#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "common/vek_kernel_types.h"

namespace vt {

template <class T>
struct value;
template <>
struct value<float> {
  using real = float;
  using bits = std::uint32_t;
  static constexpr bool is_complex = false;
  static constexpr char letter = 's';
  static constexpr int parts = 1;
};
template <>
struct value<double> {
  using real = double;
  using bits = std::uint64_t;
  static constexpr bool is_complex = false;
  static constexpr char letter = 'd';
  static constexpr int parts = 1;
};
template <>
struct value<vek_complex8> {
  using real = float;
  using bits = std::uint32_t;  // of one part
  static constexpr bool is_complex = true;
  static constexpr char letter = 'c';
  static constexpr int parts = 2;
};
template <>
struct value<vek_complex16> {
  using real = double;
  using bits = std::uint64_t;  // of one part
  static constexpr bool is_complex = true;
  static constexpr char letter = 'z';
  static constexpr int parts = 2;
};
template <class T>
using real_of = typename value<T>::real;
template <class T>
inline constexpr bool is_complex = value<T>::is_complex;

// A value of T from real and imaginary parts (the imaginary part dropped for a real T).
template <class T>
T make(double re, double im = 0.0) {
  if constexpr (is_complex<T>)
    return T{static_cast<real_of<T>>(re), static_cast<real_of<T>>(im)};
  else
    return static_cast<T>(re);
}
// Real and imaginary part of a value (0 for a real T).
template <class T>
real_of<T> re(const T& v) {
  if constexpr (is_complex<T>)
    return v.re;
  else
    return v;
}
template <class T>
real_of<T> im(const T& v) {
  if constexpr (is_complex<T>)
    return v.im;
  else
    return real_of<T>(0);
}
// The value in long double, as an oracle's wide sum takes it.
template <class T>
std::complex<long double> wide(const T& v) {
  return {static_cast<long double>(re(v)), static_cast<long double>(im(v))};
}

// The complex type whose parts are R (float or double).
template <class R>
using complex_of = std::conditional_t<sizeof(R) == 4, vek_complex8, vek_complex16>;

// ---- option letters as the models read them ----

// op(A) of a model: as stored, transposed, conjugate transposed.
enum class op { n, t, c };
// A BLAS transpose letter: N/n as stored, T/t transposed, C/c conjugate transposed (for a real
// type the conjugate transpose is the transpose). Other letters are not handed to models.
inline op op_of(char letter) {
  switch (letter) {
    case 'N': case 'n': return op::n;
    case 'T': case 't': return op::t;
    default: return op::c;
  }
}
inline bool transposed(char letter) { return op_of(letter) != op::n; }
inline bool conjugated(char letter) { return op_of(letter) == op::c; }
inline bool is_upper(char letter) { return letter == 'U' || letter == 'u'; }
inline bool is_left(char letter) { return letter == 'L' || letter == 'l'; }
inline bool is_unit(char letter) { return letter == 'U' || letter == 'u'; }
// The letters of the BLAS options, for tests that walk all of them.
inline constexpr char trans_letters[] = {'N', 'T', 'C'};
inline constexpr char side_letters[] = {'L', 'R'};
inline constexpr char uplo_letters[] = {'U', 'L'};
inline constexpr char diag_letters[] = {'N', 'U'};
// A transposition-family letter (B := alpha*op(A)) as its models read it: 'N', 'T', 'R' (conjugated
// in place) or 'C' (conjugate transposed), either case; 0 for any other letter. Real data read R as
// N and C as T.
inline char matop_of(char letter, bool complex) {
  char t;
  switch (letter) {
    case 'N': case 'n': t = 'N'; break;
    case 'T': case 't': t = 'T'; break;
    case 'R': case 'r': t = 'R'; break;
    case 'C': case 'c': t = 'C'; break;
    default: return 0;
  }
  if (!complex) t = t == 'R' ? 'N' : t == 'C' ? 'T' : t;
  return t;
}

}  // namespace vt
