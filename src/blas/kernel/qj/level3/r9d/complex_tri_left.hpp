// The column kernels of the left-side complex triangular multiply and solve (the leaves of the
// left recursion, alpha already in B), for any m and n: B := op(A)*B and B := inv(op(A))*B.
//
// Products are vek::mul (four rounded products, a difference and a sum), conjugation flips the
// sign of the imaginary part, quotients are the widened vek::quotient; nothing is tested for zero.
// op(x) is x, or conj(x) for the conjugate-transposed kernels (the diagonal divisor included).
// The columns of B go in groups of four (columns 4g .. 4g+3) and then one at a time; a group and
// a single column can sum in different orders, and where a two-lane sum (complex_tri_sum.hpp)
// decides by an address, the address named below decides for every column of a group:
//
// Multiply, update form (A as stored):
//   lower: single column, k from the bottom: b(i) += a(i,k)*x for i > k, then b(k) = d(k)*x.
//          group: row pairs (r, r+1) from the bottom (row 0 alone at the end for odd m); rows
//          below get (b + a(i,r)*x_r) + a(i,r+1)*x_{r+1} (non-unit) or (b + a(i,r+1)*x_{r+1}) +
//          a(i,r)*x_r (unit); b(r+1) = a(r+1,r)*x_r + d*x_{r+1}; b(r) = d*x_r.
//   upper: single column, k from the top: b(i) += a(i,k)*x for i < k, then b(k) = d(k)*x.
//          group: row pairs from the top (row m-1 alone at the end); the rows above a pair take
//          the one-row path (p0 + p1) + b or the two-row path (b + p1) + p0 (unit) / (b + p0) +
//          p1 (non-unit), by the address of b(0, 4g+3): a multiple of 16 all two-row; 8 past
//          one rows 0 and r-1 one-row, the others two-row; not a multiple of 8 all one-row.
// Multiply, inner-product form (op(A) = A^T or A^H), row pairs taken away from the rows they
//   read: lower from the top, upper from the bottom; the terms beyond the pair by the two-lane
//   sum (lower: group X = &a(i+2, i+1), single X = &b(i+2, j), M 2 / 4; upper: group X =
//   &a(0, r+1), single X = &b(0, j), M 2 / 4).
// Solve, update form: lower forward substitution (every path subtracts in increasing k, so one
//   column loop serves); upper backward substitution, whose unit-diagonal groups take the
//   two-row path (b - a(k,p-1)*x_{p-1}) - a(k,p)*x_p on the rows the address of b(0, 4g+3)
//   selects.
// Solve, inner-product form: row pairs taken towards the unsolved rows (lower from the bottom,
//   upper from the top), the solved rows subtracted by the two-lane sum; single columns with
//   m / 2 in {3, 4, 5} take the straight-line form (pairs past the second: two partial sums from
//   +0, the right-hand side added last).
//
// The sums above are those of left_sums::two_lane. With left_sums::in_order the group and the
// single column follow one order, with no address decision:
//   multiply, update form: the rows beyond a pair take b + (p0 + p1), the two products of the
//     pair added first (the group path; the single column as above);
//   multiply, inner-product form: the own term (or b(i)), then every term one at a time in
//     increasing k; non-unit transposed upper: +0 plus the terms, the diagonal product added last;
//   solve, update form: every path subtracts one term at a time, the nearest solved row first in
//     the upper form ((b - a(k,p)*x_p) - a(k,p-1)*x_{p-1});
//   solve, inner-product form: every sum one term at a time in increasing k, save the single row
//     of an odd m (lower: row 0; upper: row m-1) of a single column of the transposed kernel,
//     which takes its terms through the four partial sums of complex_tri_sum.hpp.
//
// Every product and sum runs in 16-byte registers (common/complex_reg.hpp): the row loops of the
// update forms take two single-complex rows (one double-complex row) per register and then one
// row; the inner products take their terms from the columns of A and B, the two partial values of
// a two-lane sum being the two complex pairs of one register in single complex. A lane carries its
// element's operations in the order above, so the register width never changes a result. Loads
// and stores touch only the elements named: rows 0 .. m-1 of the columns of B and the read
// triangle of A. The quotients of the solves are those of trsv_quotient.hpp, one value at a time.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas/kernel/qj/level2/trsv_quotient.hpp"
#include "blas/kernel/qj/level3/r9d/complex_tri_sum.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/complex_reg.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace vek::ctri {

enum class loop_form { update, inner };
// The summation rule of the kernels (see the header comment).
enum class left_sums { two_lane, in_order };

inline bool unit_of(const char* diag) { return opt::decode_diag(*diag) == opt::diag::unit; }

// ---- the registers of the kernels ----
//
// Every sum of the header comment runs in 16-byte registers: a single-complex value in the low
// eight bytes of a register (the upper eight zero), or two single-complex values of neighbouring
// rows side by side; a double-complex value in a whole register. Each lane takes the operations of
// its element in the order above, so a row gives the same bits in a register of two and alone;
// the products are creg::mul with the element of A as the left factor.
namespace left_regs {

using creg::load;
using creg::load_op;
using creg::store;
using creg::V;
using creg::value;

template <sum_op Op, class Vr>
VEK_INLINE Vr apply(Vr s, Vr t) {
  if constexpr (Op == sum_op::add)
    return sse::add(s, t);
  else
    return sse::sub(s, t);
}

// The terms op(a[j])*b[j], j in [from, to), applied to s one at a time.
template <sum_op Op, bool Conj, class C>
VEK_INLINE V<C> run(V<C> s, const C* a, const C* b, i64 from, i64 to) {
  for (i64 j = from; j < to; ++j) s = apply<Op>(s, creg::mul(load_op<1, Conj>(a + j), load<1>(b + j)));
  return s;
}

// The two-lane sum of complex_tri_sum.hpp over the terms op(a[j])*b[j]: the partial values u0
// and u1 are the two complex pairs of one register (single complex) or two registers (double).
template <sum_op Op, bool Conj, class C>
VEK_INLINE C two_lane(C s0, const C* a, const C* b, i64 terms, std::uintptr_t x, i64 minimum) {
  V<C> s = load<1>(&s0);
  bool plain = terms < minimum || x % 8 != 0;
  const i64 h = x % 16 == 8 ? 1 : 0;
  if (!plain) plain = terms < minimum + h;
  if (plain) return value<C>(run<Op, Conj>(s, a, b, 0, terms));
  i64 j = 0;
  if (h == 1) s = run<Op, Conj>(s, a, b, 0, 1), j = 1;
  const i64 e = j + (terms - h) - (terms - h) % minimum;
  if constexpr (sizeof(C) == 8) {
    V<C> u = s;  // (u0, u1) with u1 = +0
    for (; j < e; j += 2) u = apply<Op>(u, creg::mul(load_op<2, Conj>(a + j), load<2>(b + j)));
    s = sse::low_pair(sse::add(u, sse::movehl(u, u)));
  } else {
    V<C> u0 = s, u1 = sse::zero<real_t<C>>();
    for (; j < e; j += 2) {
      u0 = apply<Op>(u0, creg::mul(load_op<1, Conj>(a + j), load<1>(b + j)));
      u1 = apply<Op>(u1, creg::mul(load_op<1, Conj>(a + j + 1), load<1>(b + j + 1)));
    }
    s = sse::add(u0, u1);
  }
  return value<C>(run<Op, Conj>(s, a, b, j, terms));
}

// The four partial sums of complex_tri_sum.hpp over the terms op(a[j])*b[j].
template <sum_op Op, bool Conj, class C>
VEK_INLINE C four_partial(C s0, const C* a, const C* b, i64 terms) {
  V<C> s = load<1>(&s0);
  if (terms < 4) return value<C>(run<Op, Conj>(s, a, b, 0, terms));
  const i64 e = terms - terms % 4;
  i64 j = 0;
  if constexpr (sizeof(C) == 8) {
    V<C> p01 = s, p23 = sse::zero<float>();  // (p0, p1), (p2, p3)
    for (; j < e; j += 4) {
      p01 = apply<Op>(p01, creg::mul(load_op<2, Conj>(a + j), load<2>(b + j)));
      p23 = apply<Op>(p23, creg::mul(load_op<2, Conj>(a + j + 2), load<2>(b + j + 2)));
    }
    s = sse::add(sse::add(sse::add(p01, sse::movehl(p01, p01)), p23), sse::movehl(p23, p23));
    s = sse::low_pair(s);
  } else {
    V<C> p[4] = {s, sse::zero<double>(), sse::zero<double>(), sse::zero<double>()};
    for (; j < e; j += 4)
      for (int r = 0; r < 4; ++r) p[r] = apply<Op>(p[r], creg::mul(load_op<1, Conj>(a + j + r), load<1>(b + j + r)));
    s = sse::add(sse::add(sse::add(p[0], p[1]), p[2]), p[3]);
  }
  return value<C>(run<Op, Conj>(s, a, b, j, terms));
}

// The straight-line single column's sum past its second pair: two partial values from +0 take
// the terms (an even number) alternately, their sum then plus the right-hand side.
template <bool Conj, class C>
VEK_INLINE C split(C rhs, const C* a, const C* b, i64 terms) {
  if constexpr (sizeof(C) == 8) {
    V<C> u = sse::zero<float>();
    for (i64 j = 0; j + 1 < terms; j += 2) u = sse::sub(u, creg::mul(load_op<2, Conj>(a + j), load<2>(b + j)));
    return value<C>(sse::add(sse::add(u, sse::movehl(u, u)), load<1>(&rhs)));
  } else {
    V<C> u0 = sse::zero<double>(), u1 = u0;
    for (i64 j = 0; j + 1 < terms; j += 2) {
      u0 = sse::sub(u0, creg::mul(load_op<1, Conj>(a + j), load<1>(b + j)));
      u1 = sse::sub(u1, creg::mul(load_op<1, Conj>(a + j + 1), load<1>(b + j + 1)));
    }
    return value<C>(sse::add(sse::add(u0, u1), load<1>(&rhs)));
  }
}

}  // namespace left_regs

// One left kernel: Upper (of A as stored), Conj (op conjugates; only with the inner form).
template <class C, bool Upper, bool Conj, left_sums Sums = left_sums::two_lane>
struct left_kernels {
  static constexpr bool in_order = Sums == left_sums::in_order;
  using V = left_regs::V<C>;
  const C* a;
  i64 lda, ldb, m;
  bool unit;

  VEK_INLINE C A(i64 i, i64 k) const { return conj_if<Conj>(a[i + k * lda]); }
  VEK_INLINE const C* col(i64 k) const { return a + k * lda; }

  // b(i) := b(i) + A(i,k)*x (Op add) or b(i) - A(i,k)*x, rows [lo, hi).
  template <sum_op Op>
  VEK_INLINE void update_rows(C* b, i64 k, i64 lo, i64 hi, C x) const {
    const V xv = creg::splat(x);
    const C* const ak = col(k);
    creg::over_rows<C>(lo, hi, [&](auto w, i64 i) VEK_INLINE_LAMBDA {
      constexpr int W = decltype(w)::value;
      const V p = creg::mul(left_regs::load_op<W, Conj>(ak + i), xv);
      left_regs::store<W>(b + i, left_regs::apply<Op>(left_regs::load<W>(b + i), p));
    });
  }
  // b(i) := f(b(i), A(i,k0)*x0, A(i,k1)*x1), rows [lo, hi).
  template <class F>
  VEK_INLINE void update_rows2(C* b, i64 k0, i64 k1, i64 lo, i64 hi, C x0, C x1, F f) const {
    const V x0v = creg::splat(x0), x1v = creg::splat(x1);
    const C* const a0 = col(k0);
    const C* const a1 = col(k1);
    creg::over_rows<C>(lo, hi, [&](auto w, i64 i) VEK_INLINE_LAMBDA {
      constexpr int W = decltype(w)::value;
      const V p0 = creg::mul(left_regs::load_op<W, Conj>(a0 + i), x0v);
      const V p1 = creg::mul(left_regs::load_op<W, Conj>(a1 + i), x1v);
      left_regs::store<W>(b + i, f(left_regs::load<W>(b + i), p0, p1));
    });
  }
  static VEK_INLINE V plus_first(V bv, V p0, V p1) { return sse::add(sse::add(bv, p0), p1); }   // (b + p0) + p1
  static VEK_INLINE V plus_second(V bv, V p0, V p1) { return sse::add(sse::add(bv, p1), p0); }  // (b + p1) + p0
  static VEK_INLINE V plus_pair(V bv, V p0, V p1) { return sse::add(bv, sse::add(p0, p1)); }    // b + (p0 + p1)
  static VEK_INLINE V pair_plus(V bv, V p0, V p1) { return sse::add(sse::add(p0, p1), bv); }    // (p0 + p1) + b
  static VEK_INLINE V minus_first(V bv, V p0, V p1) { return sse::sub(sse::sub(bv, p0), p1); }  // (b - p0) - p1

  // ---- multiply, update form ----
  void multiply_update_single(C* b) const {
    if constexpr (!Upper) {
      for (i64 k = m - 1; k >= 0; --k) {
        const C x = b[k];
        update_rows<sum_op::add>(b, k, k + 1, m, x);
        if (!unit) b[k] = mul(A(k, k), x);
      }
    } else {
      for (i64 k = 0; k < m; ++k) {
        const C x = b[k];
        update_rows<sum_op::add>(b, k, 0, k, x);
        if (!unit) b[k] = mul(A(k, k), x);
      }
    }
  }

  void multiply_update_group(C* b, std::uintptr_t x_dec) const {
    if constexpr (!Upper) {
      for (i64 r = m - 2; r >= (m & 1); r -= 2) {
        const C x0 = b[r], x1 = b[r + 1];
        if constexpr (in_order)
          update_rows2(b, r, r + 1, r + 2, m, x0, x1, plus_pair);
        else if (unit)
          update_rows2(b, r, r + 1, r + 2, m, x0, x1, plus_second);
        else
          update_rows2(b, r, r + 1, r + 2, m, x0, x1, plus_first);
        if (unit) {
          b[r + 1] = add(x1, mul(A(r + 1, r), x0));
        } else {
          b[r + 1] = add(mul(A(r + 1, r), x0), mul(A(r + 1, r + 1), x1));
          b[r] = mul(A(r, r), x0);
        }
      }
      if (m & 1) {
        const C x = b[0];
        update_rows<sum_op::add>(b, 0, 1, m, x);
        if (!unit) b[0] = mul(A(0, 0), x);
      }
    } else {
      for (i64 r = 0; r + 1 < m; r += 2) {
        const C x0 = b[r], x1 = b[r + 1];
        // Rows [0, r): the one-row path (p0 + p1) + b, or the two-row path; x_dec decides: a
        // multiple of 16 all two-row; 8 past one rows 0 and r-1 one-row; else all one-row.
        auto two_rows = [&](i64 lo, i64 hi) VEK_INLINE_LAMBDA {
          if (unit)
            update_rows2(b, r, r + 1, lo, hi, x0, x1, plus_second);
          else
            update_rows2(b, r, r + 1, lo, hi, x0, x1, plus_first);
        };
        if constexpr (in_order) {
          update_rows2(b, r, r + 1, 0, r, x0, x1, plus_pair);
        } else if (x_dec % 8 != 0) {
          update_rows2(b, r, r + 1, 0, r, x0, x1, pair_plus);
        } else if (x_dec % 16 == 0) {
          two_rows(0, r);
        } else if (r > 0) {
          update_rows2(b, r, r + 1, 0, 1, x0, x1, pair_plus);
          if (r > 1) {
            two_rows(1, r - 1);
            update_rows2(b, r, r + 1, r - 1, r, x0, x1, pair_plus);
          }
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
        update_rows<sum_op::add>(b, m - 1, 0, m - 1, x);
        if (!unit) b[m - 1] = mul(A(m - 1, m - 1), x);
      }
    }
  }

  // An inner product of the multiply over the terms op(a[t])*b[t]: the two-lane sum, or every term
  // in turn.
  static VEK_INLINE C add_terms(C s, const C* at, const C* bt, i64 terms, std::uintptr_t x, i64 minimum) {
    if constexpr (in_order)
      return left_regs::value<C>(left_regs::run<sum_op::add, Conj>(left_regs::load<1>(&s), at, bt, 0, terms));
    else
      return left_regs::two_lane<sum_op::add, Conj>(s, at, bt, terms, x, minimum);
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
        s0 = add_terms(s0, col(i) + i + 2, b + i + 2, terms, x, minimum);
        s1 = add_terms(s1, col(i + 1) + i + 2, b + i + 2, terms, x, minimum);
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
        s0 = add_terms(s0, col(r), b, r, x, minimum);
        s1 = add_terms(s1, col(r + 1), b, r, x, minimum);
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
        update_rows<sum_op::subtract>(b, i, i + 1, m, x);
      }
    } else {
      for (i64 i = m - 1; i >= 0; --i) {
        const C x = b[i] = divide(b[i], i);
        update_rows<sum_op::subtract>(b, i, 0, i, x);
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
      for (int c = 0; c < K; ++c) update_rows<sum_op::subtract>(b + c * ldb, i, k0, k1, x[c]);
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
        const bool paired = !in_order && unit && x_dec % 8 == 0 && rows >= 2 + h;
        // Rows [h, two_end) of a paired unit group: (b - a(k,p-1)*xq) - a(k,p)*xp; the others
        // (b - a(k,p)*xp) - a(k,p-1)*xq.
        if (paired) {
          const i64 two_end = h + (rows - h) / 2 * 2;
          update_rows2(b, p, p - 1, 0, h, xp, xq, minus_first);
          update_rows2(b, p - 1, p, h, two_end, xq, xp, minus_first);
          update_rows2(b, p, p - 1, two_end, rows, xp, xq, minus_first);
        } else {
          update_rows2(b, p, p - 1, 0, rows, xp, xq, minus_first);
        }
      }
      if (m & 1) b[0] = divide(b[0], 0);
    }
  }

  // ---- solve, inner-product form ----
  // K columns side by side (column c at b + c*ldb), each with the same operations as alone; the
  // decision address b_dec is that of the group's fourth column (or of the single column).
  template <int K>
  void solve_inner(C* b, bool group, const C* b_dec) const {
    const bool straight = !in_order && !group && (m / 2 >= 3 && m / 2 <= 5);
    auto in_turn = [&](C s, const C* at, const C* bt, i64 terms) VEK_INLINE_LAMBDA {
      return left_regs::value<C>(left_regs::run<sum_op::subtract, Conj>(left_regs::load<1>(&s), at, bt, 0, terms));
    };
    // The terms op(at[t])*bt[t] subtracted from s; pair counts the pairs solved before (-1 for
    // the single row).
    auto sum = [&](C s, const C* at, const C* bt, i64 terms, std::uintptr_t x, i64 minimum, i64 pair)
                   VEK_INLINE_LAMBDA {
                     if (in_order) return in_turn(s, at, bt, terms);
                     if (straight && pair >= 0) {
                       if (pair < 2) return in_turn(s, at, bt, terms);
                       return left_regs::split<Conj>(s, at, bt, terms);
                     }
                     return left_regs::two_lane<sum_op::subtract, Conj>(s, at, bt, terms, x, minimum);
                   };
    // The single row of an odd m: the transposed single column of the in-order rule takes four
    // partial sums, the others the sum of their pairs.
    auto last_row = [&](C s, const C* at, const C* bt, i64 terms, std::uintptr_t x) VEK_INLINE_LAMBDA {
      if (in_order) {
        if (!group && !Conj) return left_regs::four_partial<sum_op::subtract, Conj>(s, at, bt, terms);
        return sum(s, at, bt, terms, x, 2, -1);
      }
      return left_regs::two_lane<sum_op::subtract, Conj>(s, at, bt, terms, x, group ? 2 : 8);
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
          s1[c] = sum(bc[i], col(i) + i + 1, bc + i + 1, terms, x, 2, pair);
          s0[c] = sum(bc[i - 1], col(i - 1) + i + 1, bc + i + 1, terms, x, 2, pair);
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
          s0[c] = last_row(bc[0], col(0) + 1, bc + 1, m - 1, address_of(b_dec + 1));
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
          s0[c] = sum(bc[i], col(i), bc, i, x, 2, pair);
          s1[c] = sum(bc[i + 1], col(i + 1), bc, i, x, 2, pair);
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
          s0[c] = last_row(bc[m - 1], col(m - 1), bc, m - 1, x);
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

}  // namespace vek::ctri

// The exported left members of one value type: routine letter p (c, z), type T, summation rule
// sums; operation o (trmm multiply, trsm solve), member, stored triangle upper, loop form, op(A).
// The leaf is vek_blas_qj_<p><o>_<name>, its recursion the same name with _r.
#define VEK_CTRI_LEFT(p, T, sums, o, op_kind, name, upper, form, op)                                                  \
  VEK_API void vek_blas_qj_##p##o##_##name(VEK_CTRI_LEFT_ARGS(T)) {                                                   \
    vek::ctri::left_kernel<T, vek::ctri::left_op::op_kind, upper, vek::ctri::loop_form::form,                         \
                           vek::ctri::left_op_a::op == vek::ctri::left_op_a::c, vek::ctri::left_sums::sums>(diag, *m, \
                                                                                                            *n, a,    \
                                                                                                            *lda, b,  \
                                                                                                            *ldb);    \
  }                                                                                                                   \
  VEK_API void vek_blas_qj_##p##o##_##name##_r(VEK_CTRI_LEFT_ARGS(T)) {                                               \
    vek::ctri::run_left<vek::ctri::left_rule<T, vek::tri::left_order::op_kind, upper, vek::ctri::left_op_a::op,       \
                                             vek_blas_qj_##p##o##_##name>>(diag, m, n, a, lda, b, ldb);               \
  }
#define VEK_CTRI_LEFT_SET(p, T, sums, o, op_kind)              \
  VEK_CTRI_LEFT(p, T, sums, o, op_kind, lln, false, update, n) \
  VEK_CTRI_LEFT(p, T, sums, o, op_kind, llt, false, inner, t)  \
  VEK_CTRI_LEFT(p, T, sums, o, op_kind, llc, false, inner, c)  \
  VEK_CTRI_LEFT(p, T, sums, o, op_kind, lun, true, update, n)  \
  VEK_CTRI_LEFT(p, T, sums, o, op_kind, lut, true, inner, t)   \
  VEK_CTRI_LEFT(p, T, sums, o, op_kind, luc, true, inner, c)
