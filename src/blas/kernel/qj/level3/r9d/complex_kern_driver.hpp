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

#include <cstdint>
#include <type_traits>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/r9d/complex_lanes.hpp"
#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace vek::ckern {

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
  static VEK_INLINE register_fn<vek_complex8>* pick(i64 k, const vek_complex8*, i64) {
    return k == 128 ? &vek_blas_qj_cgemm_ker0_general : &vek_blas_qj_cgemm_ker0_full;
  }
  static constexpr remainder_fn<vek_complex8>* remainder = &vek_blas_qj_cgemm_ker0_pst;
};
template <>
struct kernel_set<vek_complex8, true> {
  static constexpr i64 rows = 4;
  // Every column of C starts on a 16-byte boundary when c does and ldc is even.
  static VEK_INLINE register_fn<vek_complex8>* pick(i64, const vek_complex8* c, i64 ldc) {
    const bool aligned = (reinterpret_cast<std::uintptr_t>(c) & 15) == 0 && ldc % 2 == 0;
    return aligned ? &vek_blas_qj_cgemm_vyr_ker0_0_0 : &vek_blas_qj_cgemm_vyr_ker0_0_1;
  }
  static constexpr remainder_fn<vek_complex8>* remainder = &vek_blas_qj_cgemm_vyr_ker0_pst;
};
template <>
struct kernel_set<vek_complex16, false> {
  static constexpr i64 rows = 2;
  static VEK_INLINE register_fn<vek_complex16>* pick(i64 k, const vek_complex16*, i64) {
    return k == 128 ? &vek_blas_qj_zgemm_ker0_general : &vek_blas_qj_zgemm_ker0_full;
  }
  static constexpr remainder_fn<vek_complex16>* remainder = &vek_blas_qj_zgemm_ker0_pst;
};
template <>
struct kernel_set<vek_complex16, true> {
  static constexpr i64 rows = 2;
  // An element is 16 bytes: c alone decides.
  static VEK_INLINE register_fn<vek_complex16>* pick(i64, const vek_complex16* c, i64) {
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

// Single complex: a register holds the two columns of one B step, (re0, im0, re1, im1), or one
// element in its low half (movq). Double complex: a register holds one element.
template <class T>
using reg = cplx::reg<T>;
template <class T>
VEK_INLINE reg<T> load(const T* p) {
  return sse::loadu(cplx::parts(p));
}
template <class T>
VEK_INLINE void store(T* p, reg<T> v) {
  sse::storeu(cplx::parts(p), v);
}

// The element at p split into its real and its imaginary part, each broadcast over the register
// (for single complex once per column of a pair).
VEK_INLINE void split(const vek_complex8* p, sse::f4& re, sse::f4& im) {
  const sse::f4 x = sse::load_pair(p);
  re = sse::broadcast<0>(x);
  im = sse::broadcast<1>(x);
}
VEK_INLINE void split(const vek_complex16* p, sse::d2& re, sse::d2& im) {
  const sse::d2 x = load(p);
  re = sse::unpacklo(x, x);
  im = sse::unpackhi(x, x);
}

// s + a*b in the remainder kernels' step order, on every element of the register b (a split as
// are, aim): the product by the real part added first, then the product by the imaginary part
// subtracted from the real and added to the imaginary parts,
//   ((s.re + ar*br) - ai*bi, (s.im + ar*bi) + ai*br),
// an accumulation the plain product vek::mul does not have.
template <class V>
VEK_INLINE V add_product(V s, V are, V aim, V b) {
  s = sse::add(s, sse::mul(are, b));
  return sse::addsub(s, sse::mul(aim, sse::swap_parts(b)));
}

// The sum of one single-complex row against one B vector per step (a column pair, or the last
// column with its element in the low half), steps in order.
template <class Load>
VEK_INLINE sse::f4 single_sum(i64 k, const vek_complex8* a, Load b_step) {
  sse::f4 s = sse::zero<float>();
  for (i64 p = 0; p < k; ++p) {
    sse::f4 re, im;
    split(a + 4 * p, re, im);
    s = add_product(s, re, im, b_step(p));
  }
  return s;
}

// The sum of one double-complex row against one B element per step, in the even/odd order.
template <class Load>
VEK_INLINE sse::d2 double_sum(i64 k, const vek_complex16* a, Load b_step) {
  auto one = [&](sse::d2 s, i64 p) {
    sse::d2 re, im;
    split(a + 2 * p, re, im);
    return add_product(s, re, im, b_step(p));
  };
  if (k < 2) return k == 1 ? one(sse::zero<double>(), 0) : sse::zero<double>();
  sse::d2 even = sse::zero<double>(), odd = sse::zero<double>();
  const i64 k2 = k / 2 * 2;
  for (i64 p = 0; p < k2; p += 2) {
    even = one(even, p);
    odd = one(odd, p + 1);
  }
  sse::d2 s = sse::add(even, odd);
  if (k2 < k) s = one(s, k2);
  return s;
}

// C += A*B for r rows of one A panel and n columns of packed B. Vyr: the last column's panel
// has two elements a step (the element and a zero), else one.
template <class T, bool Vyr>
inline void remainder(const i64* m, const i64* n, const i64* k, const T* a, const T* b, const i64* ldb, T* c,
                      const i64* ldc, int32_t b_layout) {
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
        const sse::f4 s = single_sum(kk, a + i, [&](i64 p) { return load(bp + 2 * p); });
        sse::store_pair(c0 + i, sse::add(sse::load_pair(c0 + i), s));
        sse::store_pair(c1 + i, sse::add(sse::load_pair(c1 + i), sse::movehl(s, s)));
      } else {
        const sse::d2 s0 = double_sum(kk, a + i, [&](i64 p) { return load(bp + 2 * p); });
        const sse::d2 s1 = double_sum(kk, a + i, [&](i64 p) { return load(bp + 2 * p + 1); });
        store(c0 + i, sse::add(load(c0 + i), s0));
        store(c1 + i, sse::add(load(c1 + i), s1));
      }
    }
  }
  if (nn % 2 == 0) return;
  const T* bp = b + pairs * lb;
  constexpr i64 stride = Vyr ? 2 : 1;
  T* cl = c + (nn - 1) * lc;
  for (i64 i = 0; i < r; ++i) {
    if constexpr (single) {
      const sse::f4 s = single_sum(kk, a + i, [&](i64 p) { return sse::load_pair(bp + stride * p); });
      sse::store_pair(cl + i, sse::add(sse::load_pair(cl + i), s));
    } else {
      const sse::d2 s = double_sum(kk, a + i, [&](i64 p) { return load(bp + stride * p); });
      store(cl + i, sse::add(load(cl + i), s));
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
