// The left-side complex triangular column kernels in plain scalar code, one complex value at a
// time: the model the register kernels of the library are compared with bit for bit. Each sum,
// product and quotient is written in its order (the kernels' own header comment describes it):
// pairs of rows, groups of four columns deciding some sums by the address of their fourth column,
// the two-lane and four-partial sums of complex_tri_sum.hpp. Multiply and solve, both triangles,
// update and inner-product forms, A or its conjugate; any m and n.
#pragma once

#include <cstdint>

#include "blas/kernel/qj/level2/trsv_quotient.hpp"
#include "blas/kernel/qj/level3/r9d/complex_tri_sum.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"

namespace vek::ctri::model {

enum class loop_form { update, inner };
// The summation rule of the kernels (see the header comment).
enum class left_sums { two_lane, in_order };

inline bool unit_of(const char* diag) { return opt::decode_diag(*diag) == opt::diag::unit; }

// One left kernel: Upper (of A as stored), Conj (op conjugates; only with the inner form).
template <class C, bool Upper, bool Conj, left_sums Sums = left_sums::two_lane>
struct left_kernels {
  static constexpr bool in_order = Sums == left_sums::in_order;
  const C* a;
  i64 lda, ldb, m;
  bool unit;

  VEK_INLINE C A(i64 i, i64 k) const { return conj_if<Conj>(a[i + k * lda]); }

  // ---- multiply, update form ----
  void multiply_update_single(C* b) const {
    if constexpr (!Upper) {
      for (i64 k = m - 1; k >= 0; --k) {
        const C x = b[k];
        for (i64 i = k + 1; i < m; ++i) b[i] = add(b[i], mul(A(i, k), x));
        if (!unit) b[k] = mul(A(k, k), x);
      }
    } else {
      for (i64 k = 0; k < m; ++k) {
        const C x = b[k];
        for (i64 i = 0; i < k; ++i) b[i] = add(b[i], mul(A(i, k), x));
        if (!unit) b[k] = mul(A(k, k), x);
      }
    }
  }

  // Upper group row path of row i above a pair with r rows above it: true for the two-row path.
  static bool two_row(std::uintptr_t x, i64 i, i64 r) {
    if (x % 8 != 0) return false;
    if (x % 16 == 0) return true;
    return i != 0 && i != r - 1;
  }

  void multiply_update_group(C* b, std::uintptr_t x_dec) const {
    if constexpr (!Upper) {
      for (i64 r = m - 2; r >= (m & 1); r -= 2) {
        const C x0 = b[r], x1 = b[r + 1];
        for (i64 i = r + 2; i < m; ++i) {
          const C p0 = mul(A(i, r), x0), p1 = mul(A(i, r + 1), x1);
          if constexpr (in_order)
            b[i] = add(b[i], add(p0, p1));
          else
            b[i] = unit ? add(add(b[i], p1), p0) : add(add(b[i], p0), p1);
        }
        if (unit) {
          b[r + 1] = add(x1, mul(A(r + 1, r), x0));
        } else {
          b[r + 1] = add(mul(A(r + 1, r), x0), mul(A(r + 1, r + 1), x1));
          b[r] = mul(A(r, r), x0);
        }
      }
      if (m & 1) {
        const C x = b[0];
        for (i64 i = 1; i < m; ++i) b[i] = add(b[i], mul(A(i, 0), x));
        if (!unit) b[0] = mul(A(0, 0), x);
      }
    } else {
      for (i64 r = 0; r + 1 < m; r += 2) {
        const C x0 = b[r], x1 = b[r + 1];
        for (i64 i = 0; i < r; ++i) {
          const C p0 = mul(A(i, r), x0), p1 = mul(A(i, r + 1), x1);
          if (in_order)
            b[i] = add(b[i], add(p0, p1));
          else if (!two_row(x_dec, i, r))
            b[i] = add(add(p0, p1), b[i]);
          else
            b[i] = unit ? add(add(b[i], p1), p0) : add(add(b[i], p0), p1);
        }
        if (unit) {
          b[r] = add(x0, mul(A(r, r + 1), x1));
        } else {
          b[r] = add(mul(A(r, r), x0), mul(A(r, r + 1), x1));
          b[r + 1] = mul(A(r + 1, r + 1), x1);
        }
      }
      if (m & 1) {
        const C x = b[m - 1];
        for (i64 i = 0; i < m - 1; ++i) b[i] = add(b[i], mul(A(i, m - 1), x));
        if (!unit) b[m - 1] = mul(A(m - 1, m - 1), x);
      }
    }
  }

  // An inner product of the multiply: the two-lane sum, or every term in turn.
  template <class Term>
  static VEK_INLINE C add_terms(C s, Term term, i64 terms, std::uintptr_t x, i64 minimum) {
    if constexpr (in_order) {
      for (i64 j = 0; j < terms; ++j) s = add(s, term(j));
      return s;
    } else {
      return two_lane_sum<sum_op::add>(s, term, terms, x, minimum);
    }
  }

  // ---- multiply, inner-product form ----
  void multiply_inner(C* b, bool group) const {
    if constexpr (!Upper) {
      // Pairs from the top over the rows below them.
      for (i64 i = 0; i + 1 < m; i += 2) {
        const C bi = b[i], bi1 = b[i + 1];
        C s0 = unit ? add(bi, mul(A(i + 1, i), bi1)) : add(mul(A(i, i), bi), mul(A(i + 1, i), bi1));
        C s1 = unit ? bi1 : mul(A(i + 1, i + 1), bi1);
        const i64 terms = m - i - 2;
        const std::uintptr_t x = group ? address_of(a + (i + 2) + (i + 1) * lda) : address_of(b + i + 2);
        const i64 minimum = group ? 2 : 4;
        s0 = add_terms(
            s0, [&](i64 t) VEK_INLINE_LAMBDA { return mul(A(i + 2 + t, i), b[i + 2 + t]); }, terms, x, minimum);
        s1 = add_terms(
            s1, [&](i64 t) VEK_INLINE_LAMBDA { return mul(A(i + 2 + t, i + 1), b[i + 2 + t]); }, terms, x, minimum);
        b[i] = s0;
        b[i + 1] = s1;
      }
      if ((m & 1) && !unit) b[m - 1] = mul(A(m - 1, m - 1), b[m - 1]);
    } else {
      // Pairs from the bottom over the rows above them.
      for (i64 r = m - 2; r >= (m & 1); r -= 2) {
        C s0 = unit ? b[r] : zero_of<C>();
        C s1 = unit ? b[r + 1] : zero_of<C>();
        const std::uintptr_t x = group ? address_of(a + (r + 1) * lda) : address_of(b);
        const i64 minimum = group ? 2 : 4;
        s0 = add_terms(
            s0, [&](i64 k) VEK_INLINE_LAMBDA { return mul(A(k, r), b[k]); }, r, x, minimum);
        s1 = add_terms(
            s1, [&](i64 k) VEK_INLINE_LAMBDA { return mul(A(k, r + 1), b[k]); }, r, x, minimum);
        s1 = add(s1, mul(A(r, r + 1), b[r]));
        if (unit) {
          b[r] = s0;
          b[r + 1] = s1;
        } else {
          const C n0 = add(mul(A(r, r), b[r]), s0), n1 = add(mul(A(r + 1, r + 1), b[r + 1]), s1);
          b[r] = n0;
          b[r + 1] = n1;
        }
      }
      if ((m & 1) && !unit) {
        const C p = mul(A(0, 0), b[0]);
        b[0] = group ? add(p, zero_of<C>()) : p;
      }
    }
  }

  // ---- solve, update form ----
  VEK_INLINE C divide(C v, i64 i) const { return unit ? v : quotient(v, A(i, i)); }

  void solve_update_single(C* b) const {
    if constexpr (!Upper) {
      for (i64 i = 0; i < m; ++i) {
        const C x = b[i] = divide(b[i], i);
        for (i64 k = i + 1; k < m; ++k) b[k] = sub(b[k], mul(A(k, i), x));
      }
    } else {
      for (i64 i = m - 1; i >= 0; --i) {
        const C x = b[i] = divide(b[i], i);
        for (i64 k = 0; k < i; ++k) b[k] = sub(b[k], mul(A(k, i), x));
      }
    }
  }

  // The plain substitution of `single` on K columns side by side (column c at b + c*ldb): the
  // same operations per column, K independent chains of quotients.
  template <int K>
  void solve_update_columns(C* b) const {
    auto step = [&](i64 i, i64 k0, i64 k1) VEK_INLINE_LAMBDA {
      C x[K];
      for (int c = 0; c < K; ++c) x[c] = b[i + c * ldb] = divide(b[i + c * ldb], i);
      for (i64 k = k0; k < k1; ++k) {
        const C aki = A(k, i);
        for (int c = 0; c < K; ++c) b[k + c * ldb] = sub(b[k + c * ldb], mul(aki, x[c]));
      }
    };
    if constexpr (!Upper)
      for (i64 i = 0; i < m; ++i) step(i, i + 1, m);
    else
      for (i64 i = m - 1; i >= 0; --i) step(i, 0, i);
  }

  void solve_update_group(C* b, std::uintptr_t x_dec) const {
    if constexpr (!Upper) {
      solve_update_single(b);  // every path of the lower form subtracts in increasing k
    } else {
      const i64 h = x_dec % 16 == 8 ? 1 : 0;
      for (i64 p = m - 1; p >= 1; p -= 2) {
        const C xp = b[p] = divide(b[p], p);
        const C xq = b[p - 1] = divide(sub(b[p - 1], mul(A(p - 1, p), xp)), p - 1);
        const i64 rows = p - 1;
        const bool paired = !in_order && x_dec % 8 == 0 && rows >= 2 + h;
        const i64 two_end = h + (rows - h) / 2 * 2;
        for (i64 k = 0; k < rows; ++k) {
          const bool two = paired && k >= h && k < two_end;
          if (two && unit)
            b[k] = sub(sub(b[k], mul(A(k, p - 1), xq)), mul(A(k, p), xp));
          else
            b[k] = sub(sub(b[k], mul(A(k, p), xp)), mul(A(k, p - 1), xq));
        }
      }
      if (m & 1) b[0] = divide(b[0], 0);
    }
  }

  // ---- solve, inner-product form ----
  // The terms of a straight-line single column past its second pair: two partial sums from +0,
  // then the right-hand side added last.
  template <class Term>
  static VEK_INLINE C split_sum(C rhs, Term term, i64 terms) {
    C u0 = zero_of<C>(), u1 = zero_of<C>();
    for (i64 j = 0; j + 1 < terms; j += 2) {
      u0 = sub(u0, term(j));
      u1 = sub(u1, term(j + 1));
    }
    return add(add(u0, u1), rhs);
  }

  // K columns side by side (column c at b + c*ldb), each with the same operations as alone; the
  // decision address b_dec is that of the group's fourth column (or of the single column).
  template <int K>
  void solve_inner(C* b, bool group, const C* b_dec) const {
    const bool straight = !in_order && !group && (m / 2 >= 3 && m / 2 <= 5);
    auto sum = [&](C s, auto term, i64 terms, std::uintptr_t x, i64 minimum, i64 pair) VEK_INLINE_LAMBDA {
      if (in_order) {
        for (i64 j = 0; j < terms; ++j) s = sub(s, term(j));
        return s;
      }
      if (straight && pair >= 0) {
        if (pair < 2) {
          for (i64 j = 0; j < terms; ++j) s = sub(s, term(j));
          return s;
        }
        return split_sum(s, term, terms);
      }
      return two_lane_sum<sum_op::subtract>(s, term, terms, x, minimum);
    };
    // The single row of an odd m: the transposed single column of the in-order rule takes four
    // partial sums, the others the sum of their pairs.
    auto last_row = [&](C s, auto term, i64 terms, std::uintptr_t x) VEK_INLINE_LAMBDA {
      if (in_order) {
        if (!group && !Conj) return four_partial_sum<sum_op::subtract>(s, term, terms);
        return sum(s, term, terms, x, 2, -1);
      }
      return two_lane_sum<sum_op::subtract>(s, term, terms, x, group ? 2 : 8);
    };
    C s0[K], s1[K];
    if constexpr (!Upper) {
      // Pairs (i-1, i) from the bottom over the solved rows below them.
      i64 pair = 0;
      for (i64 i = m - 1; i - 1 >= (m & 1); i -= 2) {
        const i64 terms = m - 1 - i;
        const std::uintptr_t x = address_of(b_dec + i + 1);
        for (int c = 0; c < K; ++c) {
          const C* const bc = b + c * ldb;
          auto t1 = [&](i64 t) VEK_INLINE_LAMBDA { return mul(A(i + 1 + t, i), bc[i + 1 + t]); };
          auto t0 = [&](i64 t) VEK_INLINE_LAMBDA { return mul(A(i + 1 + t, i - 1), bc[i + 1 + t]); };
          s1[c] = sum(bc[i], t1, terms, x, 2, pair);
          s0[c] = sum(bc[i - 1], t0, terms, x, 2, pair);
        }
        for (int c = 0; c < K; ++c) {
          s1[c] = divide(s1[c], i);
          s0[c] = sub(s0[c], mul(A(i, i - 1), s1[c]));
        }
        for (int c = 0; c < K; ++c) {
          C* const bc = b + c * ldb;
          bc[i] = s1[c];
          bc[i - 1] = divide(s0[c], i - 1);
        }
        ++pair;
      }
      if (m & 1) {
        for (int c = 0; c < K; ++c) {
          const C* const bc = b + c * ldb;
          auto t = [&](i64 j) VEK_INLINE_LAMBDA { return mul(A(1 + j, 0), bc[1 + j]); };
          s0[c] = last_row(bc[0], t, m - 1, address_of(b_dec + 1));
        }
        for (int c = 0; c < K; ++c) b[c * ldb] = divide(s0[c], 0);
      }
    } else {
      // Pairs (i, i+1) from the top over the solved rows above them.
      i64 pair = 0;
      const std::uintptr_t x = address_of(b_dec);
      for (i64 i = 0; i + 1 < m; i += 2) {
        for (int c = 0; c < K; ++c) {
          const C* const bc = b + c * ldb;
          auto t0 = [&](i64 k) VEK_INLINE_LAMBDA { return mul(A(k, i), bc[k]); };
          auto t1 = [&](i64 k) VEK_INLINE_LAMBDA { return mul(A(k, i + 1), bc[k]); };
          s0[c] = sum(bc[i], t0, i, x, 2, pair);
          s1[c] = sum(bc[i + 1], t1, i, x, 2, pair);
        }
        for (int c = 0; c < K; ++c) {
          s0[c] = divide(s0[c], i);
          s1[c] = sub(s1[c], mul(A(i, i + 1), s0[c]));
        }
        for (int c = 0; c < K; ++c) {
          C* const bc = b + c * ldb;
          bc[i] = s0[c];
          bc[i + 1] = divide(s1[c], i + 1);
        }
        ++pair;
      }
      if (m & 1) {
        for (int c = 0; c < K; ++c) {
          const C* const bc = b + c * ldb;
          auto t = [&](i64 k) VEK_INLINE_LAMBDA { return mul(A(k, m - 1), bc[k]); };
          s0[c] = last_row(bc[m - 1], t, m - 1, x);
        }
        for (int c = 0; c < K; ++c) b[m - 1 + c * ldb] = divide(s0[c], m - 1);
      }
    }
  }
};

enum class left_op { multiply, solve };

// The kernel over all columns: groups of four, then single columns.
template <class C, left_op Op, bool Upper, loop_form Form, bool Conj, left_sums Sums = left_sums::two_lane>
void left_kernel(const char* diag, i64 m, i64 n, const C* a, i64 lda, C* b, i64 ldb) {
  if (m <= 0 || n <= 0) return;
  const left_kernels<C, Upper, Conj, Sums> k{a, lda, ldb, m, unit_of(diag)};
  const i64 grouped = n / 4 * 4;
  i64 j0 = 0;
  if constexpr (Op == left_op::solve && Form == loop_form::update) {
    // Where a group sums as its single columns do (the lower form; the upper one with a read
    // diagonal), its four columns go side by side.
    if (!Upper || !k.unit || Sums == left_sums::in_order) {
      for (; j0 < grouped; j0 += 4) k.template solve_update_columns<4>(b + j0 * ldb);
    }
  }
  if constexpr (Op == left_op::solve && Form == loop_form::inner) {
    // A group's four columns share their decision address: side by side.
    for (; j0 < grouped; j0 += 4) k.template solve_inner<4>(b + j0 * ldb, true, b + (j0 + 3) * ldb);
  }
  for (i64 j = j0; j < n; ++j) {
    C* const col = b + j * ldb;
    const bool group = j < grouped;
    const C* const last = b + (j / 4 * 4 + 3) * ldb;  // column 4g+3 of the group
    if constexpr (Op == left_op::multiply) {
      if constexpr (Form == loop_form::update) {
        if (group)
          k.multiply_update_group(col, address_of(last));
        else
          k.multiply_update_single(col);
      } else {
        k.multiply_inner(col, group);
      }
    } else {
      if constexpr (Form == loop_form::update) {
        if (group)
          k.solve_update_group(col, address_of(last));
        else
          k.solve_update_single(col);
      } else {
        k.template solve_inner<1>(col, group, group ? last : col);
      }
    }
  }
}

}  // namespace vek::ctri::model
