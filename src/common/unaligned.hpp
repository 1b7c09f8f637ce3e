// Loads and stores at any byte address.
//
// Callers may hand the kernels arrays and scalars that do not lie on a boundary of their element
// size (a double 4 bytes past an 8-byte boundary, a complex array at an odd address). Every access
// to such memory goes through these helpers: a scalar moves through memcpy, which the compiler
// turns into one plain move, and a vector through the unaligned SSE2 forms, so no misaligned
// pointer is ever dereferenced as its element type and the sanitizers stay quiet. Nothing here
// converts a value: the bits arrive exactly as they were stored, NaN payloads included.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "common/vek_types.hpp"

namespace vek {

// ---- one element ----

// Element i of an array of T that begins at p.
template <class T>
inline T load(const T* p, i64 i = 0) {
  T v;
  std::memcpy(&v, p + i, sizeof v);
  return v;
}

// v into the element at p, or into element i of the array that begins at p.
template <class T>
inline void store(T* p, T v) {
  std::memcpy(p, &v, sizeof v);
}
template <class T>
inline void store(T* p, i64 i, T v) {
  std::memcpy(p + i, &v, sizeof v);
}

// The same for memory seen as an array of T whatever the pointer's own type: a complex array read
// as (re, im) pairs of another type, a vector of complex values read part by part.
template <class T>
inline T load_as(const void* p, i64 i = 0) {
  return load(static_cast<const T*>(p), i);
}
template <class T>
inline void store_as(void* p, i64 i, T v) {
  store(static_cast<T*>(p), i, v);
}

// ---- 16-byte vectors ----

// Sixteen bytes: four floats, two doubles, two single-complex or one double-complex element.
inline __m128 load16_ps(const void* p) { return _mm_loadu_ps(static_cast<const float*>(p)); }
inline __m128d load16_pd(const void* p) { return _mm_loadu_pd(static_cast<const double*>(p)); }
inline void store16(void* p, __m128 v) { _mm_storeu_ps(static_cast<float*>(p), v); }
inline void store16(void* p, __m128d v) { _mm_storeu_pd(static_cast<double*>(p), v); }

// Eight bytes (two floats, one single-complex element) in the low half of a vector of floats,
// the high half zero.
inline __m128 load8(const void* p) { return _mm_castsi128_ps(_mm_loadu_si64(p)); }

// The eight bytes at lo in the low half and the eight bytes at hi in the high half. Read as two
// 64-bit integers, the pair usually compiles to one movq and one movhps.
inline __m128 load8x2(const void* lo, const void* hi) {
  return _mm_castsi128_ps(_mm_set_epi64x(load_as<std::int64_t>(hi), load_as<std::int64_t>(lo)));
}

// The low half of v into the eight bytes at p.
inline void store8(void* p, __m128 v) { _mm_storeu_si64(p, _mm_castps_si128(v)); }

}  // namespace vek
