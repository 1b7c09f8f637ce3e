// The BSR general matrix-matrix kernels, one-based (column-major blocks and dense operands, block
// columns from 1) and zero-based (row-major blocks and dense operands, block columns from 0, and a
// single-column path for n = 1 that reads B and C as contiguous vectors): C += alpha*op(A)*B,
// op(A) = A when operation_flag is 1 and the plain transpose for every other value.
//
// One template; the member record names the storage, the block sizes with straight-line block
// sums, and for each path the form in which a block's terms reach an element of C. The loops read
// each block once for all dense columns; no element's order depends on that. Every element
// of C receives its blocks' contributions block row by block row, blocks in storage order; within
// a block by ascending inner index k (the block column for A*B, the block row for A^T*B).
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"
#include "spblas/kernel/default/bsr/bsr_mv.hpp"
#include "spblas/kernel/default/sparse_core.hpp"

namespace vek::sparse::bsr {

// How the lb terms a(k)*x(k) of one block reach an element y of C:
//
//   block_sum    y + alpha*(a(0)*x(0) + a(1)*x(1) + ...), one addition per block;
//   scaled_x     y + a(k)*(alpha*x(k)) for each k;
//   scaled_a     y + (alpha*a(k))*x(k) for each k;
//   alpha_pairs  y + alpha*(a(2h)*x(2h) + a(2h+1)*x(2h+1)) for each pair, then for odd lb
//                y + (alpha*a(lb-1))*x(lb-1).
enum class term_form : std::uint8_t { block_sum, scaled_x, scaled_a, alpha_pairs };

struct mm_member {
  form storage;
  // The dense operands are row-major (element (row, j) at row*ld + j), with n = 1 read as
  // contiguous vectors; else column-major (row + j*ld) for every n.
  bool dense_row_major;
  // lb = 2 and 3 take the block-sum form on both operations.
  bool sized_block_sums;
  term_form ab, atb;               // the forms of every other case
  term_form ab_single, atb_single;  // n = 1 with row-major operands
};

template <term_form F, class T, class Av, class Xv>
VEK_INLINE T add_block(T y, i64 lb, T alpha, Av&& a, Xv&& x) {
  if constexpr (F == term_form::block_sum) {
    T p = mul(a(0), x(0));
    for (i64 k = 1; k < lb; ++k) p = add(p, mul(a(k), x(k)));
    return add(y, mul(alpha, p));
  } else if constexpr (F == term_form::scaled_x) {
    for (i64 k = 0; k < lb; ++k) y = add(y, mul(a(k), mul(alpha, x(k))));
    return y;
  } else if constexpr (F == term_form::scaled_a) {
    for (i64 k = 0; k < lb; ++k) y = add(y, mul(mul(alpha, a(k)), x(k)));
    return y;
  } else {
    i64 k = 0;
    for (; k + 1 < lb; k += 2) y = add(y, mul(alpha, add(mul(a(k), x(k)), mul(a(k + 1), x(k + 1)))));
    if (k < lb) y = add(y, mul(mul(alpha, a(k)), x(k)));
    return y;
  }
}

// The walk every kernel here makes, whatever its block layout: block rows i = 0 .. m-1 ascending,
// the positions p of a row in storage order, f(i, p, J) for each block (J its zero-based block
// column, read once). The kernels differ only in the blocks they skip and what f does with a block.
template <class I, class F>
VEK_INLINE void for_each_block(i64 m, const bsr_blocks<I>& A, F&& f) {
  for (i64 i = 0; i < m; ++i) {
    const i64 p1 = A.last(i + 1);
    for (i64 p = A.first(i + 1); p < p1; ++p) f(i, p, static_cast<i64>(A.column(p)));
  }
}

// The walk of the kernels that multiply by one stored block triangle: f(i, p, J) for every block
// that takes part: those on the chosen side of the block diagonal (J < i lower, J > i upper) and
// the diagonal blocks unless they are left out; the others cost the read of their block column only.
template <class I, class F>
VEK_INLINE void for_each_triangle_block(i64 m, const bsr_blocks<I>& A, bool lower, bool diagonal_blocks, F&& f) {
  for_each_block(m, A, [&](i64 i, i64 p, i64 J) VEK_INLINE_LAMBDA {
    if (J == i ? !diagonal_blocks : (lower ? J > i : J < i)) return;
    f(i, p, J);
  });
}

// The walk of the triangular kernels: f(i, p, J, diagonal) for every block on the chosen side of
// the block diagonal, diagonal blocks included when the diagonal is stored (stored); with the unit
// diagonal no value of a diagonal block is read and unit(i) runs exactly once for every block row
// i: where its first diagonal block stands in storage order, or after its blocks when it stores
// none. Blocks on the other side cost the read of their block column only.
template <class I, class U, class F>
VEK_INLINE void for_each_triangular_block(i64 m, const bsr_blocks<I>& A, bool lower, bool stored, U&& unit, F&& f) {
  for (i64 i = 0; i < m; ++i) {
    bool unit_pending = !stored;
    const i64 p1 = A.last(i + 1);
    for (i64 p = A.first(i + 1); p < p1; ++p) {
      const i64 J = A.column(p);
      if (lower ? J > i : J < i) continue;
      const bool diagonal = J == i;
      if (diagonal && !stored) {
        if (unit_pending) unit(i), unit_pending = false;
        continue;
      }
      f(i, p, J, diagonal);
    }
    if (unit_pending) unit(i);
  }
}

// C(x, .) += s*B(y, .), or -=, over the n elements of one row of row-major operands: one rounded
// product and one rounded addition per element. The real types take whole registers of elements
// (the same operations lane by lane), the rest one element at a time.
template <bool Subtract, class T>
VEK_INLINE void add_row(T* cx, T s, const T* by, i64 n) {
  i64 j = 0;
  if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    constexpr i64 W = sse::lanes<T>;
    const sse::reg<T> sv = sse::splat(s);
    for (; j + W <= n; j += W) {
      const sse::reg<T> p = sse::mul(sv, sse::loadu(by + j)), c = sse::loadu(cx + j);
      sse::storeu(cx + j, Subtract ? sse::sub(c, p) : sse::add(c, p));
    }
  }
  for (; j < n; ++j) cx[j] = Subtract ? sub(cx[j], mul(s, by[j])) : add(cx[j], mul(s, by[j]));
}

// Every block adds its terms into the lb elements of each of the n dense columns it reaches
// (column j of an operand through bx(row, j) and cx(row, j)), blocks in storage order, so that
// each element takes its blocks in that order while a block is read once for all columns.
// Transposed: block (i, J) takes B's block row i to C's block row J with a(k, r).
template <term_form F, bool Transposed, block_layout L, class T, class I, class Bx, class Cx>
VEK_INLINE void walk(i64 m, i64 n, i64 lb, T alpha, const bsr_blocks<I>& A, const T* values, Bx&& bx, Cx&& cx) {
  const i64 bb = lb * lb;
  for_each_block(m, A, [&](i64 i, i64 p, i64 jb) VEK_INLINE_LAMBDA {
    const T* v = values + p * bb;
    const i64 src = (Transposed ? i : jb) * lb, dst = (Transposed ? jb : i) * lb;
    for (i64 j = 0; j < n; ++j)
      for (i64 r = 0; r < lb; ++r) {
        const auto a = [&](i64 k) VEK_INLINE_LAMBDA {
          return Transposed ? v[bsr_blocks<I>::template entry<L>(k, r, lb)] : v[bsr_blocks<I>::template entry<L>(r, k, lb)];
        };
        T& y = cx(dst + r, j);
        y = add_block<F>(y, lb, alpha, a, [&](i64 k) VEK_INLINE_LAMBDA { return bx(src + k, j); });
      }
  });
}

// The row-major scaled_a form over all n columns: alpha*a(r, c) once per block entry, then one
// addition per column; each element still takes its terms in ascending inner index.
template <bool Transposed, class T, class I>
VEK_INLINE void rows_scaled(i64 m, i64 n, i64 lb, T alpha, const bsr_blocks<I>& A, const T* values, const T* b,
                            i64 ldb, T* c, i64 ldc) {
  const i64 bb = lb * lb;
  for_each_block(m, A, [&](i64 i, i64 p, i64 jb) VEK_INLINE_LAMBDA {
    const T* v = values + p * bb;
    for (i64 r = 0; r < lb; ++r)
      for (i64 k = 0; k < lb; ++k) {
        const T s = mul(alpha, v[r * lb + k]);
        const T* brow = b + (Transposed ? i * lb + r : jb * lb + k) * ldb;
        T* crow = c + (Transposed ? jb * lb + k : i * lb + r) * ldc;
        add_row<false>(crow, s, brow, n);
      }
  });
}

template <class T, class B, mm_member M>
void general_mm(const typename B::index* operation_flag, const typename B::index* block_rows,
                const typename B::index* dense_columns, const typename B::index* block_size, const T* alpha,
                const T* block_values, const typename B::index* block_columns, const typename B::index* block_row_begin,
                const typename B::index* block_row_end, const T* b, const typename B::index* ldb, T* c,
                const typename B::index* ldc) {
  using I = typename B::index;
  constexpr block_layout L = M.storage.layout;
  const i64 n = load(dense_columns);
  const bool transposed = load(operation_flag) != 1;
  const i64 m = load(block_rows), lb = load(block_size);
  if (m <= 0 || n <= 0 || lb <= 0) return;
  const T a = load(alpha);
  const bsr_blocks<I> A(block_columns, block_row_begin, block_row_end, lb, M.storage.column_base);
  const auto run = [&](i64 cols, auto form_ab, auto form_atb, auto bx, auto cx) VEK_INLINE_LAMBDA {
    if (transposed) walk<decltype(form_atb)::value, true, L, T, I>(m, cols, lb, a, A, block_values, bx, cx);
    else walk<decltype(form_ab)::value, false, L, T, I>(m, cols, lb, a, A, block_values, bx, cx);
  };
  using sized = std::integral_constant<term_form, term_form::block_sum>;
  using ab_form = std::integral_constant<term_form, M.ab>;
  using atb_form = std::integral_constant<term_form, M.atb>;
  if constexpr (M.dense_row_major) {
    if (n == 1) {
      // The single-column path: B and C are contiguous vectors; ldb and ldc are not read.
      run(1, std::integral_constant<term_form, M.ab_single>{}, std::integral_constant<term_form, M.atb_single>{},
          [b](i64 row, i64) VEK_INLINE_LAMBDA { return b[row]; },
          [c](i64 row, i64) VEK_INLINE_LAMBDA -> T& { return c[row]; });
      return;
    }
    static_assert(M.ab == term_form::scaled_a && M.atb == term_form::scaled_a, "row-major operands scale the block entry");
    const i64 lb_b = load(ldb), lb_c = load(ldc);
    if (transposed) rows_scaled<true>(m, n, lb, a, A, block_values, b, lb_b, c, lb_c);
    else rows_scaled<false>(m, n, lb, a, A, block_values, b, lb_b, c, lb_c);
  } else {
    const i64 ld_b = load(ldb), ld_c = load(ldc);
    const auto bx = [b, ld_b](i64 row, i64 j) VEK_INLINE_LAMBDA { return b[row + j * ld_b]; };
    const auto cx = [c, ld_c](i64 row, i64 j) VEK_INLINE_LAMBDA -> T& { return c[row + j * ld_c]; };
    if (M.sized_block_sums && (lb == 2 || lb == 3)) run(n, sized{}, sized{}, bx, cx);
    else run(n, ab_form{}, atb_form{}, bx, cx);
  }
}

}  // namespace vek::sparse::bsr

namespace vek::sparse::bsr {

// ---------------------------------------------------------------------------------------------
// The diagonal kernels
// ---------------------------------------------------------------------------------------------
//
// C += alpha*D*B, D the unit matrix (diagonal_flag other than 1: C(x) + B(x)*alpha, no array of
// the matrix read) or the diagonal entries of the blocks on the block diagonal (flag 1: for each
// such block of a block row, in storage order, C(x) + (a(r, r)*alpha)*B(x); nothing else of a
// block is read, and a block row without a diagonal block contributes nothing). The one-based
// kernels serve one column per call (n, ldb and ldc are not read); the zero-based ones cover n
// row-major columns, n = 1 as contiguous vectors. Every size is tested before any array is read.
struct diagonal_member {
  form storage;
  bool covers_columns;
};

template <class T, class B, diagonal_member M>
void diagonal_mm(const typename B::index* diagonal_flag, const typename B::index* block_rows,
                 const typename B::index* dense_columns, const typename B::index* block_size, const T* alpha,
                 const T* block_values, const typename B::index* block_columns, const typename B::index* block_row_begin,
                 const typename B::index* block_row_end, const T* b, const typename B::index* ldb, T* c,
                 const typename B::index* ldc) {
  using I = typename B::index;
  const bool stored = load(diagonal_flag) == 1;
  const i64 m = load(block_rows), lb = load(block_size);
  const i64 n = M.covers_columns ? static_cast<i64>(load(dense_columns)) : 1;
  if (m <= 0 || lb <= 0 || n <= 0) return;
  const T a = load(alpha);
  const i64 ld_b = n == 1 ? 1 : load(ldb), ld_c = n == 1 ? 1 : load(ldc);
  const auto row = [&](i64 x, T s) VEK_INLINE_LAMBDA {
    const T* bx = b + x * ld_b;
    T* cx = c + x * ld_c;
    for (i64 j = 0; j < n; ++j) cx[j] = add(cx[j], mul(s, bx[j]));
  };
  if (!stored) {
    for (i64 x = 0; x < m * lb; ++x) {
      const T* bx = b + x * ld_b;
      T* cx = c + x * ld_c;
      for (i64 j = 0; j < n; ++j) cx[j] = add(cx[j], mul(bx[j], a));
    }
    return;
  }
  const bsr_blocks<I> A(block_columns, block_row_begin, block_row_end, lb, M.storage.column_base);
  for_each_block(m, A, [&](i64 i, i64 p, i64 J) VEK_INLINE_LAMBDA {
    if (J != i) return;
    const T* v = block_values + p * (lb * lb);
    for (i64 r = 0; r < lb; ++r) row(i * lb + r, mul(v[r * (lb + 1)], a));
  });
}

}  // namespace vek::sparse::bsr

namespace vek::sparse::bsr {

// ---------------------------------------------------------------------------------------------
// The symmetric kernels, one-based
// ---------------------------------------------------------------------------------------------
//
// C += alpha*A*B, A symmetric by its lower (triangle_flag 1) or upper block triangle; blocks of
// the other triangle cost the read of their block column; diagonal blocks take part unless
// diagonal_blocks_flag is 0, by their selected half. Each used block is applied whole before the
// next: an off-diagonal block (i, j) into C's block row i (step A) and then, transposed, into
// block row j (step B); a diagonal block column by column (step C).
//
// n != 1: every update is C + (a*alpha)*B, one product at a time. n = 1 (b and c single columns,
// ldb and ldc not read): step A adds a*(B*alpha); step B sums the terms (a*alpha)*B onto the old
// element by the member's split and stores once; step C adds the direct updates a*(B*alpha) of a
// column's strict elements, sums their mirrored terms from zero by the member's split, adds that
// sum to the element when there is one, then (a(c, c)*alpha)*B.
struct symmetric_mm_member {
  form storage;
  line_split mirrored_sum, diagonal_sum;
};

template <class T, class B, symmetric_mm_member M>
void symmetric_mm(const typename B::index* triangle_flag, const typename B::index* diagonal_blocks_flag,
                  const typename B::index* block_rows, const typename B::index* dense_columns,
                  const typename B::index* block_size, const T* alpha, const T* block_values,
                  const typename B::index* block_columns, const typename B::index* block_row_begin,
                  const typename B::index* block_row_end, const T* b, const typename B::index* ldb, T* c,
                  const typename B::index* ldc) {
  using I = typename B::index;
  constexpr block_layout L = M.storage.layout;
  const i64 n = load(dense_columns), m = load(block_rows);
  if (m <= 0) return;
  const i64 lb = load(block_size);
  const T a = load(alpha);
  const bool diagonal_blocks = load(diagonal_blocks_flag) != 0;
  const bool lower = load(triangle_flag) == 1;
  if (n <= 0 || lb <= 0) return;
  const bsr_blocks<I> A(block_columns, block_row_begin, block_row_end, lb, M.storage.column_base);
  const i64 bb = lb * lb;
  const i64 ld_b = n == 1 ? 0 : load(ldb), ld_c = n == 1 ? 0 : load(ldc);
  const auto at = [lb](i64 r, i64 k) VEK_INLINE_LAMBDA { return bsr_blocks<I>::template entry<L>(r, k, lb); };
  // C(t, .) += f*B(s, .) over the n columns.
  const auto update = [&](i64 t, T f, i64 s) VEK_INLINE_LAMBDA {
    for (i64 q = 0; q < n; ++q) c[t + q * ld_c] = add(c[t + q * ld_c], mul(f, b[s + q * ld_b]));
  };
  for_each_triangle_block(m, A, lower, diagonal_blocks, [&](i64 i, i64 p, i64 j) VEK_INLINE_LAMBDA {
    const T* v = block_values + p * bb;
    const i64 ri = i * lb, rj = j * lb;
    if (j != i) {
      if (n != 1) {
        for (i64 k = 0; k < lb; ++k)
          for (i64 r = 0; r < lb; ++r) update(ri + r, mul(v[at(r, k)], a), rj + k);
        for (i64 k = 0; k < lb; ++k)
          for (i64 r = 0; r < lb; ++r) update(rj + k, mul(v[at(r, k)], a), ri + r);
      } else {
        for (i64 k = 0; k < lb; ++k) {
          const T w = mul(b[rj + k], a);
          for (i64 r = 0; r < lb; ++r) c[ri + r] = add(c[ri + r], mul(v[at(r, k)], w));
        }
        for (i64 k = 0; k < lb; ++k)
          c[rj + k] = line_sum<M.mirrored_sum, T>(
              lb, [&](i64 r) VEK_INLINE_LAMBDA { return mul(mul(v[at(r, k)], a), b[ri + r]); }, c[rj + k]);
      }
      return;
    }
    for (i64 k = 0; k < lb; ++k) {
      // The strict elements of column k in the selected half, by ascending row.
      const i64 r0 = lower ? k + 1 : 0, count = lower ? lb - 1 - k : k;
      if (n != 1) {
        for (i64 e = 0; e < count; ++e) {
          const T f = mul(v[at(r0 + e, k)], a);
          update(ri + r0 + e, f, ri + k);
          update(ri + k, f, ri + r0 + e);
        }
        update(ri + k, mul(v[at(k, k)], a), ri + k);
      } else {
        const T w = mul(b[ri + k], a);
        for (i64 e = 0; e < count; ++e) c[ri + r0 + e] = add(c[ri + r0 + e], mul(v[at(r0 + e, k)], w));
        const T sum = line_sum<M.diagonal_sum, T>(
            count, [&](i64 e) VEK_INLINE_LAMBDA { return mul(mul(v[at(r0 + e, k)], a), b[ri + r0 + e]); });
        if (count > 0) c[ri + k] = add(sum, c[ri + k]);
        c[ri + k] = add(c[ri + k], mul(mul(v[at(k, k)], a), b[ri + k]));
      }
    }
  });
}

}  // namespace vek::sparse::bsr

namespace vek::sparse::bsr {

// ---------------------------------------------------------------------------------------------
// The skew-symmetric kernels, one-based
// ---------------------------------------------------------------------------------------------
//
// c += alpha*A*b for one column (n, ldb and ldc are not read), A skew-symmetric by its strictly
// lower (triangle_flag 1) or strictly upper block triangle and the strict half of its diagonal
// blocks on the same side. An off-diagonal block (i, j) adds a*(b*alpha) into block row i, column
// by column, and then its mirror -a^T: each element of block row j loses its lb terms
// (a*alpha)*b by the member's split, stored once. A diagonal block takes its strict elements by
// column and row, each as the direct addition and then the mirrored subtraction.
struct skew_mm_member {
  form storage;
  line_split mirrored_sum;
};

template <class T, class B, skew_mm_member M>
void skew_mm(const typename B::index* triangle_flag, const typename B::index* block_rows, const typename B::index*,
             const typename B::index* block_size, const T* alpha, const T* block_values,
             const typename B::index* block_columns, const typename B::index* block_row_begin,
             const typename B::index* block_row_end, const T* b, const typename B::index*, T* c,
             const typename B::index*) {
  using I = typename B::index;
  constexpr block_layout L = M.storage.layout;
  const i64 m = load(block_rows);
  if (m <= 0) return;
  const i64 lb = load(block_size);
  if (lb <= 0) return;
  const T a = load(alpha);
  const bool lower = load(triangle_flag) == 1;
  const bsr_blocks<I> A(block_columns, block_row_begin, block_row_end, lb, M.storage.column_base);
  const i64 bb = lb * lb;
  const auto at = [lb](i64 r, i64 k) VEK_INLINE_LAMBDA { return bsr_blocks<I>::template entry<L>(r, k, lb); };
  for_each_triangle_block(m, A, lower, true, [&](i64 i, i64 p, i64 j) VEK_INLINE_LAMBDA {
    const T* v = block_values + p * bb;
    const i64 ri = i * lb, rj = j * lb;
    if (j != i) {
      for (i64 k = 0; k < lb; ++k) {
        const T w = mul(b[rj + k], a);
        for (i64 r = 0; r < lb; ++r) c[ri + r] = add(c[ri + r], mul(v[at(r, k)], w));
      }
      for (i64 k = 0; k < lb; ++k)
        c[rj + k] = line_sum<M.mirrored_sum, T, true>(
            lb, [&](i64 r) VEK_INLINE_LAMBDA { return mul(mul(v[at(r, k)], a), b[ri + r]); }, c[rj + k]);
      return;
    }
    for (i64 k = 0; k < lb; ++k) {
      const i64 r0 = lower ? k + 1 : 0, r1 = lower ? lb : k;
      for (i64 r = r0; r < r1; ++r) {
        const T e = v[at(r, k)];
        c[ri + r] = add(c[ri + r], mul(e, mul(b[ri + k], a)));
        c[ri + k] = sub(c[ri + k], mul(mul(e, a), b[ri + r]));
      }
    }
  });
}

}  // namespace vek::sparse::bsr

namespace vek::sparse::bsr {

// ---------------------------------------------------------------------------------------------
// The triangular kernels, one-based
// ---------------------------------------------------------------------------------------------
//
// c += alpha*op(T)*b for one column (n, ldb and ldc are not read), T the lower (triangle_flag 1)
// or upper block triangle, op(T) = T (op_flag 1) or its plain transpose. Off-diagonal blocks on
// the other side cost the read of their block column. T itself: block column q of a kept block
// adds a*(b*alpha) into block row i, the rows of a diagonal block's selected triangle only.
// Transposed: element r of block row j takes the terms (a(q, r)*alpha)*b of the block's column r
// (of a diagonal block only the selected triangle) onto its old value by the member's split,
// stored once.
//
// Stored diagonal (diagonal_flag 1): the diagonal blocks are applied like the others, by their
// selected triangle. Unit diagonal (any other value): no value of a diagonal block is read, and
// every block row gets b*alpha added to its elements exactly once: where its first diagonal block
// stands in storage order, or after its walk when it stores none (a second stored diagonal block
// adds nothing more).
struct triangular_mm_member {
  form storage;
  line_split transposed_sum;
};

template <class T, class B, triangular_mm_member M>
void triangular_mm(const typename B::index* op_flag, const typename B::index* triangle_flag,
                   const typename B::index* diagonal_flag, const typename B::index* block_rows,
                   const typename B::index*, const typename B::index* block_size, const T* alpha,
                   const T* block_values, const typename B::index* block_columns,
                   const typename B::index* block_row_begin, const typename B::index* block_row_end, const T* b,
                   const typename B::index*, T* c, const typename B::index*) {
  using I = typename B::index;
  constexpr block_layout L = M.storage.layout;
  const i64 m = load(block_rows);
  if (m <= 0) return;
  const bool transposed = load(op_flag) != 1, lower = load(triangle_flag) == 1, stored = load(diagonal_flag) == 1;
  const i64 lb = load(block_size);
  if (lb <= 0) return;
  const T a = load(alpha);
  const bsr_blocks<I> A(block_columns, block_row_begin, block_row_end, lb, M.storage.column_base);
  const i64 bb = lb * lb;
  const auto at = [lb](i64 r, i64 q) VEK_INLINE_LAMBDA { return bsr_blocks<I>::template entry<L>(r, q, lb); };
  const auto unit = [&](i64 i) VEK_INLINE_LAMBDA {
    const i64 ri = i * lb;
    for (i64 r = 0; r < lb; ++r) c[ri + r] = add(c[ri + r], mul(b[ri + r], a));
  };
  for_each_triangular_block(m, A, lower, stored, unit, [&](i64 i, i64 p, i64 j, bool diagonal) VEK_INLINE_LAMBDA {
    const T* v = block_values + p * bb;
    const i64 ri = i * lb, rj = j * lb;
    if (!transposed) {
      for (i64 q = 0; q < lb; ++q) {
        const T w = mul(b[rj + q], a);
        const i64 r0 = diagonal && lower ? q : 0, r1 = diagonal && !lower ? q + 1 : lb;
        for (i64 r = r0; r < r1; ++r) c[ri + r] = add(c[ri + r], mul(v[at(r, q)], w));
      }
    } else {
      for (i64 r = 0; r < lb; ++r) {
        const i64 q0 = diagonal && lower ? r : 0, q1 = diagonal && !lower ? r + 1 : lb;
        c[rj + r] = line_sum<M.transposed_sum, T>(
            q1 - q0, [&](i64 e) VEK_INLINE_LAMBDA { return mul(mul(v[at(q0 + e, r)], a), b[ri + q0 + e]); }, c[rj + r]);
      }
    }
  });
}

}  // namespace vek::sparse::bsr

namespace vek::sparse::bsr {

// ---------------------------------------------------------------------------------------------
// The zero-based symmetric, skew-symmetric and triangular kernels
// ---------------------------------------------------------------------------------------------
//
// Row-major blocks, block columns from 0, row-major dense operands (row x of B at B + x*ldb);
// n = 1 reads B and C as contiguous vectors and reads neither leading dimension. Block rows are
// walked in ascending order, the blocks of a row in storage order; blocks on the other side of
// the block diagonal are skipped without reading their values. m <= 0, n <= 0 and lb <= 0 return
// before any array is read.
//
// n != 1: a block entry enters as s = alpha*a(r, c), formed once, and every term is
// C(x, j) + s*B(y, j) (minus for a skew-symmetric mirror), one rounded product and one rounded
// addition per element, entries by ascending r and, inside, c.


// The dense operands of the zero-based kernels: row x of B and of C; with n = 1 the rows are the
// consecutive elements of the vectors.
template <class T>
struct dense_rows {
  const T* b;
  i64 ldb;
  T* c;
  i64 ldc;
  VEK_INLINE const T* brow(i64 x) const { return b + x * ldb; }
  VEK_INLINE T* crow(i64 x) const { return c + x * ldc; }
};

template <class T, class I>
VEK_INLINE dense_rows<T> rows_of(i64 n, const T* b, const I* ldb, T* c, const I* ldc) {
  if (n == 1) return {b, 1, c, 1};
  return {b, static_cast<i64>(load(ldb)), c, static_cast<i64>(load(ldc))};
}

// The symmetric (A = O + O^T + D_s + D_s^T + D_0) and skew-symmetric (A = T - T^T) products of one
// stored block triangle. Every used off-diagonal block (i, J) is applied whole into block row i of
// C (the direct part) and then, transposed, into block row J (the mirrored part, subtracted when
// skew); a diagonal block row by row, each strict entry of row r directly into row r and mirrored
// into row c, then (symmetric only) the diagonal entry.
//
// n = 1: the direct part of an off-diagonal block adds (alpha*a)*b per entry or alpha times pair
// sums (the member's direct form); the mirrored part adds a(r, c)*(alpha*B(r)), alpha on the
// element of B, each term on its own. A diagonal-block row r with strict entries forms t =
// alpha*B(r) and adds (subtracts) a(r, c)*t into each C(c), while its direct terms
// (alpha*a(r, c))*B(c) are summed from zero by the member's split and added to C(r) once; then
// the diagonal term (alpha*a(r, r))*B(r).
struct mirrored_mm_member {
  bool skew;             // mirrored part subtracted, no diagonal entry read
  term_form direct_single;  // n = 1, direct part of an off-diagonal block: scaled_a or alpha_pairs
  line_split row_sum;    // n = 1, the direct sum of a diagonal-block row
};

template <class T, class I, mirrored_mm_member M>
void mirrored_rows_walk(bool lower, bool diagonal_blocks, i64 m, i64 n, i64 lb, T alpha, const bsr_blocks<I>& A,
                        const T* values, const dense_rows<T>& d) {
  const i64 bb = lb * lb;
  for_each_triangle_block(m, A, lower, diagonal_blocks, [&](i64 i, i64 p, i64 J) VEK_INLINE_LAMBDA {
    const T* v = values + p * bb;
    const i64 ri = i * lb, rj = J * lb;
    if (J != i) {
      if (n != 1) {
        for (i64 r = 0; r < lb; ++r)
          for (i64 c = 0; c < lb; ++c) add_row<false>(d.crow(ri + r), mul(alpha, v[r * lb + c]), d.brow(rj + c), n);
        for (i64 r = 0; r < lb; ++r)
          for (i64 c = 0; c < lb; ++c) add_row<M.skew>(d.crow(rj + c), mul(alpha, v[r * lb + c]), d.brow(ri + r), n);
      } else {
        for (i64 r = 0; r < lb; ++r) {
          const auto a = [v, r, lb](i64 c) VEK_INLINE_LAMBDA { return v[r * lb + c]; };
          const auto x = [&d, rj](i64 c) VEK_INLINE_LAMBDA { return d.b[rj + c]; };
          d.c[ri + r] = add_block<M.direct_single>(d.c[ri + r], lb, alpha, a, x);
        }
        for (i64 r = 0; r < lb; ++r) add_entries<M.skew>(d.c + rj, v + r * lb, mul(alpha, d.b[ri + r]), lb);
      }
      return;
    }
    for (i64 r = 0; r < lb; ++r) {
      // The strict entries of row r on the stored side, by ascending c.
      const i64 c0 = lower ? 0 : r + 1, count = lower ? r : lb - 1 - r;
      const T* vr = v + r * lb;
      if (n != 1) {
        for (i64 e = 0; e < count; ++e) {
          const T s = mul(alpha, vr[c0 + e]);
          add_row<false>(d.crow(ri + r), s, d.brow(ri + c0 + e), n);
          add_row<M.skew>(d.crow(ri + c0 + e), s, d.brow(ri + r), n);
        }
        if constexpr (!M.skew) add_row<false>(d.crow(ri + r), mul(alpha, vr[r]), d.brow(ri + r), n);
      } else {
        if (count > 0) {
          add_entries<M.skew>(d.c + ri + c0, vr + c0, mul(alpha, d.b[ri + r]), count);
          const T sigma = line_sum<M.row_sum, T>(
              count, [&](i64 e) VEK_INLINE_LAMBDA { return mul(mul(alpha, vr[c0 + e]), d.b[ri + c0 + e]); });
          d.c[ri + r] = add(d.c[ri + r], sigma);
        }
        if constexpr (!M.skew) d.c[ri + r] = add(d.c[ri + r], mul(mul(alpha, vr[r]), d.b[ri + r]));
      }
    }
  });
}

template <class T, class B, mirrored_mm_member M>
void symmetric_rows_mm(const typename B::index* triangle_flag, const typename B::index* diagonal_blocks_flag,
                       const typename B::index* block_rows, const typename B::index* dense_columns,
                       const typename B::index* block_size, const T* alpha, const T* block_values,
                       const typename B::index* block_columns, const typename B::index* block_row_begin,
                       const typename B::index* block_row_end, const T* b, const typename B::index* ldb, T* c,
                       const typename B::index* ldc) {
  using I = typename B::index;
  const i64 m = load(block_rows), n = load(dense_columns), lb = load(block_size);
  if (m <= 0 || n <= 0 || lb <= 0) return;
  const bool lower = load(triangle_flag) == 1, diagonal_blocks = load(diagonal_blocks_flag) != 0;
  const bsr_blocks<I> A(block_columns, block_row_begin, block_row_end, lb, zero_based.column_base);
  mirrored_rows_walk<T, I, M>(lower, diagonal_blocks, m, n, lb, load(alpha), A, block_values,
                              rows_of<T, I>(n, b, ldb, c, ldc));
}

template <class T, class B, mirrored_mm_member M>
void skew_rows_mm(const typename B::index* triangle_flag, const typename B::index* block_rows,
                  const typename B::index* dense_columns, const typename B::index* block_size, const T* alpha,
                  const T* block_values, const typename B::index* block_columns,
                  const typename B::index* block_row_begin, const typename B::index* block_row_end, const T* b,
                  const typename B::index* ldb, T* c, const typename B::index* ldc) {
  using I = typename B::index;
  static_assert(M.skew, "the skew-symmetric kernels subtract the mirrored part");
  const i64 m = load(block_rows), n = load(dense_columns), lb = load(block_size);
  if (m <= 0 || n <= 0 || lb <= 0) return;
  const bool lower = load(triangle_flag) == 1;
  const bsr_blocks<I> A(block_columns, block_row_begin, block_row_end, lb, zero_based.column_base);
  mirrored_rows_walk<T, I, M>(lower, true, m, n, lb, load(alpha), A, block_values, rows_of<T, I>(n, b, ldb, c, ldc));
}

// The triangular product C += alpha*op(T)*B, T the lower (triangle_flag 1) or upper block triangle
// of A with its diagonal blocks by their chosen triangle (stored_diagonal_flag 1) or by the
// identity, op(T) = T (operation_flag 1) or its plain transpose (the block (i, J) scattered into
// block row J).
//
// n = 1, T: an off-diagonal block adds (alpha*a)*b per entry or alpha times pair sums (the
// member's direct form); a diagonal-block row sums its terms (alpha*a(r, c))*B(c) onto the old
// C(r) by the member's split and stores once. n = 1, T^T: u = alpha*B(r) per block row r, then
// C(c) + a(r, c)*u for each used c.
//
// Unit diagonal: no value of a diagonal block is read, and every block row gets alpha*B(x) added
// to its rows exactly once: where its first diagonal block stands in storage order, or after its
// walk when it stores none (a second stored diagonal block adds nothing more), so that op(T) has
// the identity on its whole diagonal whichever diagonal blocks the storage holds.
struct triangular_rows_member {
  term_form direct_single;  // n = 1, T, off-diagonal block: scaled_a or alpha_pairs
  line_split row_sum;       // n = 1, T, the row sum of a diagonal block onto the old element
};

template <class T, class B, triangular_rows_member M>
void triangular_rows_mm(const typename B::index* op_flag, const typename B::index* triangle_flag,
                        const typename B::index* diagonal_flag, const typename B::index* block_rows,
                        const typename B::index* dense_columns, const typename B::index* block_size, const T* alpha,
                        const T* block_values, const typename B::index* block_columns,
                        const typename B::index* block_row_begin, const typename B::index* block_row_end, const T* b,
                        const typename B::index* ldb, T* c, const typename B::index* ldc) {
  using I = typename B::index;
  const i64 m = load(block_rows), n = load(dense_columns), lb = load(block_size);
  if (m <= 0 || n <= 0 || lb <= 0) return;
  const bool transposed = load(op_flag) != 1, lower = load(triangle_flag) == 1, stored = load(diagonal_flag) == 1;
  const T a = load(alpha);
  const bsr_blocks<I> A(block_columns, block_row_begin, block_row_end, lb, zero_based.column_base);
  const dense_rows<T> d = rows_of<T, I>(n, b, ldb, c, ldc);
  const i64 bb = lb * lb;
  const auto unit = [&](i64 i) VEK_INLINE_LAMBDA {
    const i64 ri = i * lb;
    for (i64 r = 0; r < lb; ++r) add_row<false>(d.crow(ri + r), a, d.brow(ri + r), n);
  };
  for_each_triangular_block(m, A, lower, stored, unit, [&](i64 i, i64 p, i64 J, bool diagonal) VEK_INLINE_LAMBDA {
    const T* v = block_values + p * bb;
    const i64 ri = i * lb, rj = J * lb;
    // The used entries of row r: all lb of an off-diagonal block, c <= r (lower) or c >= r
    // (upper) of a diagonal one.
    const auto c_first = [&](i64 r) VEK_INLINE_LAMBDA { return diagonal && !lower ? r : 0; };
    const auto c_end = [&](i64 r) VEK_INLINE_LAMBDA { return diagonal && lower ? r + 1 : lb; };
    if (n != 1) {
      for (i64 r = 0; r < lb; ++r)
        for (i64 k = c_first(r); k < c_end(r); ++k) {
          const T s = mul(a, v[r * lb + k]);
          if (transposed) add_row<false>(d.crow(rj + k), s, d.brow(ri + r), n);
          else add_row<false>(d.crow(ri + r), s, d.brow(rj + k), n);
        }
    } else if (transposed) {
      for (i64 r = 0; r < lb; ++r) {
        const i64 k0 = c_first(r);
        add_entries<false>(d.c + rj + k0, v + r * lb + k0, mul(a, d.b[ri + r]), c_end(r) - k0);
      }
    } else if (!diagonal) {
      for (i64 r = 0; r < lb; ++r) {
        const auto ar = [v, r, lb](i64 k) VEK_INLINE_LAMBDA { return v[r * lb + k]; };
        const auto x = [&d, rj](i64 k) VEK_INLINE_LAMBDA { return d.b[rj + k]; };
        d.c[ri + r] = add_block<M.direct_single>(d.c[ri + r], lb, a, ar, x);
      }
    } else {
      for (i64 r = 0; r < lb; ++r) {
        const i64 k0 = c_first(r);
        d.c[ri + r] = line_sum<M.row_sum, T>(
            c_end(r) - k0, [&](i64 e) VEK_INLINE_LAMBDA { return mul(mul(a, v[r * lb + k0 + e]), d.b[ri + k0 + e]); },
            d.c[ri + r]);
      }
    }
  });
}

}  // namespace vek::sparse::bsr
