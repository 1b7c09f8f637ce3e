// The compiled single-precision remainder kernel: the last 1 to 7 rows of a block, C := C + A*B
// (or C := A*B when beta is zero), A from the one packed 8-row panel that holds them (lane order
// of the set; the lanes of missing rows are loaded with the others but never reach C), B packed
// or in the caller's layout.
//
// Its order is that of the register kernels (sgemm_kern_register.hpp): each element's sum starts
// at +0.0 and takes the rounded products A(i, l)*B(l, j) for l = 0 .. k-1 in increasing l (k as
// given: kpad with packed B, the exact depth with the caller's B), and the old C is added once to
// the finished sum. So a row gives the same bits whichever kernel computes it, up to the sign of
// an exactly zero sum when the caller's B is summed over its exact depth here and over kpad there.
//
// The lanes of an accumulator are rows: per inner index one 16-byte load of each needed A half
// (rows 0-3, and rows 4-6 when there are more than four) times B(l, j) in all four lanes, for the
// columns in groups of four, then the last n mod 4 columns one at a time.
#pragma once

#include "blas/kernel/qj/level3/r9d/real_kern.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm_kern_register.hpp"

namespace vek::sgemm_kern {

using real_kern::as_stored;
using real_kern::decode_real_trans;
using real_kern::b_form;

// A slice of B as the remainder kernel walks it: element (l, q) at base[l*ls + q*cs].
struct b_slice {
  const float* base;
  i64 ls, cs;
  VEK_INLINE sse::f4 broadcast(i64 l, i64 q) const { return sse::splat(vek::load(base + l * ls + q * cs)); }
};

// Rows rows (1 to 7) by NC columns (4 or 1) of the slice, written to C at c.
template <class Set, int Rows, int NC>
VEK_INLINE void remainder_block(const float* a, const b_slice& b, i64 k, bool beta_zero, float* c, i64 ldc) {
  constexpr bool two_halves = Rows > 4;
  sse::f4 lo[NC], hi[NC];
  for (int q = 0; q < NC; ++q) lo[q] = hi[q] = sse::zero<float>();
  // Invariant: every lane holds the sum over the inner indices below l, in increasing order.
  for (i64 l = 0; l < k; ++l) {
    const sse::f4 a0 = sse::loadu(a + 8 * l);
    const sse::f4 a1 = two_halves ? sse::loadu(a + 8 * l + 4) : sse::zero<float>();
#pragma GCC unroll 4
    for (int q = 0; q < NC; ++q) {
      const sse::f4 bq = b.broadcast(l, q);
      lo[q] = sse::add(lo[q], sse::mul(a0, bq));
      if constexpr (two_halves) hi[q] = sse::add(hi[q], sse::mul(a1, bq));
    }
  }
  for (int q = 0; q < NC; ++q) {
    alignas(16) float lanes[8];
    sse::store(lanes, lo[q]);
    sse::store(lanes + 4, hi[q]);
    float* col = c + q * ldc;
#pragma GCC unroll 8
    for (int i = 0; i < Rows; ++i) {
      const float s = lanes[single_layout<Set>::lane(i)];
      vek::store(col + i, beta_zero ? s : s + vek::load(col + i));
    }
  }
}

template <class Set, int Rows, b_form F>
inline void remainder_rows(i64 n, i64 k, const float* a, const float* b, i64 ldb, bool beta_zero, float* c,
                           i64 ldc) {
  const i64 nq = 4 * (n / 4);
  // Groups of four columns: packed panel g at b + g*ldb (4 values per inner index), the caller's B
  // 4 columns on.
  for (i64 j = 0; j < nq; j += 4) {
    b_slice s{};
    if constexpr (F == b_form::packed) s = {b + (j / 4) * ldb, 4, 1};
    if constexpr (F == b_form::columns) s = {b + j * ldb, 1, ldb};
    if constexpr (F == b_form::transposed) s = {b + j, ldb, 1};
    remainder_block<Set, Rows, 4>(a, s, k, beta_zero, c + j * ldc, ldc);
  }
  // Single columns: the partial packed panel is Set::tail_width(n - nq) values wide.
  for (i64 j = nq; j < n; ++j) {
    b_slice s{};
    if constexpr (F == b_form::packed) s = {b + (nq / 4) * ldb + (j - nq), Set::tail_width(n - nq), 1};
    if constexpr (F == b_form::columns) s = {b + j * ldb, 1, ldb};
    if constexpr (F == b_form::transposed) s = {b + j, ldb, 1};
    remainder_block<Set, Rows, 1>(a, s, k, beta_zero, c + j * ldc, ldc);
  }
}

// The order of this precision's remainder kernels, for the shell of real_kern.hpp.
struct single_remainder {
  static constexpr int max_rows = 7;  // one 8-row panel holds at most 7 remaining rows
  template <class Set, int Rows, b_form F, class T>
  static void rows(i64 n, i64 k, const T* a, const T* b, i64 ldb, bool beta_zero, T* c, i64 ldc) {
    remainder_rows<Set, Rows, F>(n, k, a, b, ldb, beta_zero, c, ldc);
  }
};

}  // namespace vek::sgemm_kern
