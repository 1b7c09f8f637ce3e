// Helpers shared by the real gemv routines of both precisions: the quick returns and the beta step
// on y. Single elements, which may lie at any byte address, are read and written through
// common/unaligned.hpp; the option letter is decoded by the entries with vek::opt (N or n as
// stored, every other byte the transpose).
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::gemv_real {

inline std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// The real families read N as stored and every other letter as the transpose.
VEK_INLINE opt::trans decode_op(const char* trans) { return opt::decode_trans<opt::trans_rule::n_else_t>(trans); }

// Nothing to do: an empty matrix (a negative m or n too: nothing is read and y keeps its values),
// or alpha = 0 with beta = 1 (exact comparisons, so a NaN in either counts as neither value).
template <class T>
inline bool quick_return(i64 m, i64 n, T alpha, T beta) {
  return m <= 0 || n <= 0 || (is_zero(alpha) && is_one(beta));
}

// The beta step over the leny elements of y, walked from its start element ys with increment incy;
// the caller skips it for beta = 1. beta = 0 stores +0.0 without reading y (NaN and infinities in
// y are replaced); any other beta multiplies each element once. Elements may lie at any byte
// address, so the contiguous loop moves unaligned registers.
template <class T>
inline void beta_step(i64 leny, T beta, T* ys, i64 incy) {
  constexpr int L = sse::lanes<T>;
  if (incy == 1) {
    i64 k = 0;
    if (beta == T(0)) {
      const sse::reg<T> z = sse::zero<T>();
      for (; k + 4 * L <= leny; k += 4 * L) {
        sse::storeu(ys + k, z);
        sse::storeu(ys + k + L, z);
        sse::storeu(ys + k + 2 * L, z);
        sse::storeu(ys + k + 3 * L, z);
      }
      for (; k < leny; ++k) store(ys, k, T(0));
    } else {
      const sse::reg<T> b = sse::splat(beta);
      for (; k + 4 * L <= leny; k += 4 * L) {
        sse::storeu(ys + k, sse::mul(sse::loadu(ys + k), b));
        sse::storeu(ys + k + L, sse::mul(sse::loadu(ys + k + L), b));
        sse::storeu(ys + k + 2 * L, sse::mul(sse::loadu(ys + k + 2 * L), b));
        sse::storeu(ys + k + 3 * L, sse::mul(sse::loadu(ys + k + 3 * L), b));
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
