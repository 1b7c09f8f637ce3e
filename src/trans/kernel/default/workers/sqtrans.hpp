// Square in-place transposition by exchanging 64-byte-wide square blocks, without scaling: the
// block exchanges themselves (shared with the per-thread square body of the in-place
// transposition) and the kernel that orders them over a whole matrix.
//
// A block is b × b elements, b = 64 / sizeof(T), so a block line is 64 bytes. Inside a block the
// elements travel through 128-bit registers in k × k squares (k = 16 / sizeof(T)), transposed
// there with shuffles only: every element moves as raw bits. The loops below have constant trip
// counts and unroll into straight-line code.
#pragma once

#include <type_traits>

#include "trans/kernel/default/trans_common.hpp"

namespace vek::trans::sq {

template <class T> inline constexpr u64 block = 64 / sizeof(T);

// Raw-bit register forms: floats in f4 (transposed by the 4 × 4 shuffle network), 8-byte
// elements in i4 halves, 16-byte elements one per register.
template <class T>
inline constexpr int raw_k = static_cast<int>(16 / sizeof(T));

template <class T>
inline auto raw_load(const T* p) {
  if constexpr (std::is_same_v<T, float>)
    return sse::loadu(p);
  else
    return sse::loadu_i4(p);
}
template <class T>
using raw_reg = decltype(raw_load(static_cast<const T*>(nullptr)));
template <class T>
inline void raw_store(T* p, raw_reg<T> v) {
  if constexpr (std::is_same_v<T, float>)
    sse::storeu(p, v);
  else
    sse::storeu_i4(p, v);
}
template <class T>
inline void raw_transpose(raw_reg<T>* r) {
  if constexpr (std::is_same_v<T, float>) {
    transpose_lanes(r);
  } else if constexpr (sizeof(T) == 8) {
    const sse::i4 lo = sse::unpacklo_64(r[0], r[1]);
    r[1] = sse::unpackhi_64(r[0], r[1]);
    r[0] = lo;
  }
  // 16-byte elements: one per register, nothing to do.
}

// The k × k square at p (lines lda apart) and the one at q trade places, each transposed.
template <class T>
inline void swap_square(T* p, T* q, u64 lda) {
  constexpr int k = raw_k<T>;
  raw_reg<T> x[k], y[k];
  for (int l = 0; l < k; ++l) x[l] = raw_load(p + l * lda);
  for (int l = 0; l < k; ++l) y[l] = raw_load(q + l * lda);
  raw_transpose<T>(x);
  raw_transpose<T>(y);
  for (int l = 0; l < k; ++l) raw_store(q + l * lda, x[l]);
  for (int l = 0; l < k; ++l) raw_store(p + l * lda, y[l]);
}

// Exchange of two blocks: element (i, j) of the block at p trades places with element (j, i) of
// the block at q, for i, j < b. The blocks must not overlap.
template <class T>
inline void exchange(T* p, T* q, u64 lda) {
  constexpr int k = raw_k<T>, s = 64 / 16;  // s × s squares per block
  for (int I = 0; I < s; ++I)
    for (int J = 0; J < s; ++J) swap_square(p + I * k * lda + J * k, q + J * k * lda + I * k, lda);
}

// In-place transposition of the block at p.
template <class T>
inline void transpose_block(T* p, u64 lda) {
  constexpr int k = raw_k<T>, s = 64 / 16;
  for (int I = 0; I < s; ++I) {
    T* d = p + I * k * lda + I * k;
    raw_reg<T> x[k];
    for (int l = 0; l < k; ++l) x[l] = raw_load(d + l * lda);
    raw_transpose<T>(x);
    for (int l = 0; l < k; ++l) raw_store(d + l * lda, x[l]);
    for (int J = I + 1; J < s; ++J) swap_square(p + I * k * lda + J * k, p + J * k * lda + I * k, lda);
  }
}

// Hints the b lines of the block at p into the cache.
template <class T>
inline void prefetch_block(const T* p, u64 lda) {
  for (u64 l = 0; l < block<T>; ++l) sse::prefetch_t0(p + l * lda);
}

template <class T>
inline void swap_elements(T* a, u64 i, u64 j, u64 lda) {
  const T x = a[i * lda + j];
  a[i * lda + j] = a[j * lda + i];
  a[j * lda + i] = x;
}

// Two exchanges in one call, the pair (p1, q1) and its mirror image (p2, q2).
template <class T>
inline void swap_2blocks(T* p1, T* q1, T* p2, T* q2, u64 lda) {
  exchange(p1, q1, lda);
  exchange(p2, q2, lda);
}

// The square kernel: 0 when the n × n matrix at a has been transposed, 6 (untouched) when
// neither lda nor n is a multiple of the block width.
template <class T>
std::int32_t sqtrans(T* a, u64 n, u64 lda) {
  constexpr u64 b = block<T>;
  if (lda % b != 0 && n % b != 0) return 6;
  const u64 nb = n / b, m = nb * b;
  const auto blk = [&](u64 r, u64 c) { return a + r * b * lda + c * b; };
  if (nb != 0) {
    for (u64 g = 0; g < nb; ++g) transpose_block(blk(g, g), lda);
    if (n * n * sizeof(T) > 262144) {
      // Large matrices: the anti-diagonal pairs, then each pair with its mirror image across the
      // anti-diagonal.
      for (u64 g = 0; g < nb / 2; ++g) exchange(blk(g, nb - 1 - g), blk(nb - 1 - g, g), lda);
      for (u64 r = 0; r < nb / 2; ++r)
        for (u64 c = r + 1; c + 1 + r < nb; ++c)
          swap_2blocks(blk(r, c), blk(c, r), blk(nb - 1 - c, nb - 1 - r), blk(nb - 1 - r, nb - 1 - c), lda);
    } else {
      for (u64 r = 0; r + 1 < nb; ++r)
        for (u64 c = r + 1; c < nb; ++c) exchange(blk(r, c), blk(c, r), lda);
    }
  }
  // The strips beyond the blocks, then the trailing corner.
  for (u64 i = 0; i < m; ++i)
    for (u64 j = m; j < n; ++j) swap_elements(a, i, j, lda);
  for (u64 r = m; r + 1 < n; ++r)
    for (u64 c = r + 1; c < n; ++c) swap_elements(a, r, c, lda);
  return 0;
}

}  // namespace vek::trans::sq
