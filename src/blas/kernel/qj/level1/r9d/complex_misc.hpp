// Pieces shared by the complex swap, dot, rotation and norm kernels: the 16-byte vector operations
// on the parts of the two complex types. Elements are reached through common/unaligned.hpp, since
// callers may hand vectors at any byte address.
//
// A complex element is a pair (re, im). A vector register holds one double-complex element or
// two single-complex elements, so lane-wise operations on it are element-wise operations on the
// parts, and each lane computes the bits that scalar code would.
#pragma once

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>

#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::cplx {

inline bool on_boundary(const void* p, std::uintptr_t bytes) {
  return (reinterpret_cast<std::uintptr_t>(p) & (bytes - 1)) == 0;
}

// Both increments 1 or both -1: the two vectors are walked together from the given addresses up.
inline bool unit_pair(i64 incx, i64 incy) { return (incx == 1 && incy == 1) || (incx == -1 && incy == -1); }

// Vector operations over the parts of complex elements whose parts have type R.
template <class R>
struct vec;

template <>
struct vec<double> {
  using type = __m128d;
  static constexpr int elems = 1;  // complex elements per register
  static type loadu(const void* p) { return load16_pd(p); }
  static type load_aligned(const void* p) { return _mm_load_pd(static_cast<const double*>(p)); }
  static void storeu(void* p, type v) { store16(p, v); }
  static type zero() { return _mm_setzero_pd(); }
  static type set1(double a) { return _mm_set1_pd(a); }
  // (re_value, im_value) in every element of the register.
  static type parts(double re, double im) { return _mm_setr_pd(re, im); }
  static type add(type a, type b) { return _mm_add_pd(a, b); }
  static type sub(type a, type b) { return _mm_sub_pd(a, b); }
  static type mul(type a, type b) { return _mm_mul_pd(a, b); }
  // Real parts a.re - b.re, imaginary parts a.im + b.im.
  static type addsub(type a, type b) { return _mm_addsub_pd(a, b); }
  // (im, re) of every element.
  static type swap_parts(type v) { return _mm_shuffle_pd(v, v, 1); }
  // (re, re) and (im, im) of every element.
  static type dup_re(type v) { return _mm_movedup_pd(v); }
  static type dup_im(type v) { return _mm_unpackhi_pd(v, v); }
};

template <>
struct vec<float> {
  using type = __m128;
  static constexpr int elems = 2;
  static type loadu(const void* p) { return load16_ps(p); }
  static type load_aligned(const void* p) { return _mm_load_ps(static_cast<const float*>(p)); }
  static void storeu(void* p, type v) { store16(p, v); }
  static type zero() { return _mm_setzero_ps(); }
  static type set1(float a) { return _mm_set1_ps(a); }
  static type parts(float re, float im) { return _mm_setr_ps(re, im, re, im); }
  static type add(type a, type b) { return _mm_add_ps(a, b); }
  static type sub(type a, type b) { return _mm_sub_ps(a, b); }
  static type mul(type a, type b) { return _mm_mul_ps(a, b); }
  static type addsub(type a, type b) { return _mm_addsub_ps(a, b); }
  static type swap_parts(type v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
  static type dup_re(type v) { return _mm_moveldup_ps(v); }
  static type dup_im(type v) { return _mm_movehdup_ps(v); }
  // The upper element added onto the lower one (lower half of the result).
  static type fold_halves(type v) { return _mm_add_ps(v, _mm_movehl_ps(v, v)); }
};

// Keeps a loaded value in a register. An element enters two products (with y as it is and with
// its parts exchanged); left alone, the compiler folds the load into both multiplications and
// reads the element from memory twice, which doubles the load traffic of the dot loops.
inline __m128d held(__m128d v) {
  asm("" : "+x"(v));
  return v;
}
inline __m128 held(__m128 v) {
  asm("" : "+x"(v));
  return v;
}

inline double lane0(__m128d v) { return _mm_cvtsd_f64(v); }
inline double lane1(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
inline float lane0(__m128 v) { return _mm_cvtss_f32(v); }
inline float lane1(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1)); }

}  // namespace vek::cplx
