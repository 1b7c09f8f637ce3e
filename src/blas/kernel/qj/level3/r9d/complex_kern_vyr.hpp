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

#include <cstdint>

#include "blas/kernel/qj/level3/r9d/complex_lanes.hpp"
#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::cvyr_kern {

using cplx::ahead;

// How C is read and written: aligned 16-byte vectors (every column of C starts on a 16-byte
// boundary), or every vector as two 8-byte halves (columns only 8-byte aligned).
enum class c_access { aligned, halves };

// The register of C's elements at byte address p (16-byte aligned).
template <class C>
VEK_INLINE cplx::reg<C> load_at(const void* p) {
  return sse::load(static_cast<const part_t<C>*>(p));
}
// 16 bytes of C at p, whole or as two 8-byte halves.
template <class C>
VEK_INLINE cplx::reg<C> load_c(const void* p, c_access ca) {
  if (ca == c_access::aligned) return load_at<C>(p);
  if constexpr (sizeof(C) == 8)
    return vek::load8x2(p, static_cast<const char*>(p) + 8);
  else
    return sse::load_halves(static_cast<const double*>(p));
}
VEK_INLINE void store_c(void* p, sse::f4 v, c_access ca) {
  if (ca == c_access::aligned) {
    sse::store(static_cast<float*>(p), v);
  } else {
    sse::store_low_pair(p, v);
    sse::store_high_pair(static_cast<char*>(p) + 8, v);
  }
}
VEK_INLINE void store_c(void* p, sse::d2 v, c_access ca) {
  if (ca == c_access::aligned)
    sse::store(static_cast<double*>(p), v);
  else
    sse::store_halves(static_cast<double*>(p), v);
}

// Single complex: the pair's packed B panel (16 bytes a step: B(p, j), B(p, j+1)) widened into
// the scratch, 32 bytes a step: {B(p, j), B(p, j)}, {B(p, j+1), B(p, j+1)}. Cols 1 copies the
// first column only (16 bytes a step), the second slot of an odd last panel being dropped anyway.
template <int Cols>
VEK_INLINE void widen_b(const vek_complex8* b, i64 k, float* scratch) {
  const float* src = reinterpret_cast<const float*>(b);
  for (i64 p = 0; p < k; p += 4) {
    sse::prefetch_t0_at(ahead(src, 512));
    sse::prefetch_t0_at(ahead(scratch, 512));
    sse::prefetch_t0_at(ahead(scratch, 576));
#pragma GCC unroll 4
    for (int s = 0; s < 4; ++s) {
      // The packed B panel need only be 8-byte aligned; the copy is.
      const sse::f4 pair = sse::loadu(src + 4 * s);
      sse::store(scratch + 4 * Cols * s, sse::movelh(pair, pair));
      if constexpr (Cols == 2) sse::store(scratch + 8 * s + 4, sse::movehl(pair, pair));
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
VEK_INLINE void tile(const C* a, const void* bv, i64 k, C* c, i64 cstride) {
  using R = part_t<C>;
  using V = cplx::reg<C>;
  V d00 = sse::zero<R>(), x00 = sse::zero<R>(), d10 = sse::zero<R>(), x10 = sse::zero<R>();  // column j: A vector 0, 1
  V d01 = sse::zero<R>(), x01 = sse::zero<R>(), d11 = sse::zero<R>(), x11 = sse::zero<R>();  // column j + 1
  const char* ap = reinterpret_cast<const char*>(a);
  const char* bp = static_cast<const char*>(bv);
  // K loop: four steps an iteration, the count tested after each (k is a positive multiple of 4).
  // A is prefetched 1,536 bytes past the iteration's first byte in its first step and 1,600 in
  // its third.
  for (i64 p = 0; p < k; p += 4) {
#pragma GCC unroll 4
    for (int s = 0; s < 4; ++s) {
      if (s == 0) sse::prefetch_t0_at(ahead(ap, 1536));
      if (s == 2) sse::prefetch_t0_at(ahead(ap, 1600));
      const V a0 = load_at<C>(ap + 32 * s), a1 = load_at<C>(ap + 32 * s + 16);
      const V b0 = load_at<C>(bp + BStep * s);
      const V s0 = cplx::swap_parts_copy(b0);
      d00 = sse::add(d00, sse::mul(a0, b0));
      x00 = sse::add(x00, sse::mul(a0, s0));
      d10 = sse::add(d10, sse::mul(a1, b0));
      x10 = sse::add(x10, sse::mul(a1, s0));
      if constexpr (Cols == 2) {
        const V b1 = load_at<C>(bp + BStep * s + 16);
        const V s1 = cplx::swap_parts_copy(b1);
        d01 = sse::add(d01, sse::mul(a0, b1));
        x01 = sse::add(x01, sse::mul(a0, s1));
        d11 = sse::add(d11, sse::mul(a1, b1));
        x11 = sse::add(x11, sse::mul(a1, s1));
      }
      // Keeps the eight sums in registers from step to step (left to itself the compiler hoists
      // the loads and swaps of all four steps and spills sums to the stack). One statement for
      // all eight, not sse::pin's one per sum: the sums must be pinned at one point of the step,
      // and eight separate statements let the scheduler interleave the next step's loads with
      // them (the double-complex loop then reorders and grows).
      asm("" : "+x"(d00), "+x"(x00), "+x"(d10), "+x"(x10), "+x"(d01), "+x"(x01), "+x"(d11), "+x"(x11));
    }
    ap += 128;
    bp += 4 * BStep;
  }
  // Re = direct re lane - direct im lane, Im = cross lane 0 + cross lane 1, element by element;
  // then C + result, vector by vector: rows of A vector 0 in column j, in column j + 1, rows of A
  // vector 1 in column j, in column j + 1.
  char* c0 = reinterpret_cast<char*>(c);
  const V re = sse::hsub(d00, d10), im = sse::hadd(x00, x10);
  if constexpr (Cols == 2) {
    const V re1 = sse::hsub(d01, d11), im1 = sse::hadd(x01, x11);
    char* c1 = c0 + cstride;
    store_c(c0, sse::add(load_c<C>(c0, CA), sse::unpacklo(re, im)), CA);
    store_c(c1, sse::add(load_c<C>(c1, CA), sse::unpacklo(re1, im1)), CA);
    store_c(c0 + 16, sse::add(load_c<C>(c0 + 16, CA), sse::unpackhi(re, im)), CA);
    store_c(c1 + 16, sse::add(load_c<C>(c1 + 16, CA), sse::unpackhi(re1, im1)), CA);
  } else {
    store_c(c0, sse::add(load_c<C>(c0, CA), sse::unpacklo(re, im)), CA);
    store_c(c0 + 16, sse::add(load_c<C>(c0 + 16, CA), sse::unpackhi(re, im)), CA);
  }
}

// The register kernel: C(0 .. m-1, 0 .. n-1) += A * B over the k steps of the packed panels.
template <class C, c_access CA>
VEK_INLINE void register_kernel(const i64* m_, const i64* n_, const i64* k_, const C* a, const i64* lda_,
                                 const C* b, const i64* ldb_, C* c, const i64* ldc_, void* scratch) {
  constexpr i64 rows = 2 * cplx::per_reg<C>;  // rows of a tile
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
      sse::prefetch_nta_at(ahead(cp, 32));
      sse::prefetch_nta_at(ahead(cp, 32 + cstride));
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
