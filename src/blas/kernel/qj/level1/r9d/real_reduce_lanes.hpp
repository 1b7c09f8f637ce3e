// Alignment tests and 16-byte vector lanes shared by the real copy, swap, rotation and reduction
// kernels. Single elements are read and written through common/unaligned.hpp, so a vector that
// does not lie on its natural boundary is still reached without undefined behaviour.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::real_reduce {

// Byte distance of p past the last 16-byte boundary.
inline unsigned offset16(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 15u); }

// True when p lies on a boundary of its element size.
template <class T>
inline bool on_natural_boundary(const T* p) {
  return (reinterpret_cast<std::uintptr_t>(p) & (sizeof(T) - 1)) == 0;
}

// Elements of type T from p up to the next 16-byte boundary (0 when p is already on one). Only
// meaningful when p lies on its natural boundary.
template <class T>
inline i64 elements_to_boundary(const T* p) {
  return static_cast<i64>(((16u - offset16(p)) & 15u) / sizeof(T));
}

// Both increments 1 or both -1: the pair walks the same elements upward from the given
// addresses. Written without the product, which could overflow for huge increments.
inline bool unit_pair(i64 incx, i64 incy) { return (incx == 1 && incy == 1) || (incx == -1 && incy == -1); }

// A 16-byte register of T lanes with the few operations the kernels need.
template <class T>
struct lanes;

template <>
struct lanes<float> {
  using v = __m128;
  static constexpr int width = 4;
  static v zero() { return _mm_setzero_ps(); }
  static v set1(float a) { return _mm_set1_ps(a); }
  static v load(const float* p) { return _mm_load_ps(p); }
  static v loadu(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, v a) { _mm_store_ps(p, a); }
  static void storeu(float* p, v a) { _mm_storeu_ps(p, a); }
  static v add(v a, v b) { return _mm_add_ps(a, b); }
  static v sub(v a, v b) { return _mm_sub_ps(a, b); }
  static v mul(v a, v b) { return _mm_mul_ps(a, b); }
  // Every bit but the sign bit of each lane.
  static v abs(v a) { return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff))); }
};

template <>
struct lanes<double> {
  using v = __m128d;
  static constexpr int width = 2;
  static v zero() { return _mm_setzero_pd(); }
  static v set1(double a) { return _mm_set1_pd(a); }
  static v load(const double* p) { return _mm_load_pd(p); }
  static v loadu(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, v a) { _mm_store_pd(p, a); }
  static void storeu(double* p, v a) { _mm_storeu_pd(p, a); }
  static v add(v a, v b) { return _mm_add_pd(a, b); }
  static v sub(v a, v b) { return _mm_sub_pd(a, b); }
  static v mul(v a, v b) { return _mm_mul_pd(a, b); }
  // All ones shifted right by one bit in each lane: every bit but the sign bit.
  static v abs(v a) {
    __m128i ones = _mm_set1_epi32(-1);
    return _mm_and_pd(a, _mm_castsi128_pd(_mm_srli_epi64(ones, 1)));
  }
};

// Clears the sign bit, so a NaN stays a NaN and -0 becomes +0.
inline float abs_bits(float a) {
  std::uint32_t u;
  std::memcpy(&u, &a, 4);
  u &= 0x7fffffffu;
  std::memcpy(&a, &u, 4);
  return a;
}
inline double abs_bits(double a) {
  std::uint64_t u;
  std::memcpy(&u, &a, 8);
  u &= 0x7fffffffffffffffull;
  std::memcpy(&a, &u, 8);
  return a;
}

}  // namespace vek::real_reduce
