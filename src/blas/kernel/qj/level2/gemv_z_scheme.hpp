// The parts of the complex gemv drivers that do not depend on the register kernels: the scalar
// tests, the beta step on y, the copies between strided vectors and the unit-stride stack buffers,
// and the two forms of the blocked copy path. Written once for both complex types C
// (vek_complex8, vek_complex16); elements are moved as bytes, so a vector whose address is not a
// multiple of its part size is never read through a misaligned pointer.
#pragma once

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/vek_types.hpp"

namespace vek::gemv_cx {

template <class C> using kernel_fn = void(const i64*, const i64*, const C*, const C*, const i64*, const C*, C*);

// Column block and row chunk of the blocked copy path.
constexpr i64 kColumnBlock = 128;
constexpr i64 kRowChunk = 1000;

inline i64 min64(i64 a, i64 b) { return a < b ? a : b; }

template <class C>
inline C load(const C* p) {
  C v;
  std::memcpy(&v, p, sizeof(C));
  return v;
}
template <class C>
inline void store(C* p, const C& v) {
  std::memcpy(p, &v, sizeof(C));
}

// Exact comparisons: -0.0 counts as zero, a NaN part makes a value neither zero nor one.
template <class C>
inline bool is_zero(const C& v) {
  return v.re == 0 && v.im == 0;
}
template <class C>
inline bool is_one(const C& v) {
  return v.re == 1 && v.im == 0;
}

// y*b = (yr*br - yi*bi, yr*bi + yi*br), the four products rounded, then the difference and the sum.
template <class C>
inline C times(const C& y, const C& b) {
  if constexpr (std::is_same_v<C, vek_complex16>) {
    const __m128d v = _mm_loadu_pd(&y.re);
    const __m128d p = _mm_mul_pd(_mm_unpacklo_pd(v, v), _mm_loadu_pd(&b.re));              // (yr*br, yr*bi)
    const __m128d q = _mm_mul_pd(_mm_unpackhi_pd(v, v), _mm_set_pd(b.re, b.im));          // (yi*bi, yi*br)
    C r;
    _mm_storeu_pd(&r.re, _mm_addsub_pd(p, q));
    return r;
  } else {
    return C{y.re * b.re - y.im * b.im, y.re * b.im + y.im * b.re};
  }
}

// The beta step over the leny logical elements of y, walked from its logical element 0 (ys) with
// increment incy; skipped by the caller when beta is one. beta zero stores (+0, +0) without
// reading y, so NaN and infinities in y are replaced; any other beta multiplies each element once.
template <class C>
void beta_step(i64 leny, const C& beta, C* ys, i64 incy) {
  if (incy == 1) {
    if (is_zero(beta)) {
      if (leny > 6) {
        std::memset(static_cast<void*>(ys), 0, std::size_t(leny) * sizeof(C));
      } else {
        for (i64 k = 0; k < leny; ++k) store(ys + k, C{0, 0});
      }
      return;
    }
    i64 k = 0;
    for (; k + 8 <= leny; k += 8) {
      C v[8];
      std::memcpy(static_cast<void*>(v), ys + k, sizeof v);
      for (int e = 0; e < 8; ++e) v[e] = times(v[e], beta);
      std::memcpy(static_cast<void*>(ys + k), v, sizeof v);
    }
    for (; k < leny; ++k) store(ys + k, times(load(ys + k), beta));
    return;
  }
  // Along the walk, two elements per step.
  const bool zero = is_zero(beta);
  i64 k = 0;
  for (; k + 2 <= leny; k += 2) {
    C* p0 = ys + k * incy;
    C* p1 = p0 + incy;
    store(p0, zero ? C{0, 0} : times(load(p0), beta));
    store(p1, zero ? C{0, 0} : times(load(p1), beta));
  }
  if (k < leny) {
    C* p = ys + k * incy;
    store(p, zero ? C{0, 0} : times(load(p), beta));
  }
}

// Moves len logical elements of a strided vector (from its element src with increment inc) into
// a unit-stride buffer, and back; two elements per step, then a last single one.
template <class C>
void gather(i64 len, const C* src, i64 inc, C* buf) {
  i64 k = 0;
  for (; k + 2 <= len; k += 2) {
    const C e0 = load(src + k * inc), e1 = load(src + (k + 1) * inc);
    buf[k] = e0;
    buf[k + 1] = e1;
  }
  if (k < len) buf[k] = load(src + k * inc);
}
template <class C>
void scatter(i64 len, const C* buf, C* dst, i64 inc) {
  i64 k = 0;
  for (; k + 2 <= len; k += 2) {
    store(dst + k * inc, buf[k]);
    store(dst + (k + 1) * inc, buf[k + 1]);
  }
  if (k < len) store(dst + k * inc, buf[k]);
}

// Blocked copy path, op(A) = A (x of n, y of m logical elements, from xs and ys). x of each column
// block is copied once, unscaled; y passes through the row-chunk buffer once per column block, so
// each y element receives the column blocks in ascending order.
template <class C>
void blocked_n(kernel_fn<C>* kern, i64 m, i64 n, const C* alpha, const C* a, const i64* lda, const C* xs, i64 incx,
               C* ys, i64 incy) {
  alignas(16) C colbuf[kColumnBlock];
  alignas(16) C rowbuf[kRowChunk];
  const i64 ld = *lda;
  for (i64 j0 = 0; j0 < n; j0 += kColumnBlock) {
    const i64 nb = min64(kColumnBlock, n - j0);
    gather(nb, xs + j0 * incx, incx, colbuf);
    for (i64 i0 = 0; i0 < m; i0 += kRowChunk) {
      const i64 mb = min64(kRowChunk, m - i0);
      C* yc = ys + i0 * incy;
      gather(mb, yc, incy, rowbuf);
      kern(&mb, &nb, alpha, a + i0 + j0 * ld, lda, colbuf, rowbuf);
      scatter(mb, rowbuf, yc, incy);
    }
  }
}

// Blocked copy path, op(A) = A^T or A^H (x of m, y of n logical elements). Each y block stays in
// the column-block buffer while the row chunks add their alpha-scaled contributions in ascending
// order; x passes through the row-chunk buffer once per column block.
template <class C>
void blocked_t(kernel_fn<C>* kern, i64 m, i64 n, const C* alpha, const C* a, const i64* lda, const C* xs, i64 incx,
               C* ys, i64 incy) {
  alignas(16) C colbuf[kColumnBlock];
  alignas(16) C rowbuf[kRowChunk];
  const i64 ld = *lda;
  for (i64 j0 = 0; j0 < n; j0 += kColumnBlock) {
    const i64 nb = min64(kColumnBlock, n - j0);
    C* yb = ys + j0 * incy;
    gather(nb, yb, incy, colbuf);
    for (i64 i0 = 0; i0 < m; i0 += kRowChunk) {
      const i64 mb = min64(kRowChunk, m - i0);
      gather(mb, xs + i0 * incx, incx, rowbuf);
      kern(&mb, &nb, alpha, a + i0 + j0 * ld, lda, rowbuf, colbuf);
    }
    scatter(nb, colbuf, yb, incy);
  }
}

}  // namespace vek::gemv_cx
