// Helpers shared by the real gemv routines of both precisions: the option character, the quick
// returns and the beta step on y. Single elements, which may lie at any byte address, are read and
// written through common/unaligned.hpp.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <type_traits>
#include <utility>

#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

// Step helpers carry their sums in registers across the calls of a loop, so they must melt into
// it.
#define GEMV_REAL_STEP inline __attribute__((always_inline))

namespace vek::gemv_real {

// f(integral_constant<int, c>) for c = 0 .. Cols-1 in order: a column loop unrolled at compile
// time, so per-column choices (alignment class, register) are constants.
template <int... C, class F>
GEMV_REAL_STEP void for_each_column(std::integer_sequence<int, C...>, F&& f) {
  (f(std::integral_constant<int, C>{}), ...);
}
template <int Cols, class F>
GEMV_REAL_STEP void for_columns(F&& f) {
  for_each_column(std::make_integer_sequence<int, Cols>{}, f);
}

inline std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Only 'N' and 'n' select op(A) = A; every other character means the transpose.
inline bool is_notrans(const char* trans) { return *trans == 'N' || *trans == 'n'; }

// Nothing to do: an empty matrix, or alpha = 0 with beta = 1 (exact comparisons, so a NaN in
// either counts as neither value).
template <class T>
inline bool quick_return(i64 m, i64 n, T alpha, T beta) {
  return m == 0 || n == 0 || (alpha == T(0) && beta == T(1));
}

// Unaligned 16-byte vectors of either precision, for the contiguous beta step.
template <class T> struct vec16;
template <> struct vec16<double> {
  using type = __m128d;
  static constexpr int lanes = 2;
  static type load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, type v) { _mm_storeu_pd(p, v); }
  static type splat(double v) { return _mm_set1_pd(v); }
  static type zero() { return _mm_setzero_pd(); }
  static type mul(type a, type b) { return _mm_mul_pd(a, b); }
};
template <> struct vec16<float> {
  using type = __m128;
  static constexpr int lanes = 4;
  static type load(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, type v) { _mm_storeu_ps(p, v); }
  static type splat(float v) { return _mm_set1_ps(v); }
  static type zero() { return _mm_setzero_ps(); }
  static type mul(type a, type b) { return _mm_mul_ps(a, b); }
};

// The beta step over the leny elements of y, walked from its start element ys with increment incy;
// the caller skips it for beta = 1. beta = 0 stores +0.0 without reading y (NaN and infinities in
// y are replaced); any other beta multiplies each element once. Elements may lie at any byte
// address.
template <class T>
inline void beta_step(i64 leny, T beta, T* ys, i64 incy) {
  using V = vec16<T>;
  constexpr int L = V::lanes;
  if (incy == 1) {
    i64 k = 0;
    if (beta == T(0)) {
      const typename V::type z = V::zero();
      for (; k + 4 * L <= leny; k += 4 * L) {
        V::store(ys + k, z);
        V::store(ys + k + L, z);
        V::store(ys + k + 2 * L, z);
        V::store(ys + k + 3 * L, z);
      }
      for (; k < leny; ++k) store(ys, k, T(0));
    } else {
      const typename V::type b = V::splat(beta);
      for (; k + 4 * L <= leny; k += 4 * L) {
        V::store(ys + k, V::mul(V::load(ys + k), b));
        V::store(ys + k + L, V::mul(V::load(ys + k + L), b));
        V::store(ys + k + 2 * L, V::mul(V::load(ys + k + 2 * L), b));
        V::store(ys + k + 3 * L, V::mul(V::load(ys + k + 3 * L), b));
      }
      for (; k < leny; ++k) store(ys, k, load(ys, k) * beta);
    }
    return;
  }
  // Strided: the elements one at a time in walk order (so even a zero increment would see each
  // update in turn).
  if (beta == T(0)) {
    for (i64 k = 0; k < leny; ++k) store(ys, k * incy, T(0));
  } else {
    for (i64 k = 0; k < leny; ++k) store(ys, k * incy, load(ys, k * incy) * beta);
  }
}

}  // namespace vek::gemv_real
