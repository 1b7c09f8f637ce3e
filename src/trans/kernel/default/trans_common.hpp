// What every transposition and addition kernel shares: the element arithmetic (the complex product
// from four separately rounded products, conjugation by the sign bit of the imaginary part), the
// option letters, and the 128-bit forms of the same arithmetic.
//
// A vector register holds k = 16 / sizeof(T) elements: four floats, two doubles, two single-complex
// or one double-complex element. The vector product gives, lane by lane, exactly the bits of the
// scalar one: the complex product multiplies the element by the duplicated real part of alpha, the
// element with its parts exchanged by the duplicated imaginary part, and subtracts/adds alternately.
#pragma once

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>

#include "common/vek_types.hpp"
#include "trans/kernel/default/trans.h"

namespace vek::trans {

using u64 = std::uint64_t;

template <class T> inline constexpr bool is_complex = false;
template <> inline constexpr bool is_complex<vek_complex8> = true;
template <> inline constexpr bool is_complex<vek_complex16> = true;

// The option letters, compared as signed bytes with bit 0x20 cleared.
inline char letter(char c) { return static_cast<char>(static_cast<signed char>(c) & ~0x20); }

// The four operations on a matrix.
enum class op { n, r, t, c };
constexpr bool transposes(op o) { return o == op::t || o == op::c; }
constexpr bool conjugates(op o) { return o == op::r || o == op::c; }

// The operation a transposition letter selects for the value type, or false when the letter is
// none of N, T, R, C. The real types read R as N and C as T.
template <class T>
inline bool parse_op(char trans, op& out) {
  switch (letter(trans)) {
    case 'N': out = op::n; return true;
    case 'T': out = op::t; return true;
    case 'R': out = is_complex<T> ? op::r : op::n; return true;
    case 'C': out = is_complex<T> ? op::c : op::t; return true;
    default: return false;
  }
}

// ---- scalar element arithmetic ----
inline float mul(float a, float x) { return a * x; }
inline double mul(double a, double x) { return a * x; }
inline vek_complex8 mul(vek_complex8 a, vek_complex8 x) {
  return {a.re * x.re - a.im * x.im, a.re * x.im + a.im * x.re};
}
inline vek_complex16 mul(vek_complex16 a, vek_complex16 x) {
  return {a.re * x.re - a.im * x.im, a.re * x.im + a.im * x.re};
}

inline float add(float x, float y) { return x + y; }
inline double add(double x, double y) { return x + y; }
inline vek_complex8 add(vek_complex8 x, vek_complex8 y) { return {x.re + y.re, x.im + y.im}; }
inline vek_complex16 add(vek_complex16 x, vek_complex16 y) { return {x.re + y.re, x.im + y.im}; }

// Conjugation flips the sign bit of the imaginary part (a zero becomes a negative zero).
inline float flip(float v) { return -v; }
inline double flip(double v) { return -v; }
template <class T>
inline T conj(T x) {
  if constexpr (is_complex<T>) return {x.re, flip(x.im)};
  else return x;
}
template <bool Conj, class T>
inline T conj_if(T x) {
  if constexpr (Conj) return conj(x);
  else return x;
}

// alpha equal to one: the real types compare as floating point (a NaN is different), the
// complex ones compare both parts with (1, 0) (so -0 counts as zero).
inline bool is_one(float a) { return a == 1.0f; }
inline bool is_one(double a) { return a == 1.0; }
inline bool is_one(vek_complex8 a) { return a.re == 1.0f && a.im == 0.0f; }
inline bool is_one(vek_complex16 a) { return a.re == 1.0 && a.im == 0.0; }

// ---- 128-bit forms ----
template <class T> struct vec;

template <> struct vec<float> {
  using V = __m128;
  static constexpr int k = 4;
  static V load(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, V v) { _mm_storeu_ps(p, v); }
  struct scaler {
    __m128 a;
    explicit scaler(float alpha) : a(_mm_set1_ps(alpha)) {}
    V operator()(V x) const { return _mm_mul_ps(a, x); }
  };
  static V conj(V x) { return x; }
  static V add(V x, V y) { return _mm_add_ps(x, y); }
  // r[0..3] := its transpose, as four lines of four
  static void transpose(V* r) { _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]); }
};

template <> struct vec<double> {
  using V = __m128d;
  static constexpr int k = 2;
  static V load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, V v) { _mm_storeu_pd(p, v); }
  struct scaler {
    __m128d a;
    explicit scaler(double alpha) : a(_mm_set1_pd(alpha)) {}
    V operator()(V x) const { return _mm_mul_pd(a, x); }
  };
  static V conj(V x) { return x; }
  static V add(V x, V y) { return _mm_add_pd(x, y); }
  // (p0[0], p1[0]) and the halves of a register stored apart
  static V load_pair(const double* p0, const double* p1) { return _mm_loadh_pd(_mm_load_sd(p0), p1); }
  static void store_lo(double* p, V v) { _mm_storel_pd(p, v); }
  static void store_hi(double* p, V v) { _mm_storeh_pd(p, v); }
  static void transpose(V* r) {
    const V lo = _mm_unpacklo_pd(r[0], r[1]);
    r[1] = _mm_unpackhi_pd(r[0], r[1]);
    r[0] = lo;
  }
};

template <> struct vec<vek_complex8> {
  using V = __m128;
  static constexpr int k = 2;
  static V load(const vek_complex8* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }
  static void store(vek_complex8* p, V v) { _mm_storeu_ps(reinterpret_cast<float*>(p), v); }
  struct scaler {
    __m128 re, im;
    explicit scaler(vek_complex8 alpha) : re(_mm_set1_ps(alpha.re)), im(_mm_set1_ps(alpha.im)) {}
    V operator()(V x) const {
      const __m128 swapped = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1));
      return _mm_addsub_ps(_mm_mul_ps(re, x), _mm_mul_ps(im, swapped));
    }
  };
  static V conj(V x) { return _mm_xor_ps(x, _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0))); }
  static V add(V x, V y) { return _mm_add_ps(x, y); }
  static V load_pair(const vek_complex8* p0, const vek_complex8* p1) {
    const __m128d lo = _mm_load_sd(reinterpret_cast<const double*>(p0));
    return _mm_castpd_ps(_mm_loadh_pd(lo, reinterpret_cast<const double*>(p1)));
  }
  static void store_lo(vek_complex8* p, V v) { _mm_storel_pd(reinterpret_cast<double*>(p), _mm_castps_pd(v)); }
  static void store_hi(vek_complex8* p, V v) { _mm_storeh_pd(reinterpret_cast<double*>(p), _mm_castps_pd(v)); }
  static void transpose(V* r) {
    const __m128d a = _mm_castps_pd(r[0]), b = _mm_castps_pd(r[1]);
    r[0] = _mm_castpd_ps(_mm_unpacklo_pd(a, b));
    r[1] = _mm_castpd_ps(_mm_unpackhi_pd(a, b));
  }
};

template <> struct vec<vek_complex16> {
  using V = __m128d;
  static constexpr int k = 1;
  static V load(const vek_complex16* p) { return _mm_loadu_pd(reinterpret_cast<const double*>(p)); }
  static void store(vek_complex16* p, V v) { _mm_storeu_pd(reinterpret_cast<double*>(p), v); }
  struct scaler {
    __m128d re, im;
    explicit scaler(vek_complex16 alpha) : re(_mm_set1_pd(alpha.re)), im(_mm_set1_pd(alpha.im)) {}
    V operator()(V x) const {
      const __m128d swapped = _mm_shuffle_pd(x, x, 1);
      return _mm_addsub_pd(_mm_mul_pd(re, x), _mm_mul_pd(im, swapped));
    }
  };
  static V conj(V x) { return _mm_xor_pd(x, _mm_castsi128_pd(_mm_set_epi64x(INT64_MIN, 0))); }
  static V add(V x, V y) { return _mm_add_pd(x, y); }
  static void transpose(V*) {}
};

// What a kernel does to each element it moves: nothing (raw bits), conjugation only, or
// conjugation if asked and then the product with alpha. Scalar and vector forms agree bit for bit.
enum class apply { move, conj, scale };

template <class T, apply A, bool Conj>
struct elementwise {
  using W = vec<T>;
  T alpha;
  typename W::scaler s;
  explicit elementwise(T a) : alpha(a), s(a) {}
  T operator()(T x) const {
    if constexpr (A == apply::move) return x;
    else if constexpr (A == apply::conj) return conj(x);
    else return mul(alpha, conj_if<Conj>(x));
  }
  typename W::V operator()(typename W::V x) const {
    if constexpr (A == apply::move) return x;
    else if constexpr (A == apply::conj) return W::conj(x);
    else if constexpr (Conj) return s(W::conj(x));
    else return s(x);
  }
};

}  // namespace vek::trans
