// What every transposition and addition kernel shares: the element arithmetic (the shared scalar
// forms: the complex product from four separately rounded products, alpha first; conjugation by
// negating the imaginary part, which flips its sign bit), the option letters as the shared
// enumerations, and the 128-bit forms of the same arithmetic built from the shared register names.
//
// A vector register holds k = 16 / sizeof(T) elements: four floats, two doubles, two single-complex
// or one double-complex element. The vector product gives, lane by lane, exactly the bits of the
// scalar one: the complex product multiplies the element by the duplicated real part of alpha, the
// element with its parts exchanged by the duplicated imaginary part, and subtracts/adds alternately.
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"
#include "trans/kernel/default/trans.h"

namespace vek::trans {

using u64 = std::uint64_t;

// ---- option letters ----

// The four operations on a matrix: as stored, conjugated (R), transposed (T), conjugate
// transposed (C).
using op = opt::matop;
using opt::conjugates;
using opt::transposes;

// The operation a transposition letter selects for the value type, or false when the letter is
// none of N, T, R, C. The real types read R as N and C as T.
template <class T>
inline bool parse_op(char trans, op& out) {
  return opt::decode_matop<is_complex_v<T>>(trans, out);
}

// The row-major view of the kernels: m lines of n elements, the rows for R (row-major storage),
// the columns for C; false for any other ordering letter (the entries refuse it).
inline bool row_major_view(char ordering, u64 rows, u64 cols, u64& m, u64& n) {
  opt::order o;
  if (!opt::decode_order(ordering, o)) return false;
  m = o == opt::order::row ? rows : cols;
  n = o == opt::order::row ? cols : rows;
  return true;
}

// ---- 128-bit forms ----

// The register of T's part type and the elements of T it holds.
template <class T>
using vreg = sse::reg<real_t<T>>;
template <class T>
inline constexpr int per_reg = static_cast<int>(16 / sizeof(T));

template <class T>
inline vreg<T> vload(const T* p) {
  return sse::loadu_as<real_t<T>>(p);
}
template <class T>
inline void vstore(T* p, vreg<T> v) {
  sse::storeu_as(p, v);
}

// Four lines of four floats, transposed in place.
using sse::transpose_lanes;

// The per_reg<T> x per_reg<T> square of elements in r[0 .. per_reg<T> - 1], transposed in place.
template <class T>
inline void vtranspose(vreg<T>* r) {
  if constexpr (std::is_same_v<T, float>) {
    transpose_lanes(r);
  } else if constexpr (std::is_same_v<T, double>) {
    const sse::d2 lo = sse::unpacklo(r[0], r[1]);
    r[1] = sse::unpackhi(r[0], r[1]);
    r[0] = lo;
  } else if constexpr (std::is_same_v<T, vek_complex8>) {
    const sse::d2 a = sse::as_d2(r[0]), b = sse::as_d2(r[1]);
    r[0] = sse::as_f4(sse::unpacklo(a, b));
    r[1] = sse::as_f4(sse::unpackhi(a, b));
  }
  // vek_complex16: one element per register, nothing to do.
}

// Two eight-byte elements p0[0], p1[0] into one register (movsd, movhpd), and the halves of a
// register stored apart (store_half): the pair steps of the transposing leaves. A single-complex
// element need lie only at a multiple of 4 bytes, so its pairs move through the forms that take
// any address (movq, movhps); the bits move unchanged either way.
template <class T>
inline vreg<T> load_pair(const T* p0, const T* p1) {
  static_assert(sizeof(T) == 8);
  if constexpr (std::is_same_v<T, double>)
    return sse::load_high_half(sse::load_low(p0), p1);
  else
    return sse::load_high_half(sse::load_pair(p0), p1);
}
// The low (High false: movsd, or movq for single-complex) or high (High true: movhpd, or movhps)
// eight-byte element of v into p.
template <bool High, class T>
inline void store_half(T* p, vreg<T> v) {
  static_assert(sizeof(T) == 8);
  if constexpr (std::is_same_v<T, double>) {
    if constexpr (High)
      sse::store_high(p, v);
    else
      sse::store_low(p, v);
  } else {
    if constexpr (High)
      sse::store_high_pair(p, v);
    else
      sse::store_pair(p, v);
  }
}

// Multiplication of a register of elements by alpha, lane by lane the scalar product vek::mul:
// real types alpha*x; complex ones (re*x) -+ (im*swapped(x)), alpha's parts duplicated.
template <class T>
struct scaler {
  vreg<T> re, im;
  explicit scaler(T alpha) {
    if constexpr (is_complex_v<T>) {
      re = sse::splat(alpha.re);
      im = sse::splat(alpha.im);
    } else {
      re = sse::splat(alpha);
    }
  }
  vreg<T> operator()(vreg<T> x) const {
    if constexpr (is_complex_v<T>)
      return sse::addsub(sse::mul(re, x), sse::mul(im, sse::swap_parts(x)));
    else
      return sse::mul(re, x);
  }
};

// Conjugation of a register of elements: the imaginary lanes' sign bits flipped.
template <class T>
inline vreg<T> vconj(vreg<T> x) {
  if constexpr (is_complex_v<T>)
    return sse::conj(x);
  else
    return x;
}

// What a kernel does to each element it moves: nothing (raw bits), conjugation only, or
// conjugation if asked and then the product with alpha. Scalar and vector forms agree bit for bit.
enum class apply { move, conj, scale };

template <class T, apply A, bool Conj>
struct elementwise {
  T alpha;
  scaler<T> s;
  explicit elementwise(T a) : alpha(a), s(a) {}
  T operator()(T x) const {
    if constexpr (A == apply::move) return x;
    else if constexpr (A == apply::conj) return vek::conj(x);
    else return vek::mul(alpha, conj_if<Conj>(x));
  }
  vreg<T> operator()(vreg<T> x) const {
    if constexpr (A == apply::move) return x;
    else if constexpr (A == apply::conj) return vconj<T>(x);
    else if constexpr (Conj) return s(vconj<T>(x));
    else return s(x);
  }
};

}  // namespace vek::trans
