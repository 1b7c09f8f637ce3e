// The column-oriented loops that the plain unblocked triangular solves of both precisions share:
// the left side with op(A) = A and both right-side cases, in the loop orders of the reference
// TRSM, every update carried out (none skipped for a zero), the diagonal applied by division.
//
// The two precisions form their products with the operands in different orders, which decides
// the NaN payload that survives; the order is the parameter `product_order`:
//   factor_first:  scaling alpha*c, update c - t*x   (the double solve)
//   element_first: scaling c*alpha, update c - x*t   (the single solve)
// The left-side update is b(i) - x*a(i) in both. Elements move through vek::load/vek::store, so
// B may lie off its element grid. The transposed left side, whose sums the precisions order
// differently, stays with each precision.
//
// The complex types take the same loops: products vek::mul, divisions the widened quotient
// (trsv_quotient.hpp), and `Conj` conjugates A in the transposed right side (op(A) = A^H, the
// diagonal divisor included).
#pragma once

#include "blas/kernel/qj/level2/trsv_quotient.hpp"
#include "common/scalar.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::tri {

enum class product_order { factor_first, element_first };

template <class T>
struct plain_args {
  i64 m, n, lda, ldb;
  T alpha;
  const T* a;
  T* b;
  bool nonunit;
  T A(i64 i, i64 j) const { return a[i + j * lda]; }
  T* col(i64 j) const { return b + j * ldb; }
};

// v / d: the division of the real types, the widened quotient of the complex ones.
template <class T>
VEK_INLINE T plain_divide(T v, T d) {
  if constexpr (is_complex_v<T>)
    return quotient(v, d);
  else
    return v / d;
}

template <class T, product_order P, bool Conj = false>
struct plain_solve {
  static void scale_column(T* c, i64 m, T alpha) {
    for (i64 i = 0; i < m; ++i)
      store(c + i, P == product_order::factor_first ? mul(alpha, load(c, i)) : mul(load(c, i), alpha));
  }
  static void divide_column(T* c, i64 m, T d) {
    for (i64 i = 0; i < m; ++i) store(c + i, plain_divide(load(c, i), d));
  }
  // c := c - t*x (factor first) or c - x*t (element first).
  static void subtract_multiple(T* c, const T* x, i64 m, T t) {
    for (i64 i = 0; i < m; ++i)
      store(c + i, P == product_order::factor_first ? sub(load(c, i), mul(t, load(x, i)))
                                                    : sub(load(c, i), mul(load(x, i), t)));
  }

  // Left side, op(A) = A: alpha first (left out when it is 1), then each column solved from the
  // bottom (upper) or the top (lower).
  static void left_notrans(const plain_args<T>& s, bool upper) {
    if (!is_one(s.alpha))
      for (i64 j = 0; j < s.n; ++j) scale_column(s.col(j), s.m, s.alpha);
    for (i64 j = 0; j < s.n; ++j) {
      T* const bj = s.col(j);
      for (i64 step = 0; step < s.m; ++step) {
        const i64 k = upper ? s.m - 1 - step : step;
        if (s.nonunit) store(bj + k, plain_divide(load(bj, k), s.A(k, k)));
        const T x = load(bj, k);
        const T* const ak = s.a + k * s.lda;
        const i64 i0 = upper ? 0 : k + 1, i1 = upper ? k : s.m;
        for (i64 i = i0; i < i1; ++i) store(bj + i, sub(load(bj, i), mul(x, ak[i])));
      }
    }
  }

  // Right side, op(A) = A: column j is scaled, takes the solved columns on its near side, and is
  // divided by its diagonal entry.
  static void right_notrans(const plain_args<T>& s, bool upper) {
    for (i64 step = 0; step < s.n; ++step) {
      const i64 j = upper ? step : s.n - 1 - step;
      T* const bj = s.col(j);
      if (!is_one(s.alpha)) scale_column(bj, s.m, s.alpha);
      const i64 k0 = upper ? 0 : j + 1, k1 = upper ? j : s.n;
      for (i64 k = k0; k < k1; ++k) subtract_multiple(bj, s.col(k), s.m, s.A(k, j));
      if (s.nonunit) divide_column(bj, s.m, s.A(j, j));
    }
  }

  // Right side, op(A) = transpose (or, with Conj, conjugate transpose) of A: column k, once divided, updates the columns on its far
  // side, and its own scaling comes last.
  static void right_trans(const plain_args<T>& s, bool upper) {
    for (i64 step = 0; step < s.n; ++step) {
      const i64 k = upper ? s.n - 1 - step : step;
      T* const bk = s.col(k);
      if (s.nonunit) divide_column(bk, s.m, conj_if<Conj>(s.A(k, k)));
      const i64 j0 = upper ? 0 : k + 1, j1 = upper ? k : s.n;
      for (i64 j = j0; j < j1; ++j) subtract_multiple(s.col(j), bk, s.m, conj_if<Conj>(s.A(j, k)));
      if (!is_one(s.alpha)) scale_column(bk, s.m, s.alpha);
    }
  }
};

}  // namespace vek::tri
