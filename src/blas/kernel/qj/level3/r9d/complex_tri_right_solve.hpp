// The right-side complex triangular solve X*op(A) = alpha*B: the small-n kernels of the six
// members, for any complex type. The blocked piece and walk are those of the real types
// (tri_right_solve.hpp).
//
// Write c(k, j) for op(A)(k, j), the multiplier of x_k in column j: b_j = sum over k of
// x_k*c(k, j). op(A) upper (run, rlt, rlc) is solved from column 0 ("forward"), op(A) lower
// (rln, rut, ruc) from column n-1. The diagonal is unit for 'U' or 'u', else its divisor is
// op(A(j, j)) (conjugated for rlc and ruc). Products are vek::mul with the coefficient as the
// left factor; quotients the widened vek::quotient; nothing is tested for zero; alpha is never
// multiplied when it is exactly one. n <= 0 or m <= 0 returns before anything of A or B is read.
//
// Straight-line cases (n = 1 .. 8; rlc and ruc 1 .. 4), every row on its own, columns in solve
// order: t = alpha*b_j (b_j for alpha one); t -= c(k, j)*x_k for the solved columns k in the order
// they were solved (farthest first); x_j = t, or t / divisor, one quotient per element.
// One exception, in the forward members (run, rlt, rlc) with a unit diagonal, alpha one and n of
// 4 or more: the last column subtracts the term of column n-2 first, then those of columns 0 to
// n-3. It holds on the rows that the vector form solves one at a time (Engine::
// exception_every_row false: the peeled row and the rows after the last pair, by the address of
// the top of column n-1, or every row when that address is not a multiple of 8 or m is below
// the peel plus 2), or on every row (Engine::exception_every_row true).
//
// General loops (wider n):
//   rln, run (left-looking, column j in solve order): b_j *= alpha; b_j -= c(k, j)*x_k for the
//     solved k, nearest first for rln (k = j+1, ..., n-1), farthest first for run (k = 0, ...,
//     j-1); then b_j *= r_j with r_j = 1 / divisor rounded once.
//   rlt, rlc, rut, ruc (right-looking, column k in solve order): b_k *= r_k; b_j -= c(k, j)*b_k for
//     every later column j; then b_k *= alpha. So every element receives its terms farthest
//     first, the reciprocal, and alpha last.
#pragma once

#include "blas/kernel/qj/level2/trsv_quotient.hpp"
#include "blas/kernel/qj/level3/r9d/complex_tri_right_multiply.hpp"
#include "blas/kernel/qj/level3/r9d/complex_tri_sum.hpp"
#include "blas/kernel/qj/level3/r9d/tri_right_solve.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"

namespace vek::ctri {

template <class Engine, class Member>
struct right_solve_kernels {
  using C = typename Engine::value;
  static constexpr bool forward = Member::forward;
  static constexpr bool transposed = Member::transposed, conj = Member::conjugated;
  static constexpr int straight_max = conj ? 4 : 8;

  static VEK_INLINE C c_of(const C* a, i64 lda, i64 k, i64 j) {
    return transposed ? conj_if<conj>(a[j + k * lda]) : a[k + j * lda];
  }
  static VEK_INLINE C divisor(const C* a, i64 lda, i64 j) { return conj_if<conj>(a[j + j * lda]); }

  // Column q of the solve order.
  static VEK_INLINE i64 order(i64 q, i64 n) { return forward ? q : n - 1 - q; }

  // One row (P = one) or the rows of one register (P = lanes), columns in solve order.
  template <int N, class P>
  static VEK_INLINE void rows(C* b, i64 ldb, const typename P::coef (&t)[N][N], const divisor_of<C>* d,
                              typename P::coef alpha, bool unit, bool alpha_one, bool exception) {
    typename P::V x[N];
    for (int q = 0; q < N; ++q) {
      const i64 j = order(q, N);
      typename P::V s = P::load(b + j * ldb);
      if (!alpha_one) s = P::mul(alpha, s);
      if (exception && q == N - 1) {
        s = P::sub(s, P::mul(t[N - 2][j], x[N - 2]));
        for (int k = 0; k < N - 2; ++k) s = P::sub(s, P::mul(t[k][j], x[k]));
      } else {
        for (int p = 0; p < q; ++p) {
          const i64 k = order(p, N);
          s = P::sub(s, P::mul(t[k][j], x[k]));
        }
      }
      x[j] = unit ? s : P::quotient(s, d[j]);
    }
    const i64 first = order(0, N);
    for (int j = 0; j < N; ++j)
      if (!(unit && alpha_one && j == first)) P::store(b + j * ldb, x[j]);
  }

  template <int N>
  static void fixed(bool unit, bool alpha_one, i64 m, C alpha, const C* a, i64 lda, C* b, i64 ldb) {
    using L = lanes<C>;
    C t[N][N] = {};
    typename L::coef tv[N][N];
    divisor_of<C> d[N];
    for (int j = 0; j < N; ++j) {
      for (int k = 0; k < N; ++k) {
        if (forward ? k < j : k > j) t[k][j] = c_of(a, lda, k, j);
        tv[k][j] = L::broadcast(t[k][j]);
      }
      if (!unit) d[j] = divisor_of<C>(divisor(a, lda, j));
    }
    if (m <= 0) return;
    const typename L::coef av = L::broadcast(alpha);
    // The rows of the order exception (see the header comment).
    const bool exception = forward && N >= 4 && unit && alpha_one;
    const std::uintptr_t top = address_of(b + (N - 1) * ldb);
    const i64 peel = top % 16 == 8 ? 1 : 0;
    const bool pairs = !Engine::exception_every_row && top % 8 == 0 && m >= peel + 2;
    const i64 pairs_end = pairs ? m - (m - peel) % 2 : 0;
    using G = lanes_group<C, 4>;  // four independent registers of rows
    i64 i = 0;
    if (!exception) {  // every row the same sum: registers of rows at a time
      for (; i + G::count <= m; i += G::count) rows<N, G>(b + i, ldb, tv, d, av, unit, alpha_one, false);
      for (; i + L::count <= m; i += L::count) rows<N, L>(b + i, ldb, tv, d, av, unit, alpha_one, false);
      for (; i < m; ++i) rows<N, one<C>>(b + i, ldb, t, d, alpha, unit, alpha_one, false);
      return;
    }
    auto alone = [&](i64 r) { rows<N, one<C>>(b + r, ldb, t, d, alpha, unit, alpha_one, true); };
    if (pairs) {
      for (; i < peel; ++i) alone(i);
      for (; i + G::count <= pairs_end; i += G::count) rows<N, G>(b + i, ldb, tv, d, av, unit, alpha_one, false);
      for (; i + L::count <= pairs_end; i += L::count) rows<N, L>(b + i, ldb, tv, d, av, unit, alpha_one, false);
      for (; i < pairs_end; ++i) rows<N, one<C>>(b + i, ldb, t, d, alpha, unit, alpha_one, false);
    }
    for (; i < m; ++i) alone(i);
  }

  static void scale(C* col, i64 m, C f) { scale_column(col, m, f); }
  static void sub_scaled(C* col, const C* x, i64 m, C u) { update_column<sum_op::subtract>(col, x, m, u); }

  static void general(bool unit, bool alpha_one, i64 m, i64 n, C alpha, const C* a, i64 lda, C* b, i64 ldb) {
    if (m <= 0) return;
    auto col = [&](i64 j) { return b + j * ldb; };
    auto reciprocal = [&](i64 j) { return quotient(one_of<C>(), divisor(a, lda, j)); };
    if constexpr (!transposed) {
      for (i64 q = 0; q < n; ++q) {
        const i64 j = order(q, n);
        if (!alpha_one) scale(col(j), m, alpha);
        if constexpr (forward) {
          for (i64 k = 0; k < j; ++k) sub_scaled(col(j), col(k), m, c_of(a, lda, k, j));
        } else {
          for (i64 k = j + 1; k < n; ++k) sub_scaled(col(j), col(k), m, c_of(a, lda, k, j));
        }
        if (!unit) scale(col(j), m, reciprocal(j));
      }
    } else {
      for (i64 p = 0; p < n; ++p) {
        const i64 k = order(p, n);
        if (!unit) scale(col(k), m, reciprocal(k));
        for (i64 q = p + 1; q < n; ++q) {
          const i64 j = order(q, n);
          sub_scaled(col(j), col(k), m, c_of(a, lda, k, j));
        }
        if (!alpha_one) scale(col(k), m, alpha);
      }
    }
  }

  static void kernel(const char* diag, i64 m, i64 n, const C* alpha_p, const C* a, i64 lda, C* b, i64 ldb) {
    if (n <= 0 || m <= 0) return;  // an empty B: nothing of A or B is read
    const bool unit = opt::decode_diag(*diag) == opt::diag::unit;
    const C alpha = *alpha_p;
    const bool alpha_one = is_one(alpha);
    if (n > straight_max) {
      general(unit, alpha_one, m, n, alpha, a, lda, b, ldb);
      return;
    }
    if (n == 1 && unit && alpha_one) return;
    switch (n) {
      case 1: fixed<1>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
      case 2: fixed<2>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
      case 3: fixed<3>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
      case 4: fixed<4>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
      default:
        if constexpr (straight_max > 4) {
          switch (n) {
            case 5: fixed<5>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
            case 6: fixed<6>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
            case 7: fixed<7>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
            case 8: fixed<8>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
            default: break;
          }
        }
        break;
    }
  }
};

// The member as the blocked solve takes it: forward, transposed, conjugated and the kernel.
template <class Engine, class Member>
struct solve_member : Member {
  static void kernel(const char* diag, i64 m, i64 n, const typename Engine::value* alpha,
                     const typename Engine::value* a, i64 lda, typename Engine::value* b, i64 ldb) {
    right_solve_kernels<Engine, Member>::kernel(diag, m, n, alpha, a, lda, b, ldb);
  }
};

template <class Engine, class Member>
using right_solve = tri::right_solve<Engine, solve_member<Engine, Member>>;

}  // namespace vek::ctri
