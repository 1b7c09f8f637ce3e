// The shared machinery of the real element-wise update kernels (axpy, axpby, scal).
//
// Every kernel here computes y[i] := op(x[i], y[i]) for i = 0 .. n-1, one rounded operation at a
// time; the operation is a small function object (see real_update.cpp) that works alike on one
// element and on a 16-byte vector of elements. Because a vector lane rounds exactly as the scalar
// operation does, the result of an element never depends on the path that computed it: the paths
// below (alignment peel, aligned blocks, a ladder of smaller blocks, shifted loads of x, strided
// gathers) only decide how fast the work goes.
//
// scal is the same update with x and y the same vector and an operation that does not read y.
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::real_update {

// ---- the shape of a kernel's paths ----

// Block sizes and path choices of one kernel. Sizes count elements; every block and rung is a
// multiple of the vector width, and in the shifted case a multiple of the group.
struct plan {
  i64 block;           // main loop of the aligned case: whole blocks of this many elements
  i64 ladder;          // smallest rung of the halving ladder tried once each after the main loop
                       // (equal to block: no ladder); then single vectors while they fit
  i64 shifted_block;   // main loop of the shifted case (x and y differ in their 16-byte offset)
  i64 shifted_ladder;  // smallest rung of its ladder
  i64 group;           // step of the shifted case after its blocks
  bool reversed_unit;  // increments (-1, -1) pair the same elements as (1, 1): run contiguously
  bool paired_strided; // the strided path gathers whole vectors, unless the output has increment 0
};

// ---- sources of x vectors for the contiguous loops ----

// x shares y's offset within 16 bytes: plain aligned loads.
template <class T> struct aligned_source {
  const T* x;
  sse::reg<T> next() {
    const sse::reg<T> v = sse::load(x);
    x += sse::lanes<T>;
    return v;
  }
};

// x lies Skip elements past a 16-byte boundary while y is aligned. Every vector of x is the upper
// lanes of one aligned load followed by the lower lanes of the next; the second load is carried
// into the next vector, so each aligned chunk of x is loaded once. The first chunk would start
// before x, so it is assembled from an unaligned load of x's first vector instead. The last load
// reaches lanes - Skip elements past the last element used, which the callers' margin of one
// vector keeps inside x.
template <class T, int Skip> struct shifted_source {
  static constexpr int shift = Skip * int(sizeof(T));  // bytes
  const T* next_chunk;                                  // aligned
  sse::reg<T> carry;                                    // its upper lanes hold the next elements
  explicit shifted_source(const T* x)
      : next_chunk(x + (sse::lanes<T> - Skip)), carry(sse::shift_up_bytes<shift>(sse::loadu(x))) {}
  sse::reg<T> next() {
    const sse::reg<T> chunk = sse::load(next_chunk);
    next_chunk += sse::lanes<T>;
    const sse::reg<T> v = sse::align_bytes<shift>(chunk, carry);
    carry = chunk;
    return v;
  }
};

// ---- contiguous loops ----

// N elements of y (aligned) updated from the next N elements of the source, a vector at a time.
template <class T, i64 N, class Src, class Op>
VEK_INLINE void block(Src& src, T* y, const Op& op) {
#pragma GCC unroll 32
  for (i64 k = 0; k < N; k += sse::lanes<T>) {
    const sse::reg<T> xv = src.next();
    const sse::reg<T> yv = Op::reads_y ? sse::load(y + k) : sse::reg<T>{};
    sse::store(y + k, op(xv, yv));
  }
}

// Rungs Size, Size/2, ... down to Floor (and at least one vector), each taken once when it still
// fits within c.
template <class T, i64 Size, i64 Floor, class Src, class Op>
VEK_INLINE void ladder(i64 c, i64& i, Src& src, T* y, const Op& op) {
  constexpr int rungs = [] {
    int r = 0;
    for (i64 rung = Size; rung >= Floor && rung >= sse::lanes<T>; rung /= 2) ++r;
    return r;
  }();
  static_for<rungs>([&](auto r) VEK_INLINE_LAMBDA {
    constexpr i64 rung = Size >> decltype(r)::value;
    if (c - i >= rung) {
      block<T, rung>(src, y + i, op);
      i += rung;
    }
  });
}

// Updates the first c elements of y (c a multiple of Step) from the source: whole blocks, the
// ladder below the block, then steps. Returns the count done, which is c.
template <class T, i64 Block, i64 Floor, i64 Step, class Src, class Op>
inline i64 run(i64 c, Src& src, T* y, const Op& op) {
  i64 i = 0;
  for (; c - i >= Block; i += Block) block<T, Block>(src, y + i, op);
  ladder<T, Block / 2, Floor>(c, i, src, y, op);
  for (; c - i >= Step; i += Step) block<T, Step>(src, y + i, op);
  return i;
}

template <class T, class Op>
inline void one_by_one(i64 from, i64 to, const T* x, T* y, const Op& op) {
  for (i64 i = from; i < to; ++i) y[i] = op(x[i], Op::reads_y ? y[i] : T{});
}

// The shifted case: y aligned, x Skip elements past a boundary. The vector loops cover
// c = max(0, trunc((r - m) / g) * g) elements with a margin m of one vector, so the carried
// aligned loads never reach past x's last element; the rest goes one element at a time.
template <class T, plan P, int Skip, class Op>
void shifted(i64 r, const T* x, T* y, const Op& op) {
  constexpr i64 margin = sse::lanes<T>;
  const i64 c = r - margin >= P.group ? (r - margin) / P.group * P.group : 0;
  i64 i = 0;
  if (c > 0) {
    shifted_source<T, Skip> src(x);
    i = run<T, P.shifted_block, P.shifted_ladder, P.group>(c, src, y, op);
  }
  one_by_one(i, r, x, y, op);
}

// Picks the shifted loop whose shift is skip elements (1 to lanes-1), each a compile-time shift.
// A recursion that returns at the match: a static_for would test every shift, and the compiler
// then lays the dispatch out anew, with extra code in the single-precision kernels.
template <class T, plan P, class Op, int Skip = 1>
void shifted_by(int skip, i64 r, const T* x, T* y, const Op& op) {
  if constexpr (Skip < sse::lanes<T>) {
    if (skip == Skip) return shifted<T, P, Skip>(r, x, y, op);
    shifted_by<T, P, Op, Skip + 1>(skip, r, x, y, op);
  }
}

// Unit-stride update of n elements; x and y hold whole elements at element-aligned addresses.
template <class T, plan P, class Op>
void contiguous(i64 n, const T* x, T* y, const Op& op) {
  // Peel: the elements that bring y to a 16-byte boundary, so that every vector store is aligned.
  i64 p = i64((16 - (reinterpret_cast<std::uintptr_t>(y) & 15)) & 15) / i64(sizeof(T));
  if (p > n) p = n;
  one_by_one(0, p, x, y, op);
  const i64 r = n - p;
  if (r == 0) return;
  x += p;
  y += p;
  const int skew = int(reinterpret_cast<std::uintptr_t>(x) & 15) / int(sizeof(T));
  if (skew == 0) {
    aligned_source<T> src{x};
    const i64 done = run<T, P.block, P.ladder, sse::lanes<T>>(r, src, y, op);
    one_by_one(done, r, x, y, op);
  } else {
    shifted_by<T, P>(skew, r, x, y, op);
  }
}

// ---- strided path ----

// A vector of the elements p, p + inc, ... and its inverse; the addresses may be misaligned for T.
template <class T> inline sse::reg<T> gather(const T* p, i64 inc) {
  alignas(16) T lane[sse::lanes<T>];
  for (i64 k = 0; k < sse::lanes<T>; ++k) lane[k] = load(p + k * inc);
  return sse::load(lane);
}
template <class T> inline void scatter(T* p, i64 inc, sse::reg<T> v) {
  alignas(16) T lane[sse::lanes<T>];
  sse::store(lane, v);
  for (i64 k = 0; k < sse::lanes<T>; ++k) store(p + k * inc, lane[k]);
}

// Elements in increasing i, x[i] at x + i*incx from the start offset (the highest address for a
// negative increment), y likewise. With incy = 0 every update reads the previous one's result, so
// that case always goes one element at a time.
template <class T, plan P, class Op>
void strided(i64 n, const T* x, i64 incx, T* y, i64 incy, const Op& op) {
  i64 ix = start_offset(n, incx), iy = start_offset(n, incy), i = 0;
  if constexpr (P.paired_strided) {
    if (incy != 0) {
      constexpr i64 L = sse::lanes<T>;
      const auto one = [&] {
        const sse::reg<T> xv = gather(x + ix, incx);
        const sse::reg<T> yv = Op::reads_y ? gather<T>(y + iy, incy) : sse::reg<T>{};
        scatter(y + iy, incy, op(xv, yv));
        ix += L * incx;
        iy += L * incy;
      };
      for (; n - i >= 2 * L; i += 2 * L) {
        one();
        one();
      }
      if (n - i >= L) {
        one();
        i += L;
      }
    }
  }
  for (; i < n; ++i, ix += incx, iy += incy) store(y + iy, op(load(x + ix), Op::reads_y ? load<T>(y + iy) : T{}));
}

// ---- entry ----

// Runs op over the n element pairs of (x, incx) and (y, incy), n > 0, choosing the contiguous
// path for unit strides (and for (-1, -1) where the plan allows, which pairs the same elements)
// when both vectors hold element-aligned addresses, and the strided path otherwise.
template <class T, plan P, class Op>
void update(i64 n, const T* x, i64 incx, T* y, i64 incy, const Op& op) {
  const bool unit = (incx == 1 && incy == 1) || (P.reversed_unit && incx == -1 && incy == -1);
  const bool whole = (reinterpret_cast<std::uintptr_t>(x) | reinterpret_cast<std::uintptr_t>(y)) % sizeof(T) == 0;
  if (unit && whole)
    contiguous<T, P>(n, x, y, op);
  else
    strided<T, P>(n, x, incx, y, incy, op);
}

}  // namespace vek::real_update
