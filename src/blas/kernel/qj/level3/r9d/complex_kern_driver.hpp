// Micro-kernel drivers and remainder kernels of the complex GEMM engines, one template for both
// element types and both kernel sets.
//
// A driver adds the product of one packed A block and one packed B block into a block of C: the
// whole row blocks (4 rows single complex, 2 double complex) go to one of its set's two register
// kernels, the 1 to 3 (single) or 1 (double) rows left to its remainder kernel, which reads the A
// panel right after the whole ones.
//
// The remainder kernels form every element's sum in a fixed order and add it into C:
//   step p: s.re = (s.re + a.re*b.re) - a.im*b.im, s.im = (s.im + a.re*b.im) + a.im*b.re;
//   single complex: one sum over p = 0 .. k-1;
//   double complex: for k >= 2 an even and an odd partial sum over the steps below k rounded down
//     to even, added part by part, then an odd last step applied to that total;
//   then C := C + s part by part.
// Each complex step is done on 16-byte vectors with exactly those roundings: the broadcast a.re
// times the B element(s) added to s, then the broadcast a.im times the part-swapped B element(s)
// subtracted from the real and added to the imaginary parts (SSE3 addsub). A single-complex B
// step of a column pair is one vector, so both columns are summed together.
//
// The remainder kernels always add, whatever beta is: C has been scaled beforehand, and a zero
// beta handed through by a loop strategy is no reason to treat the remainder rows differently from
// the rows of the whole blocks, which the register kernels add to.
#pragma once

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "common/vek_types.hpp"

namespace vek::ckern {

#define CKERN_INLINE inline __attribute__((always_inline))

// ---- the register kernels and remainder kernels of each set ----

template <class T>
using register_fn = void(VEK_CGEMM_ARGS(T), void* scratch);
template <class T>
using remainder_fn = void(VEK_CGEMM_ARGS(T), int32_t b_layout);

template <class T, bool Vyr>
struct kernel_set;

template <>
struct kernel_set<vek_complex8, false> {
  static constexpr i64 rows = 4;
  static CKERN_INLINE register_fn<vek_complex8>* pick(i64 k, const vek_complex8*, i64) {
    return k == 128 ? &vek_blas_qj_cgemm_ker0_general : &vek_blas_qj_cgemm_ker0_full;
  }
  static constexpr remainder_fn<vek_complex8>* remainder = &vek_blas_qj_cgemm_ker0_pst;
};
template <>
struct kernel_set<vek_complex8, true> {
  static constexpr i64 rows = 4;
  // Every column of C starts on a 16-byte boundary when c does and ldc is even.
  static CKERN_INLINE register_fn<vek_complex8>* pick(i64, const vek_complex8* c, i64 ldc) {
    const bool aligned = (reinterpret_cast<std::uintptr_t>(c) & 15) == 0 && ldc % 2 == 0;
    return aligned ? &vek_blas_qj_cgemm_vyr_ker0_0_0 : &vek_blas_qj_cgemm_vyr_ker0_0_1;
  }
  static constexpr remainder_fn<vek_complex8>* remainder = &vek_blas_qj_cgemm_vyr_ker0_pst;
};
template <>
struct kernel_set<vek_complex16, false> {
  static constexpr i64 rows = 2;
  static CKERN_INLINE register_fn<vek_complex16>* pick(i64 k, const vek_complex16*, i64) {
    return k == 128 ? &vek_blas_qj_zgemm_ker0_general : &vek_blas_qj_zgemm_ker0_full;
  }
  static constexpr remainder_fn<vek_complex16>* remainder = &vek_blas_qj_zgemm_ker0_pst;
};
template <>
struct kernel_set<vek_complex16, true> {
  static constexpr i64 rows = 2;
  // An element is 16 bytes: c alone decides.
  static CKERN_INLINE register_fn<vek_complex16>* pick(i64, const vek_complex16* c, i64) {
    return (reinterpret_cast<std::uintptr_t>(c) & 15) == 0 ? &vek_blas_qj_zgemm_vyr_ker0_0_0
                                                           : &vek_blas_qj_zgemm_vyr_ker0_0_1;
  }
  static constexpr remainder_fn<vek_complex16>* remainder = &vek_blas_qj_zgemm_vyr_ker0_pst;
};

// ---- driver ----

template <class T, bool Vyr>
inline void driver(const char* transa, const char* transb, const i64* m, const i64* n, const i64* k, const T* alpha,
                   const T* a, const i64* lda, const T* b, const i64* ldb, const T* beta, T* c, const i64* ldc,
                   void* scratch, int32_t b_layout) {
  using set = kernel_set<T, Vyr>;
  const i64 rows = *m;
  const i64 m_blk = rows / set::rows * set::rows;
  const i64 r = rows - m_blk;
  const T* rest_a = a + (m_blk / set::rows) * *lda;
  T* rest_c = c + m_blk;
  if (m_blk != 0) set::pick(*k, c, *ldc)(transa, transb, &m_blk, n, k, alpha, a, lda, b, ldb, beta, c, ldc, scratch);
  if (r != 0) set::remainder(transa, transb, &r, n, k, alpha, rest_a, lda, b, ldb, beta, rest_c, ldc, b_layout);
}

// ---- remainder kernels ----

template <class T>
struct lanes;

// Single complex: a vector holds the two columns of one B step, (re0, im0, re1, im1).
template <>
struct lanes<vek_complex8> {
  using V = __m128;
  static CKERN_INLINE V zero() { return _mm_setzero_ps(); }
  static CKERN_INLINE V load(const vek_complex8* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }
  static CKERN_INLINE V load_one(const vek_complex8* p) { return _mm_castsi128_ps(_mm_loadu_si64(p)); }
  static CKERN_INLINE void store(vek_complex8* p, V v) { _mm_storeu_ps(reinterpret_cast<float*>(p), v); }
  static CKERN_INLINE void store_one(vek_complex8* p, V v) { _mm_storeu_si64(p, _mm_castps_si128(v)); }
  // The element at p twice, once per column: its real parts and its imaginary parts broadcast.
  static CKERN_INLINE void parts(const vek_complex8* p, V& re, V& im) {
    const V x = load_one(p);
    re = _mm_shuffle_ps(x, x, _MM_SHUFFLE(0, 0, 0, 0));
    im = _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 1, 1, 1));
  }
  static CKERN_INLINE V swap(V v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
  static CKERN_INLINE V add(V x, V y) { return _mm_add_ps(x, y); }
  static CKERN_INLINE V mul(V x, V y) { return _mm_mul_ps(x, y); }
  static CKERN_INLINE V sub_add(V x, V y) { return _mm_addsub_ps(x, y); }
};

// Double complex: a vector holds one element.
template <>
struct lanes<vek_complex16> {
  using V = __m128d;
  static CKERN_INLINE V zero() { return _mm_setzero_pd(); }
  static CKERN_INLINE V load(const vek_complex16* p) { return _mm_loadu_pd(reinterpret_cast<const double*>(p)); }
  static CKERN_INLINE void store(vek_complex16* p, V v) { _mm_storeu_pd(reinterpret_cast<double*>(p), v); }
  static CKERN_INLINE void parts(const vek_complex16* p, V& re, V& im) {
    const V x = load(p);
    re = _mm_unpacklo_pd(x, x);
    im = _mm_unpackhi_pd(x, x);
  }
  static CKERN_INLINE V swap(V v) { return _mm_shuffle_pd(v, v, 1); }
  static CKERN_INLINE V add(V x, V y) { return _mm_add_pd(x, y); }
  static CKERN_INLINE V mul(V x, V y) { return _mm_mul_pd(x, y); }
  static CKERN_INLINE V sub_add(V x, V y) { return _mm_addsub_pd(x, y); }
};

// s + a*b by the step rule, on every element of the vector b (a broadcast as are, aim).
template <class T>
CKERN_INLINE typename lanes<T>::V step(typename lanes<T>::V s, typename lanes<T>::V are, typename lanes<T>::V aim,
                                       typename lanes<T>::V b) {
  using L = lanes<T>;
  s = L::add(s, L::mul(are, b));
  return L::sub_add(s, L::mul(aim, L::swap(b)));
}

// The sum of one single-complex row against one B vector per step (a column pair, or the last
// column with its element in the low half), steps in order.
template <class Load>
CKERN_INLINE __m128 single_sum(i64 k, const vek_complex8* a, Load b_step) {
  using L = lanes<vek_complex8>;
  __m128 s = L::zero();
  for (i64 p = 0; p < k; ++p) {
    __m128 re, im;
    L::parts(a + 4 * p, re, im);
    s = step<vek_complex8>(s, re, im, b_step(p));
  }
  return s;
}

// The sum of one double-complex row against one B element per step, in the even/odd order.
template <class Load>
CKERN_INLINE __m128d double_sum(i64 k, const vek_complex16* a, Load b_step) {
  using L = lanes<vek_complex16>;
  auto one = [&](__m128d s, i64 p) {
    __m128d re, im;
    L::parts(a + 2 * p, re, im);
    return step<vek_complex16>(s, re, im, b_step(p));
  };
  if (k < 2) return k == 1 ? one(L::zero(), 0) : L::zero();
  __m128d even = L::zero(), odd = L::zero();
  const i64 k2 = k / 2 * 2;
  for (i64 p = 0; p < k2; p += 2) {
    even = one(even, p);
    odd = one(odd, p + 1);
  }
  __m128d s = L::add(even, odd);
  if (k2 < k) s = one(s, k2);
  return s;
}

// C += A*B for r rows of one A panel and n columns of packed B. Vyr: the last column's panel
// has two elements a step (the element and a zero), else one.
template <class T, bool Vyr>
inline void remainder(const i64* m, const i64* n, const i64* k, const T* a, const T* b, const i64* ldb, T* c,
                      const i64* ldc, int32_t b_layout) {
  using L = lanes<T>;
  constexpr bool single = std::is_same_v<T, vek_complex8>;
  constexpr i64 mr = single ? 4 : 2;
  const i64 r = *m, nn = *n, kk = *k, lb = *ldb, lc = *ldc;
  if (r <= 0 || nn <= 0) return;
  if (b_layout != 2) return;
  // Single complex: 1 to 3 rows; double complex: 1 or 2 (a whole panel). Anything else is no
  // remainder of a panel and is left alone.
  if (r >= (single ? mr : mr + 1)) return;
  // No steps: every sum is zero and C keeps its value.
  if (kk <= 0) return;
  const i64 pairs = nn / 2;
  for (i64 q = 0; q < pairs; ++q) {
    const T* bp = b + q * lb;
    T* c0 = c + 2 * q * lc;
    T* c1 = c0 + lc;
    for (i64 i = 0; i < r; ++i) {
      if constexpr (single) {
        const __m128 s = single_sum(kk, a + i, [&](i64 p) { return L::load(bp + 2 * p); });
        L::store_one(c0 + i, L::add(L::load_one(c0 + i), s));
        L::store_one(c1 + i, L::add(L::load_one(c1 + i), _mm_movehl_ps(s, s)));
      } else {
        const __m128d s0 = double_sum(kk, a + i, [&](i64 p) { return L::load(bp + 2 * p); });
        const __m128d s1 = double_sum(kk, a + i, [&](i64 p) { return L::load(bp + 2 * p + 1); });
        L::store(c0 + i, L::add(L::load(c0 + i), s0));
        L::store(c1 + i, L::add(L::load(c1 + i), s1));
      }
    }
  }
  if (nn % 2 == 0) return;
  const T* bp = b + pairs * lb;
  constexpr i64 stride = Vyr ? 2 : 1;
  T* cl = c + (nn - 1) * lc;
  for (i64 i = 0; i < r; ++i) {
    if constexpr (single) {
      const __m128 s = single_sum(kk, a + i, [&](i64 p) { return L::load_one(bp + stride * p); });
      L::store_one(cl + i, L::add(L::load_one(cl + i), s));
    } else {
      const __m128d s = double_sum(kk, a + i, [&](i64 p) { return L::load(bp + stride * p); });
      L::store(cl + i, L::add(L::load(cl + i), s));
    }
  }
}

}  // namespace vek::ckern

// The two drivers and two remainder kernels of one element type (p: c or z).
#define VEK_CKERN_DEFINE_DRIVERS(p, T)                                                                 \
  VEK_API void vek_blas_qj_##p##gemm_ker0(VEK_CGEMM_ARGS(T), void* scratch, int32_t b_layout) {       \
    vek::ckern::driver<T, false>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, scratch, \
                                 b_layout);                                                          \
  }                                                                                                  \
  VEK_API void vek_blas_qj_##p##gemm_ker0_vyr(VEK_CGEMM_ARGS(T), void* scratch, int32_t b_layout) {   \
    vek::ckern::driver<T, true>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, scratch,  \
                                b_layout);                                                           \
  }

#define VEK_CKERN_DEFINE_REMAINDERS(p, T)                                                                      \
  VEK_API void vek_blas_qj_##p##gemm_ker0_pst(VEK_CGEMM_ARGS(T), int32_t b_layout) {                          \
    (void)transa, (void)transb, (void)alpha, (void)lda, (void)beta;                                          \
    vek::ckern::remainder<T, false>(m, n, k, a, b, ldb, c, ldc, b_layout);                                    \
  }                                                                                                          \
  VEK_API void vek_blas_qj_##p##gemm_vyr_ker0_pst(VEK_CGEMM_ARGS(T), int32_t b_layout) {                      \
    (void)transa, (void)transb, (void)alpha, (void)lda, (void)beta;                                          \
    vek::ckern::remainder<T, true>(m, n, k, a, b, ldb, c, ldc, b_layout);                                     \
  }
