// The register kernels of the vyr complex kernel sets, single and double complex, one template.
//
// A tile is two columns of C by two 16-byte vectors of rows: rows i .. i+3 in single complex (a
// vector holds two elements), rows i, i+1 in double complex (a vector holds one). Every k step
// reads 32 bytes of the packed A panel (the tile's two A vectors) and, for each column, one
// vector D of the B element, {re, im} repeated to fill the vector, and its lane swap S,
// {im, re} repeated. Each A vector is multiplied lane by lane by D and by S and the products are
// added into two accumulators per A vector and column:
//   direct sums  lanes a.re*b.re, a.im*b.im (per element of the A vector)
//   cross sums   lanes a.re*b.im, a.im*b.re
// each lane one rounded product and one rounded addition per step, steps in increasing order.
// After the last step the real parts come from one horizontal subtract of the direct sums and the
// imaginary parts from one horizontal add of the cross sums, and the result is added into C.
// Both element types and both C accesses compute exactly this, so the two members of a set give
// the same C bit for bit.
//
// Where D comes from: single complex copies the column pair's packed B panel once into the
// scratch, each element widened to a full vector {re, im, re, im}, and every row block of the
// pair reads that copy; double complex reads its packed B panel in place (one element is one
// vector). S is made from D by one lane swap per column and step.
//
// The kernels read exactly the k steps of each panel and nothing past them; the prefetches ahead
// of the data are hints only and never fault.
#pragma once

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>

#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::cvyr_kern {

#define CVYR_INLINE inline __attribute__((always_inline))

// How C is read and written: aligned 16-byte vectors (every column of C starts on a 16-byte
// boundary), or every vector as two 8-byte halves (columns only 8-byte aligned).
enum class c_access { aligned, halves };

// The vector operations of one element type.
template <class C>
struct lanes;

template <>
struct lanes<vek_complex8> {
  using vec = __m128;
  static constexpr i64 rows_per_vec = 2;
  static CVYR_INLINE vec zero() { return _mm_setzero_ps(); }
  static CVYR_INLINE vec load(const void* p) { return _mm_load_ps(static_cast<const float*>(p)); }
  static CVYR_INLINE vec mul(vec a, vec b) { return _mm_mul_ps(a, b); }
  static CVYR_INLINE vec add(vec a, vec b) { return _mm_add_ps(a, b); }
  // {im, re, im, re} from {re, im, re, im}.
  static CVYR_INLINE vec swap(vec d) {
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(d), _MM_SHUFFLE(2, 3, 0, 1)));
  }
  // Direct sums x (rows r, r+1) and y (rows r+2, r+3) to {Re r, Re r+1, Re r+2, Re r+3}.
  static CVYR_INLINE vec hsub(vec x, vec y) { return _mm_hsub_ps(x, y); }
  static CVYR_INLINE vec hadd(vec x, vec y) { return _mm_hadd_ps(x, y); }
  // Real and imaginary parts of the four rows to the element vectors of rows r, r+1 and r+2, r+3.
  static CVYR_INLINE vec first(vec re, vec im) { return _mm_unpacklo_ps(re, im); }
  static CVYR_INLINE vec second(vec re, vec im) { return _mm_unpackhi_ps(re, im); }
  static CVYR_INLINE vec load_c(const void* p, c_access ca) {
    return ca == c_access::aligned ? load(p) : load8x2(p, static_cast<const char*>(p) + 8);
  }
  static CVYR_INLINE void store_c(void* p, vec v, c_access ca) {
    if (ca == c_access::aligned) {
      _mm_store_ps(static_cast<float*>(p), v);
    } else {
      _mm_storel_pi(static_cast<__m64*>(p), v);
      _mm_storeh_pi(reinterpret_cast<__m64*>(static_cast<char*>(p) + 8), v);
    }
  }
};

template <>
struct lanes<vek_complex16> {
  using vec = __m128d;
  static constexpr i64 rows_per_vec = 1;
  static CVYR_INLINE vec zero() { return _mm_setzero_pd(); }
  static CVYR_INLINE vec load(const void* p) { return _mm_load_pd(static_cast<const double*>(p)); }
  static CVYR_INLINE vec mul(vec a, vec b) { return _mm_mul_pd(a, b); }
  static CVYR_INLINE vec add(vec a, vec b) { return _mm_add_pd(a, b); }
  static CVYR_INLINE vec swap(vec d) {
    return _mm_castsi128_pd(_mm_shuffle_epi32(_mm_castpd_si128(d), _MM_SHUFFLE(1, 0, 3, 2)));
  }
  static CVYR_INLINE vec hsub(vec x, vec y) { return _mm_hsub_pd(x, y); }
  static CVYR_INLINE vec hadd(vec x, vec y) { return _mm_hadd_pd(x, y); }
  static CVYR_INLINE vec first(vec re, vec im) { return _mm_unpacklo_pd(re, im); }
  static CVYR_INLINE vec second(vec re, vec im) { return _mm_unpackhi_pd(re, im); }
  static CVYR_INLINE vec load_c(const void* p, c_access ca) {
    if (ca == c_access::aligned) return load(p);
    const double* d = static_cast<const double*>(p);
    return _mm_loadh_pd(_mm_load_sd(d), d + 1);
  }
  static CVYR_INLINE void store_c(void* p, vec v, c_access ca) {
    double* d = static_cast<double*>(p);
    if (ca == c_access::aligned) {
      _mm_store_pd(d, v);
    } else {
      _mm_storel_pd(d, v);
      _mm_storeh_pd(d + 1, v);
    }
  }
};

// Hints only: the address may lie past the data, so it is formed as an integer.
template <int Hint = _MM_HINT_T0>
CVYR_INLINE void prefetch(const void* p, i64 bytes) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + std::uintptr_t(bytes)),
               static_cast<_mm_hint>(Hint));
}

// Single complex: the pair's packed B panel (16 bytes a step: B(p, j), B(p, j+1)) widened into
// the scratch, 32 bytes a step: {B(p, j), B(p, j)}, {B(p, j+1), B(p, j+1)}. Cols 1 copies the
// first column only (16 bytes a step), the second slot of an odd last panel being dropped anyway.
template <int Cols>
CVYR_INLINE void widen_b(const vek_complex8* b, i64 k, float* scratch) {
  const float* src = reinterpret_cast<const float*>(b);
  for (i64 p = 0; p < k; p += 4) {
    prefetch(src, 512);
    prefetch(scratch, 512);
    prefetch(scratch, 576);
#pragma GCC unroll 4
    for (int s = 0; s < 4; ++s) {
      // The packed B panel need only be 8-byte aligned; the copy is.
      const __m128 pair = _mm_loadu_ps(src + 4 * s);
      _mm_store_ps(scratch + 4 * Cols * s, _mm_movelh_ps(pair, pair));
      if constexpr (Cols == 2) _mm_store_ps(scratch + 8 * s + 4, _mm_movehl_ps(pair, pair));
    }
    src += 16;
    scratch += 16 * Cols;
  }
}

// One tile: rows of two A vectors by Cols columns (2, or 1 for an odd last column, whose zero
// slot is not multiplied at all: its sums would be dropped). a: the tile's A panel; bv: the D
// vectors, BStep bytes a step (the widened copy, 16 * Cols bytes a step, or the double-complex
// packed panel itself, 32 bytes a step whatever Cols); c: the tile's top left element; cstride:
// bytes from one C column to the next.
template <class C, c_access CA, int Cols, i64 BStep>
CVYR_INLINE void tile(const C* a, const void* bv, i64 k, C* c, i64 cstride) {
  using L = lanes<C>;
  using V = typename L::vec;
  V d00 = L::zero(), x00 = L::zero(), d10 = L::zero(), x10 = L::zero();  // column j: A vector 0, 1
  V d01 = L::zero(), x01 = L::zero(), d11 = L::zero(), x11 = L::zero();  // column j + 1
  const char* ap = reinterpret_cast<const char*>(a);
  const char* bp = static_cast<const char*>(bv);
  // K loop: four steps an iteration, the count tested after each (k is a positive multiple of 4).
  // A is prefetched 1,536 bytes past the iteration's first byte in its first step and 1,600 in
  // its third.
  for (i64 p = 0; p < k; p += 4) {
#pragma GCC unroll 4
    for (int s = 0; s < 4; ++s) {
      if (s == 0) prefetch(ap, 1536);
      if (s == 2) prefetch(ap, 1600);
      const V a0 = L::load(ap + 32 * s), a1 = L::load(ap + 32 * s + 16);
      const V b0 = L::load(bp + BStep * s);
      const V s0 = L::swap(b0);
      d00 = L::add(d00, L::mul(a0, b0));
      x00 = L::add(x00, L::mul(a0, s0));
      d10 = L::add(d10, L::mul(a1, b0));
      x10 = L::add(x10, L::mul(a1, s0));
      if constexpr (Cols == 2) {
        const V b1 = L::load(bp + BStep * s + 16);
        const V s1 = L::swap(b1);
        d01 = L::add(d01, L::mul(a0, b1));
        x01 = L::add(x01, L::mul(a0, s1));
        d11 = L::add(d11, L::mul(a1, b1));
        x11 = L::add(x11, L::mul(a1, s1));
      }
      // Keeps the eight sums in registers from step to step (left to itself the compiler hoists
      // the loads and swaps of all four steps and spills sums to the stack).
      asm("" : "+x"(d00), "+x"(x00), "+x"(d10), "+x"(x10), "+x"(d01), "+x"(x01), "+x"(d11), "+x"(x11));
    }
    ap += 128;
    bp += 4 * BStep;
  }
  // Re = direct re lane - direct im lane, Im = cross lane 0 + cross lane 1, element by element;
  // then C + result, vector by vector: rows of A vector 0 in column j, in column j + 1, rows of A
  // vector 1 in column j, in column j + 1.
  char* c0 = reinterpret_cast<char*>(c);
  const V re = L::hsub(d00, d10), im = L::hadd(x00, x10);
  if constexpr (Cols == 2) {
    const V re1 = L::hsub(d01, d11), im1 = L::hadd(x01, x11);
    char* c1 = c0 + cstride;
    L::store_c(c0, L::add(L::load_c(c0, CA), L::first(re, im)), CA);
    L::store_c(c1, L::add(L::load_c(c1, CA), L::first(re1, im1)), CA);
    L::store_c(c0 + 16, L::add(L::load_c(c0 + 16, CA), L::second(re, im)), CA);
    L::store_c(c1 + 16, L::add(L::load_c(c1 + 16, CA), L::second(re1, im1)), CA);
  } else {
    L::store_c(c0, L::add(L::load_c(c0, CA), L::first(re, im)), CA);
    L::store_c(c0 + 16, L::add(L::load_c(c0 + 16, CA), L::second(re, im)), CA);
  }
}

// The register kernel: C(0 .. m-1, 0 .. n-1) += A * B over the k steps of the packed panels.
template <class C, c_access CA>
CVYR_INLINE void register_kernel(const i64* m_, const i64* n_, const i64* k_, const C* a, const i64* lda_,
                                 const C* b, const i64* ldb_, C* c, const i64* ldc_, void* scratch) {
  using L = lanes<C>;
  constexpr i64 rows = 2 * L::rows_per_vec;  // rows of a tile
  const i64 m = *m_, n = *n_, k = *k_, lda = *lda_, ldb = *ldb_, ldc = *ldc_;
  const i64 cstride = ldc * i64{sizeof(C)};
  constexpr bool widened = sizeof(C) == 8;  // single complex reads a widened copy of B

  auto run_rows = [&]<int Cols>(const C* bpanel, C* ccol) {
    const void* bv = bpanel;
    if constexpr (widened) {
      widen_b<Cols>(bpanel, k, static_cast<float*>(scratch));
      bv = scratch;
    }
    constexpr i64 bstep = widened ? 16 * Cols : 32;
    const C* ap = a;
    C* cp = ccol;
    for (i64 i = 0; i < m; i += rows) {
      // The C tile of the next row block, in both columns.
      prefetch<_MM_HINT_NTA>(cp, 32);
      prefetch<_MM_HINT_NTA>(cp, 32 + cstride);
      tile<C, CA, Cols, bstep>(ap, bv, k, cp, cstride);
      ap += lda;
      cp += rows;
    }
  };

  const C* bp = b;
  C* cp = c;
  for (i64 j = 0; j + 2 <= n; j += 2) {
    run_rows.template operator()<2>(bp, cp);
    bp += ldb;
    cp += 2 * ldc;
  }
  if (n % 2 != 0) run_rows.template operator()<1>(bp, cp);
}

}  // namespace vek::cvyr_kern
