// What the double-precision register kernels, the remainder kernels and the micro-kernel drivers
// share: the two kernel sets, the reading of the option character and of beta, element access
// that needs no alignment, and the row split of the drivers. The single-precision kernels
// (sgemm_kern_*.hpp) use the same sets, tests and row split with their own register block.
//
// Both kernel sets (plain and vyr) compute every element of C in the same order: the sum starts at
// +0.0 and takes the products in increasing inner index. They differ only in the layout of the
// last, partial panel of a packed B block (and, in single precision, in how a kernel that reads
// the caller's B lays out its copy of B in the scratch area).
#pragma once

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>
#include <cstring>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "common/gemm_common.hpp"
#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::real_kern {

using vek::as_stored;
using vek::decode_real_trans;

// The kernels test beta for zero only (vek::is_zero): +0.0 and -0.0 are zero, a NaN is not.

// C lies on 16-byte boundaries column by column: c a multiple of 16 bytes and so is the distance
// between its columns (ldc even for double, a multiple of 4 for float).
template <class T>
VEK_INLINE bool columns_aligned(const T* c, i64 ldc) {
  return reinterpret_cast<std::uintptr_t>(c) % 16 == 0 && (ldc * i64{sizeof(T)}) % 16 == 0;
}

using vek::round_up4;

// Scalar elements move through vek::load and vek::store (common/unaligned.hpp): the operands may
// lie off their element grid, and a misaligned element is never dereferenced as such.

// A hint only: the address may lie past the end of the data (nothing is read from it), so it is
// formed as an integer.
VEK_INLINE void prefetch(const void* base, i64 byte_offset) {
  sse::prefetch_t0_at(reinterpret_cast<std::uintptr_t>(base) + byte_offset);
}

// ---- the two kernel sets ----

// Plain set: the partial packed B panel of rc = n mod 4 columns is rc values wide. Its scratch
// holds 64 bytes per inner index; the double-precision kernels that read the caller's B use the
// first half of it, for a copy of each 4-column slice in the vyr layout below (a copy with
// every value stored twice was slower: twice the first-level cache for the same data).
struct plain_set {
  static constexpr i64 tail_width(i64 rc) { return rc; }
};

// vyr set: the partial panel is 2 values wide for 1 or 2 columns and 4 wide for 3, the missing
// lanes holding +0.0; a kernel that reads the caller's B copies each slice into the scratch once,
// in exactly that packed layout (the scratch holds 32 bytes per inner index).
struct vyr_set {
  static constexpr i64 tail_width(i64 rc) { return rc == 3 ? 4 : 2; }
};

// How a remainder kernel finds B: packed panels, the caller's B stored by columns or transposed.
enum class b_form { packed, columns, transposed };

// ---- the remainder kernels' shell ----

// The remainder kernel of a precision with its fourteen arguments (transa, alpha and lda are not
// read): the last 1 to Order::max_rows rows of a block, whose sums follow the precision's own
// order, Order::rows<Set, Rows, F>(n, k, a, b, ldb, beta_zero, c, ldc). A row count outside
// 1 .. max_rows or no columns writes nothing.
template <class Order, class Set, b_form F, int Rows = 1, class T>
inline void remainder_form(i64 rows, i64 n, i64 k, const T* a, const T* b, i64 ldb, bool beta_zero, T* c, i64 ldc) {
  if constexpr (Rows <= Order::max_rows) {
    if (rows == Rows) return Order::template rows<Set, Rows, F>(n, k, a, b, ldb, beta_zero, c, ldc);
    return remainder_form<Order, Set, F, Rows + 1>(rows, n, k, a, b, ldb, beta_zero, c, ldc);
  }
}

template <class Order, class Set, class T>
inline void remainder_kernel(const char* transb, const i64* m, const i64* n, const i64* k, const T* a, const T* b,
                             const i64* ldb, const T* beta, T* c, const i64* ldc, std::int32_t b_layout) {
  const i64 rows = *m, cols = *n;
  if (rows <= 0 || rows > Order::max_rows || cols <= 0) return;
  const i64 kk = *k, lb = *ldb, lc = *ldc;
  const bool beta_zero = vek::is_zero(*beta);
  if (b_layout == GEMM_B_PACKED)
    remainder_form<Order, Set, b_form::packed>(rows, cols, kk, a, b, lb, beta_zero, c, lc);
  else if (as_stored(decode_real_trans(transb)))
    remainder_form<Order, Set, b_form::columns>(rows, cols, kk, a, b, lb, beta_zero, c, lc);
  else
    remainder_form<Order, Set, b_form::transposed>(rows, cols, kk, a, b, lb, beta_zero, c, lc);
}

// ---- the row split of the micro-kernel drivers ----

// Rows 0 .. mq-1 (mq the largest multiple of Rows, the height of a register block, not above m)
// go to the register kernel, the rest to the remainder kernel with A advanced by mq/Rows panels
// and C by mq rows. The two touch disjoint rows of C.
template <i64 Rows, class T, class RegisterFn, class RemainderFn>
inline void split_rows(RegisterFn kernel, RemainderFn remainder, const char* transa, const char* transb, const i64* m,
                       const i64* n, const i64* k, const T* alpha, const T* a, const i64* lda, const T* b,
                       const i64* ldb, const T* beta, T* c, const i64* ldc, void* work, std::int32_t b_layout) {
  const i64 rows = *m;
  const i64 mq = Rows * (rows / Rows);
  const i64 rm = rows - mq;
  if (mq != 0) kernel(transa, transb, &mq, n, k, alpha, a, lda, b, ldb, beta, c, ldc, static_cast<T*>(work));
  if (rm != 0)
    remainder(transa, transb, &rm, n, k, alpha, a + (mq / Rows) * *lda, lda, b, ldb, beta, c + mq, ldc, b_layout);
}

}  // namespace vek::real_kern
