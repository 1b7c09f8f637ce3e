// What the scaling of C and the plain GEMM share: the reading of an option character, element
// access that assumes no alignment, a compile-time unroller, and the beta pass over one column of
// C (every element replaced by beta*C, or set to +0.0 without being read).
//
// The beta pass is element-wise: each element is touched once and independently, so the vector
// width, the alignment peel and the unrolling below change no bit of the result.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "common/vek_types.hpp"

namespace vek::dgemm_scale {

// Forces the small helpers inline so that the blocks of sums stay in registers.
#define DGEMM_SCALE_INLINE inline __attribute__((always_inline))

// 'N' and 'n' mean the operand as stored; every other character means it transposed (for real
// data 'C' is the transpose). Clearing bit 0x20 folds the lower case onto the upper.
DGEMM_SCALE_INLINE bool as_stored(const char* trans) { return (*trans & ~0x20) == 'N'; }

// Scalar access that assumes nothing about alignment: the operands may even lie off an 8-byte
// boundary, and a misaligned double must never be dereferenced as such.
DGEMM_SCALE_INLINE double get(const double* p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
DGEMM_SCALE_INLINE void put(double* p, double v) { std::memcpy(p, &v, sizeof v); }

// Position of an address within its 16-byte line: 0 on a boundary, 8 half-way, anything else
// when the address is not even a multiple of 8.
DGEMM_SCALE_INLINE unsigned phase16(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 15u); }

// Two-lane access; Aligned selects the 16-byte aligned instructions.
template <bool Aligned>
DGEMM_SCALE_INLINE __m128d load2(const double* p) {
  if constexpr (Aligned) return _mm_load_pd(p);
  else return _mm_loadu_pd(p);
}
template <bool Aligned>
DGEMM_SCALE_INLINE void store2(double* p, __m128d v) {
  if constexpr (Aligned) _mm_store_pd(p, v);
  else _mm_storeu_pd(p, v);
}

// Calls f(std::integral_constant<int, 0>) .. f(std::integral_constant<int, N-1>) in order: the
// index is a constant in every call, so arrays of vectors indexed by it stay in registers.
template <int N, class F>
DGEMM_SCALE_INLINE void unroll(F&& f) {
  [&]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline)) {
    (f(std::integral_constant<int, I>{}), ...);
  }(std::make_integer_sequence<int, N>{});
}

// ---- the beta pass over one column ----

// Rows [0, m) of the column at c, which lies on a 16-byte boundary when Aligned: +0.0 stored
// when Zero (nothing read), beta*C otherwise. Eight rows per iteration, then pairs, then one.
template <bool Zero, bool Aligned>
DGEMM_SCALE_INLINE void scale_rows(i64 m, double beta, double* c) {
  const __m128d bv = _mm_set1_pd(beta);
  const __m128d zero = _mm_setzero_pd();
  i64 i = 0;
  for (; i + 8 <= m; i += 8) {
    unroll<4>([&](auto r) {
      double* p = c + i + 2 * r;
      store2<Aligned>(p, Zero ? zero : _mm_mul_pd(bv, load2<Aligned>(p)));
    });
  }
  for (; i + 2 <= m; i += 2) store2<Aligned>(c + i, Zero ? zero : _mm_mul_pd(bv, load2<Aligned>(c + i)));
  if (i < m) put(c + i, Zero ? 0.0 : beta * get(c + i));
}

// One column of m >= 0 rows: a one-row peel brings the rest onto a 16-byte boundary when the
// column starts 8 bytes past one; a column off the 8-byte grid is walked with unaligned access.
template <bool Zero>
inline void scale_column(i64 m, double beta, double* c) {
  if (m <= 0) return;
  if (phase16(c) == 8) {
    put(c, Zero ? 0.0 : beta * get(c));
    ++c;
    --m;
  }
  if (phase16(c) == 0) scale_rows<Zero, true>(m, beta, c);
  else scale_rows<Zero, false>(m, beta, c);
}

// The m by n block at c: beta*C, or +0.0 without reading C when beta compares equal to zero
// (+0.0 and -0.0; a NaN is not zero and gives NaN everywhere). No shortcut for beta = 1.
inline void scale_block(i64 m, i64 n, double beta, double* c, i64 ldc) {
  if (m <= 0 || n <= 0) return;
  if (beta == 0.0) {
    for (i64 j = 0; j < n; ++j) scale_column<true>(m, beta, c + j * ldc);
  } else {
    for (i64 j = 0; j < n; ++j) scale_column<false>(m, beta, c + j * ldc);
  }
}

}  // namespace vek::dgemm_scale
