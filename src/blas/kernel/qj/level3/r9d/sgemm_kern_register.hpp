// The single-precision register kernel: C := C + A*B (or C := A*B without reading C) for a block
// of m rows (a multiple of 8) and n columns, A read from 8-row packed panels (alpha folded in), B
// from packed 4-column panels or from the caller's matrix.
//
// The loops over column slices and row blocks, the choice of the C access and the hints for the
// next slice of the caller's B are those of the double-precision kernel (dgemm_kern_register.hpp),
// instantiated with the single-precision register-block family below. What is single-precision
// here: the 8 x 4 register block, the strip of B it reads and the lane order of packed A.
//
// Every slice of NC columns (4, or 1 to 3 in the column tail) first lays its B out in the scratch
// area as a strip, then every row block reads the strip with aligned 16-byte loads:
//   - plain set, broadcast strip: for each inner index r, NC vectors, vector j holding B(r, j) in
//     all four lanes (16*NC bytes per inner index). A lane q of a packed A step holds row q.
//   - vyr set, pair strip: for each inner index r, the pair vector (B(r,0), B(r,1), B(r,0),
//     B(r,1)) and, for 3 or 4 columns, (B(r,2), B(r,3), B(r,2), B(r,3)) (16 or 32 bytes per inner
//     index); a missing fourth or second column is +0.0. A lane q of a packed A step holds row
//     s(q), s = (0, 2, 1, 3, 4, 6, 5, 7).
// Inner indices k .. kpad-1 of the caller's B are zero vectors in the strip.
//
// One register block is 8 rows by 4 columns in eight four-lane sums. Broadcast strip: sum 2j
// holds rows 0-3 of column j, sum 2j+1 rows 4-7, each the A half times the broadcast vector of
// column j. Pair strip: for the column pair q (columns 2q, 2q+1) and the A half h, a straight sum
// (the A half times the pair vector) and a swapped sum (times the pair vector with the two lanes
// of each pair exchanged); because the A half holds rows (0, 2, 1, 3), lanes 0 and 2 of the
// straight sum and lanes 1 and 3 of the swapped sum are column 2q in row order, the other lanes
// column 2q+1. Either way each element of C has exactly one accumulator lane, which starts at +0.0
// and takes the rounded products A(i, r)*B(r, j) in increasing r over 0 .. kpad-1 (zero steps
// included); the old C is added once after the whole sum. So neither the set, nor the form of B,
// nor the alignment of C, nor the place of a column in a full slice or in the tail changes a bit
// of the result, and the remainder kernel (sgemm_kern_remainder.hpp) sums in the same order.
//
// Memory touched: packed A panels 0 .. m/8-1, each from element 0 to 8*kpad-1; packed B panels up
// to their filled length; the caller's B only at inner indices below k and columns below n; the
// scratch area only from its start, 64*kpad bytes at most (plain set) or 32*kpad (vyr set); C only
// at rows below m and columns below n. Prefetch hints may point further, but nothing is read there.
#pragma once

#include <xmmintrin.h>

#include "blas/kernel/qj/level3/r9d/real_kern_register.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm.h"

namespace vek::sgemm_kern {

using real_kern::c_access;
using real_kern::plain_set;
using real_kern::prefetch;
using real_kern::register_args_of;
using real_kern::vyr_set;

// The single-precision layout of a kernel set, beside the width of the partial packed B panel
// that both precisions share (real_kern.hpp): whether the strip holds pairs and packed A
// the lane order (0, 2, 1, 3, 4, 6, 5, 7), or the strip broadcast values and A natural order.
template <class Set>
struct single_layout;
template <>
struct single_layout<plain_set> {
  static constexpr bool paired = false;
  static constexpr int lane(int row) { return row; }
};
template <>
struct single_layout<vyr_set> {
  static constexpr bool paired = true;
  static constexpr int lane(int row) {
    constexpr int order[8] = {0, 2, 1, 3, 4, 6, 5, 7};  // its own inverse
    return order[row];
  }
};

// Floats per inner index in the strip of a slice of NC columns.
template <bool Paired, int NC>
constexpr i64 strip_step = Paired ? (NC > 2 ? 8 : 4) : 4 * NC;

// ---- access to C ----

// Writes the four-row piece s to p[0 .. 3]: s + C when C is read, s alone when it is not. The
// halved form reads and writes two 8-byte halves and needs p on a 4-byte boundary only.
template <bool ReadC, c_access CA>
VEK_INLINE void write_quad(float* p, sse::f4 s) {
  if constexpr (CA == c_access::aligned) {
    if constexpr (ReadC) s = sse::add(s, sse::load(p));
    sse::store(p, s);
  } else {
    if constexpr (ReadC) s = sse::add(s, sse::load_halves(p));
    sse::store_halves(p, s);
  }
}

// ---- one register block: 8 rows of C by NC columns ----

// One inner index of a register block, as one asm statement so that the compiler can neither
// hoist the loads of later steps nor spill an accumulator; each instruction is one rounded
// operation. The A half of rows 0-3 goes into a register (a0). With the broadcast strip the half
// of rows 4-7 goes into a second register (a1): as a memory operand of every multiplication the
// block issued half as many loads again (9 instead of 6 per step) and ran 5-9% slower on a
// processor that dispatches six instructions per cycle. With the pair strip, whose steps carry
// more register moves, the memory operand stayed the faster form (by 1-2%), and a1 is unused.
// In every product the destination operand is the same in both forms (a NaN result keeps the
// payload of its destination). The product of the last strip vector overwrites a0 instead of a
// copy. Accumulators of columns beyond a tail block's width are carried through untouched.
//
// Broadcast strip: column j's vector times both A halves into sums 2j and 2j+1; 25 instructions
// for 32 multiply-adds.
#define SK_BCAST(j, lo, hi)          \
  "movaps %[b" #j "], %[t0]\n\t"    \
  "movaps %[t0], %[t1]\n\t"         \
  "mulps %[a0], %[t0]\n\t"          \
  "mulps %[a1], %[t1]\n\t"          \
  "addps %[t0], %[c" #lo "]\n\t"    \
  "addps %[t1], %[c" #hi "]\n\t"
#define SK_BCAST_LAST(j, lo, hi)     \
  "movaps %[b" #j "], %[t0]\n\t"    \
  "mulps %[t0], %[a0]\n\t"          \
  "mulps %[a1], %[t0]\n\t"          \
  "addps %[a0], %[c" #lo "]\n\t"    \
  "addps %[t0], %[c" #hi "]\n\t"
// Pair strip: pair vector q (in t0) and its swap (pshufd 0xB1 exchanges the lanes of each pair,
// in t1) times both A halves into the straight sums 4q, 4q+1 and the swapped sums 4q+2, 4q+3.
#define SK_PAIR_HEAD(q, s0, s1)      \
  "movaps %[b" #q "], %[t0]\n\t"    \
  "pshufd $0xB1, %[t0], %[t1]\n\t"  \
  "movaps %[t0], %[t2]\n\t"         \
  "mulps %[a0], %[t2]\n\t"          \
  "mulps %[A1], %[t0]\n\t"          \
  "addps %[t2], %[c" #s0 "]\n\t"    \
  "addps %[t0], %[c" #s1 "]\n\t"
#define SK_PAIR(q, s0, s1, x0, x1)   \
  SK_PAIR_HEAD(q, s0, s1)            \
  "movaps %[t1], %[t2]\n\t"         \
  "mulps %[a0], %[t2]\n\t"          \
  "mulps %[A1], %[t1]\n\t"          \
  "addps %[t2], %[c" #x0 "]\n\t"    \
  "addps %[t1], %[c" #x1 "]\n\t"
#define SK_PAIR_LAST(q, s0, s1, x0, x1) \
  SK_PAIR_HEAD(q, s0, s1)               \
  "mulps %[t1], %[a0]\n\t"             \
  "mulps %[A1], %[t1]\n\t"             \
  "addps %[a0], %[c" #x0 "]\n\t"       \
  "addps %[t1], %[c" #x1 "]\n\t"
#define SK_BCAST_A1 "movaps %[A1], %[a1]\n\t"
#define SK_BCAST1 SK_BCAST_A1 SK_BCAST_LAST(0, 0, 1)
#define SK_BCAST2 SK_BCAST_A1 SK_BCAST(0, 0, 1) SK_BCAST_LAST(1, 2, 3)
#define SK_BCAST3 SK_BCAST_A1 SK_BCAST(0, 0, 1) SK_BCAST(1, 2, 3) SK_BCAST_LAST(2, 4, 5)
#define SK_BCAST4 SK_BCAST_A1 SK_BCAST(0, 0, 1) SK_BCAST(1, 2, 3) SK_BCAST(2, 4, 5) SK_BCAST_LAST(3, 6, 7)
#define SK_PAIRS1 SK_PAIR_LAST(0, 0, 1, 2, 3)
#define SK_PAIRS2 SK_PAIR(0, 0, 1, 2, 3) SK_PAIR_LAST(1, 4, 5, 6, 7)
#define SK_STEP(BODY, ap, bp)                                                                               \
  asm("movaps %[A0], %[a0]\n\t" BODY                                                                       \
      : [c0] "+x"(c0), [c1] "+x"(c1), [c2] "+x"(c2), [c3] "+x"(c3), [c4] "+x"(c4), [c5] "+x"(c5),             \
        [c6] "+x"(c6), [c7] "+x"(c7), [a0] "=&x"(a0), [a1] "=&x"(a1), [t0] "=&x"(t0), [t1] "=&x"(t1),         \
        [t2] "=&x"(t2)                                                                                        \
      : [A0] "m"((ap)[0]), [A1] "m"((ap)[1]), [b0] "m"((bp)[0]), [b1] "m"((bp)[V1]), [b2] "m"((bp)[V2]),     \
        [b3] "m"((bp)[V3]))

// Rows 0 .. 3 of the two columns of pair q in half h, from its straight sum s and swapped sum x:
// column 2q is (s0, s2, x1, x3), column 2q+1 is (x0, x2, s1, s3).
VEK_INLINE sse::f4 even_column(sse::f4 s, sse::f4 x) { return sse::shuffle<0, 2, 1, 3>(s, x); }
VEK_INLINE sse::f4 odd_column(sse::f4 s, sse::f4 x) { return sse::shuffle<0, 2, 1, 3>(x, s); }

// The 8 x NC block whose packed A panel starts at a, its strip at strip (strip_step floats per
// inner index), its C at c.
template <bool Paired, int NC, bool ReadC, c_access CA>
VEK_INLINE void register_block(const float* __restrict a, const float* __restrict strip, i64 kpad,
                                      float* __restrict c, i64 ldc) {
  constexpr i64 step = strip_step<Paired, NC>;
  constexpr int vectors = static_cast<int>(step / 4);  // strip vectors per inner index
  // Vectors beyond the strip's are not read; their operands name vector 0.
  constexpr int V1 = vectors > 1 ? 1 : 0, V2 = vectors > 2 ? 2 : 0, V3 = vectors > 3 ? 3 : 0;
  // The C block is read or written kpad inner indices later; fetch its lines now.
#pragma GCC unroll 4
  for (int j = 0; j < NC; ++j) {
    prefetch(c + j * ldc, 0);
    prefetch(c + j * ldc, 28);
  }
  sse::f4 c0 = sse::zero<float>(), c1 = c0, c2 = c0, c3 = c0, c4 = c0, c5 = c0, c6 = c0, c7 = c0;
  sse::f4 a0, a1, t0, t1, t2;
  // Invariant: every accumulator lane holds the sum over the inner indices below r, in increasing
  // order.
  for (i64 r = 0; r < kpad; r += 4) {
#pragma GCC unroll 4
    for (int u = 0; u < 4; ++u) {
      const sse::f4* ap = reinterpret_cast<const sse::f4*>(a + 8 * (r + u));
      const sse::f4* bp = reinterpret_cast<const sse::f4*>(strip + step * (r + u));
      if constexpr (Paired) {
        if constexpr (NC > 2) SK_STEP(SK_PAIRS2, ap, bp);
        if constexpr (NC <= 2) SK_STEP(SK_PAIRS1, ap, bp);
      } else {
        if constexpr (NC == 4) SK_STEP(SK_BCAST4, ap, bp);
        if constexpr (NC == 3) SK_STEP(SK_BCAST3, ap, bp);
        if constexpr (NC == 2) SK_STEP(SK_BCAST2, ap, bp);
        if constexpr (NC == 1) SK_STEP(SK_BCAST1, ap, bp);
      }
    }
  }
  // Column j, rows 0-3 and 4-7.
  sse::f4 lo[4], hi[4];
  if constexpr (Paired) {
    const sse::f4 acc[8] = {c0, c1, c2, c3, c4, c5, c6, c7};
#pragma GCC unroll 2
    for (int q = 0; q < 2; ++q) {
      lo[2 * q] = even_column(acc[4 * q], acc[4 * q + 2]);
      hi[2 * q] = even_column(acc[4 * q + 1], acc[4 * q + 3]);
      lo[2 * q + 1] = odd_column(acc[4 * q], acc[4 * q + 2]);
      hi[2 * q + 1] = odd_column(acc[4 * q + 1], acc[4 * q + 3]);
    }
  } else {
    lo[0] = c0, hi[0] = c1, lo[1] = c2, hi[1] = c3, lo[2] = c4, hi[2] = c5, lo[3] = c6, hi[3] = c7;
  }
#pragma GCC unroll 4
  for (int j = 0; j < NC; ++j) {
    write_quad<ReadC, CA>(c + j * ldc, lo[j]);
    write_quad<ReadC, CA>(c + j * ldc + 4, hi[j]);
  }
}
#undef SK_STEP
#undef SK_PAIRS2
#undef SK_PAIRS1
#undef SK_BCAST4
#undef SK_BCAST3
#undef SK_BCAST2
#undef SK_BCAST1
#undef SK_BCAST_A1
#undef SK_PAIR_LAST
#undef SK_PAIR
#undef SK_PAIR_HEAD
#undef SK_BCAST_LAST
#undef SK_BCAST

// ---- the strip of a slice ----

// The strip vectors of one inner index from the four values v = (B(r,0), B(r,1), B(r,2), B(r,3))
// (the lanes beyond the slice's columns +0.0), stored at dst.
template <bool Paired, int NC>
VEK_INLINE void store_step(sse::f4 v, float* __restrict dst) {
  if constexpr (Paired) {
    sse::store(dst, sse::movelh(v, v));
    if constexpr (NC > 2) sse::store(dst + 4, sse::movehl(v, v));
  } else {
    sse::store(dst, sse::shuffle<0, 0, 0, 0>(v, v));
    if constexpr (NC > 1) sse::store(dst + 4, sse::shuffle<1, 1, 1, 1>(v, v));
    if constexpr (NC > 2) sse::store(dst + 8, sse::shuffle<2, 2, 2, 2>(v, v));
    if constexpr (NC > 3) sse::store(dst + 12, sse::shuffle<3, 3, 3, 3>(v, v));
  }
}

// Lays out columns 0 .. NC-1 of a slice of B at inner indices 0 .. depth-1 as the strip at dst,
// and zero vectors for the inner indices depth .. kpad-1. Element (r, j) of the slice lies at
// b[r*rs + j*cs]: a packed panel (rs its width, cs = 1), the caller's B by columns (rs = 1) or
// transposed (cs = 1). Only those elements are read.
template <bool Paired, int NC>
inline void build_strip(const float* b, i64 rs, i64 cs, i64 depth, i64 kpad, float* __restrict dst) {
  constexpr i64 step = strip_step<Paired, NC>;
  i64 r = 0;  // inner indices below r are laid out
  if constexpr (NC == 4) {
    if (rs == 1) {
      // By columns: four inner indices of the four columns, one 16-byte load per column, turned
      // into four rows by lane moves.
      for (; r + 4 <= depth; r += 4) {
        sse::f4 x0 = sse::loadu(b + r), x1 = sse::loadu(b + r + cs);
        sse::f4 x2 = sse::loadu(b + r + 2 * cs), x3 = sse::loadu(b + r + 3 * cs);
        _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
        store_step<Paired, NC>(x0, dst + step * r);
        store_step<Paired, NC>(x1, dst + step * (r + 1));
        store_step<Paired, NC>(x2, dst + step * (r + 2));
        store_step<Paired, NC>(x3, dst + step * (r + 3));
      }
    } else {
      // A packed panel or transposed B: the four values of an inner index lie side by side.
      for (; r < depth; ++r) store_step<Paired, NC>(sse::loadu(b + r * rs), dst + step * r);
    }
  }
  for (; r < depth; ++r) {
    const float* p = b + r * rs;
    const float v1 = NC > 1 ? vek::load(p, cs) : 0.0f, v2 = NC > 2 ? vek::load(p, 2 * cs) : 0.0f;
    const float v3 = NC > 3 ? vek::load(p, 3 * cs) : 0.0f;
    store_step<Paired, NC>(sse::set_lanes(vek::load(p), v1, v2, v3), dst + step * r);
  }
  for (r = depth > 0 ? depth : 0; r < kpad; ++r)
    for (i64 e = 0; e < step; e += 4) sse::store(dst + step * r + e, sse::zero<float>());
}

// ---- the register-block family ----

struct single_family {
  using value_type = float;
  static constexpr i64 rows = 8;  // rows of one register block

  // The mblocks row blocks of one slice of NC columns whose B starts at b (a packed panel, or
  // op(B)(0, j0) in the caller's matrix) and whose C block starts at c. next is the start of the
  // next slice of the caller's B (null if none), of next_cols columns.
  template <class Set, bool BPacked, bool ReadC, c_access CA, int NC>
  static void slice(const register_args_of<float>& g, i64 mblocks, const float* b, float* c, const float* next,
                    i64 next_cols) {
    constexpr bool paired = single_layout<Set>::paired;
    if constexpr (BPacked) {
      build_strip<paired, NC>(b, NC == 4 ? 4 : Set::tail_width(NC), 1, g.kpad, g.kpad, g.work);
      for (i64 p = 0; p < mblocks; ++p)
        register_block<paired, NC, ReadC, CA>(g.a + p * g.lda, g.work, g.kpad, c + 8 * p, g.ldc);
    } else {
      const i64 rs = g.by_columns ? 1 : g.ldb;
      const i64 cs = g.by_columns ? g.ldb : 1;
      build_strip<paired, NC>(b, rs, cs, g.k, g.kpad, g.work);
      real_kern::next_slice_hints_of<float> hints(next, rs, cs, next_cols, g.k, mblocks);
      for (i64 p = 0; p < mblocks; ++p) {
        hints.step();
        register_block<paired, NC, ReadC, CA>(g.a + p * g.lda, g.work, g.kpad, c + 8 * p, g.ldc);
      }
    }
  }
};

// The register kernel with the fourteen arguments of the register-kernel contract.
template <class Set, bool BPacked, bool Beta0, c_access CA>
inline void register_kernel(const char* transb, const i64* m, const i64* n, const i64* k, const float* a,
                            const i64* lda, const float* b, const i64* ldb, float* c, const i64* ldc, float* work) {
  real_kern::register_kernel<Set, BPacked, Beta0, CA, single_family>(transb, m, n, k, a, lda, b, ldb, c, ldc, work);
}

}  // namespace vek::sgemm_kern
