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

// Rotation k (from 0) on the K columns starting at a.
template <pivot P, int K, class T>
VEK_INLINE void apply_rotation(T* a, i64 lda, i64 m, i64 k, real_t<T> c, real_t<T> s) {
  const i64 p = P == pivot::top ? 0 : k;
  const i64 q = P == pivot::bottom ? m - 1 : k + 1;
  for (int j = 0; j < K; ++j) rotate(a[p + j * lda], a[q + j * lda], c, s);
}

template <pivot P, direction D, int K, class T>
void rotate_columns(T* a, i64 lda, i64 m, const real_t<T>* c, const real_t<T>* s) {
  if constexpr (D == direction::forward)
    for (i64 k = 0; k < m - 1; ++k) apply_rotation<P, K>(a, lda, m, k, c[k], s[k]);
  else
    for (i64 k = m - 2; k >= 0; --k) apply_rotation<P, K>(a, lda, m, k, c[k], s[k]);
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
