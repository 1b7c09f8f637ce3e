// Sequences of plane rotations applied from the left: A := R(M-1)...R(1)*A (forward) or
// A := R(1)...R(M-1)*A (backward), rotation k acting on rows (k, k+1) (variable pivot), (1, k+1)
// (top) or (k, M) (bottom).
//
// For each column, with x = A(p, j), y = A(q, j) before the update: A(p, j) := c*x + s*y,
// A(q, j) := c*y - s*x, each product and the sum or difference rounded in the element precision
// (complex: the real and imaginary parts each by these formulas). Every rotation is applied, the
// identity too. The columns go in groups of four (the leftover columns one at a time), each group
// through the whole sequence before the next; a column's values do not depend on its group.
#pragma once

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"

namespace vek::lapack {

enum class pivot { variable, top, bottom };
enum class direction { forward, backward };

template <class R>
VEK_INLINE void rotate(R& x, R& y, R c, R s) {
  const R p = c * x + s * y, q = c * y - s * x;
  x = p;
  y = q;
}
template <class C, std::enable_if_t<is_complex_v<C>, int> = 0>
VEK_INLINE void rotate(C& x, C& y, part_t<C> c, part_t<C> s) {
  rotate(x.re, y.re, c, s);
  rotate(x.im, y.im, c, s);
}

// The whole sequence on the K columns starting at a. Of the two rows of each rotation, the one
// that the next rotation uses again stays in a register: row k+1 (variable, forward), row k
// (variable, backward), row 1 (top) or row M (bottom); the other is loaded and stored once.
template <pivot P, direction D, int K, class T>
void rotate_columns(T* a, i64 lda, i64 m, const real_t<T>* c, const real_t<T>* s) {
  using R = real_t<T>;
  constexpr bool forward = D == direction::forward;
  // The carried row: where it starts and where it ends.
  const i64 first = P == pivot::top ? 0 : P == pivot::bottom ? m - 1 : forward ? 0 : m - 1;
  const i64 last = P == pivot::top ? 0 : P == pivot::bottom ? m - 1 : forward ? m - 1 : 0;
  T t[K];
  for (int j = 0; j < K; ++j) t[j] = a[first + j * lda];
  const auto step = [&](i64 k) VEK_INLINE_LAMBDA {
    const R ck = c[k], sk = s[k];
    for (int j = 0; j < K; ++j) {
      T* col = a + j * lda;
      if constexpr (P == pivot::top) {
        rotate(t[j], col[k + 1], ck, sk);  // (1, k+1)
      } else if constexpr (P == pivot::bottom) {
        rotate(col[k], t[j], ck, sk);  // (k, M)
      } else if constexpr (forward) {
        T y = col[k + 1];  // (k, k+1): row k is carried, row k+1 carried on
        rotate(t[j], y, ck, sk);
        col[k] = t[j];
        t[j] = y;
      } else {
        T x = col[k];  // (k, k+1): row k+1 is carried, row k carried on
        rotate(x, t[j], ck, sk);
        col[k + 1] = t[j];
        t[j] = x;
      }
    }
  };
  if constexpr (forward)
    for (i64 k = 0; k < m - 1; ++k) step(k);
  else
    for (i64 k = m - 2; k >= 0; --k) step(k);
  for (int j = 0; j < K; ++j) a[last + j * lda] = t[j];
}

template <pivot P, direction D, class T>
void lasr_left(const i64* m_, const i64* n_, const real_t<T>* c, const real_t<T>* s, T* a, const i64* lda_) {
  const i64 m = *m_, n = *n_, lda = *lda_;
  if (m <= 1 || n <= 0) return;
  const i64 full = n - n % 4;
  for (i64 j = 0; j < full; j += 4) rotate_columns<P, D, 4>(a + j * lda, lda, m, c, s);
  for (i64 j = full; j < n; ++j) rotate_columns<P, D, 1>(a + j * lda, lda, m, c, s);
}

}  // namespace vek::lapack
