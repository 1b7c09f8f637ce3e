// The right-side complex triangular multiply B := alpha*B*op(A): the small-n kernels of the six
// members (A lower or upper; op(A) = A, A^T, A^H), for any complex type. The blocked piece and
// walk are those of the real types (tri_right_multiply.hpp, right_multiply_walk).
//
// Write c(k, j) for op(A)(k, j), the multiplier of column k in new column j (A(k, j), A(j, k) or
// conj(A(j, k))): op(A) lower (rln, rut, ruc) sums k >= j, op(A) upper (run, rlt, rlc) k <= j.
// Products are vek::mul with the coefficient (or alpha) as the left factor; nothing is tested for
// zero. The diagonal is unit for 'U' or 'u', else read. n <= 0 or m <= 0 returns before anything
// of A or B is read.
//
// n = 1: the scaling route (cscal by alpha*op(A(0,0)), op(A(0,0)), or alpha; nothing for a unit
// diagonal with alpha one). Unit diagonal, n = 2, alpha one: the core's axpy adds c(1,0)*column 1
// into column 0 (op(A) lower) or c(0,1)*column 0 into column 1.
//
// n = 2 .. 8 (straight line): coefficients t = c, or alpha*c when alpha is not one, formed once;
// the own term of column j is t(j,j)*b_j (non-unit), alpha*b_j (unit), or b_j itself (unit,
// alpha one; a column holding only that is not written). Every row loads all old values before
// it stores; each new value is one running sum:
//   op(A) lower: the own term first, then k = j+1, ..., n-1;
//   op(A) upper: k = 0, ..., j-1, then the own term last.
//
// n > 8 (general loop): the coefficients u = alpha*c always formed as products (also for alpha
// one); the own term first, then the other terms, in ascending k, except for rlt and rlc, which
// add them in descending k. The own term of a non-unit diagonal is d*b_j with d = alpha*op(A(j,j));
// the transposed members (rlt, rlc, rut, ruc) leave the column as it is when d is exactly one.
// For a unit diagonal it is alpha*b_j, or b_j itself for alpha one. Columns are finished in an
// order that reads every source column before it changes.
#pragma once

#include "blas/kernel/qj/level3/r9d/complex_tri_lanes.hpp"
#include "blas/kernel/qj/level3/r9d/tri_right_multiply.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"

namespace vek::ctri {

// A member of the complex right-side families: the triangle of A as stored and op(A).
template <bool Upper, bool Transposed, bool Conjugated>
struct member {
  static constexpr bool upper = Upper, transposed = Transposed, conjugated = Conjugated;
  static constexpr bool forward = Upper != Transposed;  // op(A) upper: solved from column 0
};

template <class Engine, class Member>
struct right_multiply_kernels {
  using C = typename Engine::value;
  static constexpr bool lower = Member::upper == Member::transposed;  // op(A) lower
  static constexpr bool transposed = Member::transposed, conj = Member::conjugated;
  // rlt and rlc add the general loop's terms in descending k, and the transposed members skip a
  // diagonal factor that is exactly one.
  static constexpr bool descending = !lower && transposed;
  static constexpr bool skip_one_diagonal = transposed;

  static VEK_INLINE C c_of(const C* a, i64 lda, i64 k, i64 j) {
    return transposed ? conj_if<conj>(a[j + k * lda]) : a[k + j * lda];
  }

  // ---- straight-line cases, n = 2 .. 8 ----
  // One row (P = one) or the rows of one register (P = lanes): all old values loaded first.
  template <int N, class P>
  static VEK_INLINE void rows(C* b, i64 ldb, const typename P::coef (&t)[N][N], typename P::coef alpha, bool unit,
                              bool alpha_one) {
    typename P::V x[N];
    for (int j = 0; j < N; ++j) x[j] = P::load(b + j * ldb);
    const bool bare = unit && alpha_one;  // the own term is b_j itself
    auto own = [&](int j) VEK_INLINE_LAMBDA {
      return unit ? (alpha_one ? x[j] : P::mul(alpha, x[j])) : P::mul(t[j][j], x[j]);
    };
    for (int j = 0; j < N; ++j) {
      typename P::V s;
      if constexpr (lower) {
        if (bare && j == N - 1) continue;
        s = own(j);
        for (int k = j + 1; k < N; ++k) s = P::add(s, P::mul(t[k][j], x[k]));
      } else {
        if (bare && j == 0) continue;
        if (j == 0) {
          s = own(0);
        } else {
          s = P::mul(t[0][j], x[0]);
          for (int k = 1; k < j; ++k) s = P::add(s, P::mul(t[k][j], x[k]));
          s = P::add(s, own(j));
        }
      }
      P::store(b + j * ldb, s);
    }
  }

  template <int N, class P>
  static void broadcast_all(typename P::coef (&out)[N][N], const C (&t)[N][N]) {
    for (int j = 0; j < N; ++j)
      for (int k = 0; k < N; ++k) out[k][j] = P::broadcast(t[k][j]);
  }

  template <int N>
  static void fixed(bool unit, bool alpha_one, i64 m, C alpha, const C* a, i64 lda, C* b, i64 ldb) {
    C t[N][N] = {};  // t[k][j], the multiplier of column k in column j
    for (int j = 0; j < N; ++j)
      for (int k = 0; k < N; ++k) {
        if (lower ? k < j : k > j) continue;
        if (k == j && unit) continue;
        const C c = c_of(a, lda, k, j);
        t[k][j] = alpha_one ? c : mul(alpha, c);
      }
    if (m <= 0) return;
    using L = lanes<C>;
    typename L::coef tv[N][N];
    broadcast_all<N, L>(tv, t);
    const typename L::coef av = L::broadcast(alpha);
    i64 i = 0;
    for (; i + L::count <= m; i += L::count) rows<N, L>(b + i, ldb, tv, av, unit, alpha_one);
    for (; i < m; ++i) rows<N, one<C>>(b + i, ldb, t, alpha, unit, alpha_one);
  }

  // ---- the general loop, n > 8 ----
  static void scale(C* col, i64 m, C f) { scale_column(col, m, f); }
  static void add_scaled(C* col, const C* x, i64 m, C u) { update_column<sum_op::add>(col, x, m, u); }

  static void general(bool unit, bool alpha_one, i64 m, i64 n, C alpha, const C* a, i64 lda, C* b, i64 ldb) {
    auto col = [&](i64 j) { return b + j * ldb; };
    auto own = [&](i64 j) {
      if (unit) {
        if (!alpha_one && m > 0) scale(col(j), m, alpha);
      } else {
        const C d = mul(alpha, conj_if<conj>(a[j + j * lda]));
        if (skip_one_diagonal && is_one(d)) return;
        if (m > 0) scale(col(j), m, d);
      }
    };
    auto term = [&](i64 j, i64 k) {
      const C u = mul(alpha, c_of(a, lda, k, j));
      if (m > 0) add_scaled(col(j), col(k), m, u);
    };
    if constexpr (lower) {
      // Column j needs the old columns j..n-1: finish columns 0, 1, ... in turn.
      for (i64 j = 0; j < n; ++j) {
        own(j);
        for (i64 k = j + 1; k < n; ++k) term(j, k);
      }
    } else {
      // Column j needs the old columns 0..j: finish columns n-1, n-2, ... in turn.
      for (i64 j = n - 1; j >= 0; --j) {
        own(j);
        if constexpr (descending)
          for (i64 k = j - 1; k >= 0; --k) term(j, k);
        else
          for (i64 k = 0; k < j; ++k) term(j, k);
      }
    }
  }

  // The small-n kernel, any n.
  static void kernel(const char* diag, i64 m, i64 n, const C* alpha_p, const C* a, i64 lda, C* b, i64 ldb) {
    if (n <= 0 || m <= 0) return;  // an empty B: nothing of A or B is read
    const bool unit = opt::decode_diag(*diag) == opt::diag::unit;
    const C alpha = *alpha_p;
    const bool alpha_one = is_one(alpha);
    if (n > 8) {
      general(unit, alpha_one, m, n, alpha, a, lda, b, ldb);
      return;
    }
    if (n == 1) {
      if (unit) {
        if (!alpha_one) Engine::scal(m, alpha, b);
      } else {
        const C d = conj_if<conj>(a[0]);
        Engine::scal(m, alpha_one ? d : mul(alpha, d), b);
      }
      return;
    }
    if (n == 2 && unit && alpha_one) {
      if (lower)
        Engine::axpy(m, c_of(a, lda, 1, 0), b + ldb, b);  // column 0 += c(1,0)*column 1
      else
        Engine::axpy(m, c_of(a, lda, 0, 1), b, b + ldb);  // column 1 += c(0,1)*column 0
      return;
    }
    switch (n) {
      case 2: fixed<2>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
      case 3: fixed<3>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
      case 4: fixed<4>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
      case 5: fixed<5>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
      case 6: fixed<6>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
      case 7: fixed<7>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
      case 8: fixed<8>(unit, alpha_one, m, alpha, a, lda, b, ldb); break;
      default: break;
    }
  }
};

// The kernels, the blocked piece of one diagonal block and the right side of the entry.
template <class Engine, class Member>
struct right_multiply : right_multiply_kernels<Engine, Member>,
                        tri::right_multiply_walk<Engine, Member, right_multiply_kernels<Engine, Member>> {
  using kernels = right_multiply_kernels<Engine, Member>;
  using walk = tri::right_multiply_walk<Engine, Member, kernels>;
  using kernels::kernel;
  using walk::blocked;
  using walk::piece;
  using walk::right_side;
};

}  // namespace vek::ctri
