// The BSR matrix-vector per-thread bodies, one-based (column-major blocks, block columns from 1)
// and zero-based (row-major blocks, block columns from 0): the general product y = A*x over a
// range of block rows, and the symmetric product y += alpha*A*x of one stored block triangle.
//
// Each kind is one template over the value type, the build and a member record (bsr_members.hpp)
// that names everything in which the members differ: the storage form, the triangle, where the
// vectors start, and each partial-sum scheme with the place where alpha enters. The block sizes
// with straight-line code are compile-time instances (Lb = 2 .. 6) of the same loops; Lb = 0 is
// the instance that reads lb at run time.
//
// Floating-point order: every product and sum is one rounded operation in the value type (the tree
// builds with -ffp-contract=off); complex products are vek::mul, sums part by part; nothing is
// conjugated. Each scheme below keeps the order of additions it states.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"
#include "spblas/kernel/default/sparse_core.hpp"

namespace vek::sparse::bsr {

// ---------------------------------------------------------------------------------------------
// Member records
// ---------------------------------------------------------------------------------------------

// How the terms of one entry of y are added to it (an entry y0, terms t_q = (alpha*v_q)*x_q,
// q = 0 .. n-1, and p_q = v_q*x_q where alpha is applied to a pair sum):
//
//   one_at_a_time   y0 + t_0 + t_1 + ... (each an addition of its own);
//   alpha_pairs     y0 + alpha*(p_0 + p_1) + alpha*(p_2 + p_3) + ..., for odd n then + t_(n-1);
//   split_5         (n = 5) y0 + t_0 + t_2 + (t_1 + t_3) + t_4;
//   tree_6          (n = 6) y0 + (((t_0 + t_2) + t_4) + ((t_1 + t_3) + t_5)), one addition;
//   split_6_pair    (n = 6) y0 + t_0 + t_2 + (t_1 + t_3) + alpha*(p_4 + p_5);
//   even_odd_onto   n >= 8: the terms of even q over the first 8*floor(n/8) added onto y0, those of
//                   odd q onto a sum from 0, the two added (even + odd), then the rest one at a
//                   time; fewer than 8 terms: one at a time.
enum class entry_scheme : std::uint8_t { one_at_a_time, alpha_pairs, split_5, tree_6, split_6_pair, even_odd_onto };

// How the row sum of a diagonal-block line is split (terms q = 0 .. n-1 onto a start value, the
// products left over after the split ones added to the combined sum one at a time):
//
//   in_order       s + t_0 + t_1 + ...;
//   two_of_4       n >= 4: even and odd q over the first 4*floor(n/4), even + odd;
//   two_of_8       n >= 8: the same over the first 8*floor(n/8);
//   four_of_8      n >= 8: S0..S3 by q mod 4 over the first 8*floor(n/8), (S0 + S2) + (S1 + S3);
//   eight_of_8     n >= 8: S0..S7 by q mod 8 over the same, ((S0+S4) + (S2+S6)) + ((S1+S5) + (S3+S7));
//   eight_of_8_adj n >= 8: the same eight sums combined ((S0+S2) + (S4+S6)) + ((S1+S3) + (S5+S7)).
// The first partial sum (even, S0) starts from the start value, the others from zero.
enum class line_split : std::uint8_t { in_order, two_of_4, two_of_8, four_of_8, eight_of_8, eight_of_8_adj };

// How the sized paths (lb = 2 .. 6) of the general product add a block row's block terms: one
// running sum from 0, or the even and odd blocks in two running sums (two blocks a step, one in
// each lane), even + odd, then a last odd block.
enum class block_sum : std::uint8_t { running, even_odd };

// The storage form: the one-based form (column-major blocks, block columns from 1, layout letter
// f) or the zero-based form (row-major blocks, block columns from 0, layout letter c).
struct form {
  block_layout layout;
  i64 column_base;
};
inline constexpr form one_based{block_layout::column_major, 1};
inline constexpr form zero_based{block_layout::row_major, 0};

struct general_member {
  form storage;
  block_sum sized_sum;
};

// The symmetric bodies. Off-diagonal block lines: the gather puts the terms (alpha*v(L,k))*x(k)
// of line L into one entry of y (the line's own block row of y in the zero-based form, the
// mirrored one in the one-based form); the scatter adds v(L,k)*(alpha*x(L)) of every line into the
// entries k of the other block row, lines in order. scatter_5 and scatter_6 are the schemes by
// which the zero-based lb = 5 and 6 paths of some members combine the scattered terms of one entry.
struct symmetric_member {
  form storage;
  opt::uplo triangle;
  // x and y begin at block row range_first (true) or at block row 1.
  bool vectors_from_range;
  entry_scheme gather_5, gather_6, gather_generic;
  entry_scheme scatter_5, scatter_6;
  // The row sums of the diagonal-block lines, and whether the lb = 5 and 6 paths split them too.
  line_split diagonal_split;
  bool split_in_sized;
  // A diagonal line with no entry on its side of the diagonal still adds its empty sum (0) to y.
  bool adds_empty_line_sum;
};

// ---------------------------------------------------------------------------------------------
// Schemes
// ---------------------------------------------------------------------------------------------

// Entry y0 plus the n terms of `term(q)` (alpha*v_q)*x_q by scheme S; `pair(q)` is v_q*x_q for
// the schemes that apply alpha to pair sums.
template <entry_scheme S, class T, class Term, class Pair>
VEK_INLINE T add_terms(T y, i64 n, T alpha, Term&& term, Pair&& pair) {
  if constexpr (S == entry_scheme::one_at_a_time) {
    for (i64 q = 0; q < n; ++q) y = add(y, term(q));
  } else if constexpr (S == entry_scheme::alpha_pairs) {
    i64 q = 0;
    for (; q + 1 < n; q += 2) y = add(y, mul(alpha, add(pair(q), pair(q + 1))));
    if (q < n) y = add(y, term(q));
  } else if constexpr (S == entry_scheme::split_5) {
    y = add(y, term(0));
    y = add(y, term(2));
    y = add(y, add(term(1), term(3)));
    y = add(y, term(4));
  } else if constexpr (S == entry_scheme::tree_6) {
    y = add(y, add(add(add(term(0), term(2)), term(4)), add(add(term(1), term(3)), term(5))));
  } else if constexpr (S == entry_scheme::split_6_pair) {
    y = add(y, term(0));
    y = add(y, term(2));
    y = add(y, add(term(1), term(3)));
    y = add(y, mul(alpha, add(pair(4), pair(5))));
  } else {
    i64 q = 0;
    if (n >= 8) {
      T odd = zero_of<T>();
      for (; q < (n & ~i64{7}); q += 2) {
        y = add(y, term(q));
        odd = add(odd, term(q + 1));
      }
      y = add(y, odd);
    }
    for (; q < n; ++q) y = add(y, term(q));
  }
  return y;
}

// The sum of n terms onto `start` by split S; with Subtract every term is subtracted instead (from
// its partial sum, the partial sums still added to each other).
template <line_split S, class T, bool Subtract = false, class Term>
VEK_INLINE T line_sum(i64 n, Term&& term, T start = zero_of<T>()) {
  const auto acc = [](T x, T t) VEK_INLINE_LAMBDA { return Subtract ? sub(x, t) : add(x, t); };
  T s = start;
  i64 q = 0;
  if constexpr (S == line_split::two_of_4 || S == line_split::two_of_8) {
    constexpr i64 G = S == line_split::two_of_4 ? 4 : 8;
    if (n >= G) {
      T even = start, odd = zero_of<T>();
      for (; q < n / G * G; q += 2) {
        even = acc(even, term(q));
        odd = acc(odd, term(q + 1));
      }
      s = add(even, odd);
    }
  } else if constexpr (S != line_split::in_order) {
    constexpr int W = S == line_split::four_of_8 ? 4 : 8;
    if (n >= 8) {
      T p[W];
      p[0] = start;
      for (int w = 1; w < W; ++w) p[w] = zero_of<T>();
      for (; q < (n & ~i64{7}); q += W)
        static_for<W>([&](auto w) VEK_INLINE_LAMBDA { p[w] = acc(p[w], term(q + w)); });
      if constexpr (W == 4)
        s = add(add(p[0], p[2]), add(p[1], p[3]));
      else if constexpr (S == line_split::eight_of_8)
        s = add(add(add(p[0], p[4]), add(p[2], p[6])), add(add(p[1], p[5]), add(p[3], p[7])));
      else
        s = add(add(add(p[0], p[2]), add(p[4], p[6])), add(add(p[1], p[3]), add(p[5], p[7])));
    }
  }
  for (; q < n; ++q) s = acc(s, term(q));
  return s;
}

// y(k) += a(k)*t, or -=, over n consecutive elements: the entry first, then the scaled element;
// one rounded product and one rounded addition each, whole registers of the real types at a time
// (the same operations lane by lane).
template <bool Subtract, class T>
VEK_INLINE void add_entries(T* y, const T* a, T t, i64 n) {
  i64 k = 0;
  if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    constexpr i64 W = sse::lanes<T>;
    const sse::reg<T> tv = sse::splat(t);
    for (; k + W <= n; k += W) {
      const sse::reg<T> p = sse::mul(sse::loadu(a + k), tv), c = sse::loadu(y + k);
      sse::storeu(y + k, Subtract ? sse::sub(c, p) : sse::add(c, p));
    }
  }
  for (; k < n; ++k) y[k] = Subtract ? sub(y[k], mul(a[k], t)) : add(y[k], mul(a[k], t));
}

// The block size of an instance: Lb itself, or lb read at run time for Lb = 0.
template <int Lb>
VEK_INLINE i64 block_order(i64 lb) {
  return Lb == 0 ? lb : Lb;
}

// ---------------------------------------------------------------------------------------------
// The general product
// ---------------------------------------------------------------------------------------------
//
// Sized paths (lb = 2 .. 6): the lb sums of a block row start at zero; block k's term of row r is
// B(r,0)*x_j(0) + B(r,1)*x_j(1) + ... added from the left, and the terms of the row's blocks enter
// the sums by the member's block_sum; each entry of y is stored once, after the block row.
// The generic path (lb = 1, 7 and above): the lb entries are set to zero, then every block in
// storage order adds its products one at a time, column by column of the block (row-major blocks
// walk four rows at a time instead, each entry's additions in the same order).
template <class T, class I, general_member M, int Lb>
inline void general_rows(i64 first, i64 last, i64 lb_run, const bsr_blocks<I>& A, const T* values, const T* x,
                         T* y) {
  constexpr block_layout L = M.storage.layout;
  const i64 lb = block_order<Lb>(lb_run);
  const i64 bb = lb * lb;
  for (i64 i = first; i <= last; ++i) {
    T* yi = y + (i - 1) * lb;
    const i64 p0 = A.first(i), p1 = A.last(i);
    if constexpr (Lb >= 2) {
      T s[Lb], odd[Lb];
      for (int r = 0; r < Lb; ++r) s[r] = odd[r] = zero_of<T>();
      const auto term = [&](i64 p, int r) VEK_INLINE_LAMBDA {
        const T* b = values + p * bb;
        const T* xj = x + A.column(p) * Lb;
        T t = mul(b[bsr_blocks<I>::template entry<L>(r, 0, Lb)], xj[0]);
        for (int c = 1; c < Lb; ++c) t = add(t, mul(b[bsr_blocks<I>::template entry<L>(r, c, Lb)], xj[c]));
        return t;
      };
      i64 p = p0;
      if constexpr (M.sized_sum == block_sum::even_odd) {
        if (p1 - p0 >= 2) {
          for (; p + 1 < p1; p += 2)
            for (int r = 0; r < Lb; ++r) {
              s[r] = add(s[r], term(p, r));
              odd[r] = add(odd[r], term(p + 1, r));
            }
          for (int r = 0; r < Lb; ++r) s[r] = add(s[r], odd[r]);
        }
      }
      for (; p < p1; ++p)
        for (int r = 0; r < Lb; ++r) s[r] = add(s[r], term(p, r));
      for (int r = 0; r < Lb; ++r) yi[r] = s[r];
    } else if constexpr (L == block_layout::row_major) {
      // Row-major blocks: four entries of y at a time, each its own running sum from zero over the
      // row's blocks in storage order and, inside a block, the columns in order (the order of the
      // column-by-column walk below), read along the contiguous rows of the blocks.
      i64 r = 0;
      for (; r + 4 <= lb; r += 4) {
        T s0 = zero_of<T>(), s1 = zero_of<T>(), s2 = zero_of<T>(), s3 = zero_of<T>();
        for (i64 p = p0; p < p1; ++p) {
          const T* b = values + p * bb + r * lb;
          const T* xj = x + A.column(p) * lb;
          for (i64 c = 0; c < lb; ++c) {
            const T xc = xj[c];
            s0 = add(s0, mul(b[c], xc));
            s1 = add(s1, mul(b[lb + c], xc));
            s2 = add(s2, mul(b[2 * lb + c], xc));
            s3 = add(s3, mul(b[3 * lb + c], xc));
          }
        }
        yi[r] = s0, yi[r + 1] = s1, yi[r + 2] = s2, yi[r + 3] = s3;
      }
      for (; r < lb; ++r) {
        T s = zero_of<T>();
        for (i64 p = p0; p < p1; ++p) {
          const T* b = values + p * bb + r * lb;
          const T* xj = x + A.column(p) * lb;
          for (i64 c = 0; c < lb; ++c) s = add(s, mul(b[c], xj[c]));
        }
        yi[r] = s;
      }
    } else {
      for (i64 r = 0; r < lb; ++r) yi[r] = zero_of<T>();
      for (i64 p = p0; p < p1; ++p) {
        const T* b = values + p * bb;
        const T* xj = x + A.column(p) * lb;
        for (i64 c = 0; c < lb; ++c) {
          const T xc = xj[c];
          for (i64 r = 0; r < lb; ++r) yi[r] = add(yi[r], mul(b[bsr_blocks<I>::template entry<L>(r, c, lb)], xc));
        }
      }
    }
  }
}

// The general body: y's block rows range_first .. range_last := A*x, x and y from block row 1.
// Every path reads the end of a block row from block_row_end.
template <class T, class B, general_member M>
void general_product(const typename B::index* range_first, const typename B::index* range_last, const void*,
                     const typename B::index* block_size, const void*, const T* block_values,
                     const typename B::index* block_columns, const typename B::index* block_row_begin,
                     const typename B::index* block_row_end, const T* x, T* y) {
  using I = typename B::index;
  const i64 lb = load(block_size);
  const i64 first = load(range_first), last = load(range_last);
  if (last < first || lb < 1) return;
  const bsr_blocks<I> A(block_columns, block_row_begin, block_row_end, lb, M.storage.column_base);
  switch (lb) {
    case 2: return general_rows<T, I, M, 2>(first, last, lb, A, block_values, x, y);
    case 3: return general_rows<T, I, M, 3>(first, last, lb, A, block_values, x, y);
    case 4: return general_rows<T, I, M, 4>(first, last, lb, A, block_values, x, y);
    case 5: return general_rows<T, I, M, 5>(first, last, lb, A, block_values, x, y);
    case 6: return general_rows<T, I, M, 6>(first, last, lb, A, block_values, x, y);
    default: return general_rows<T, I, M, 0>(first, last, lb, A, block_values, x, y);
  }
}

// ---------------------------------------------------------------------------------------------
// The symmetric product
// ---------------------------------------------------------------------------------------------
//
// Block rows in order, positions in order; a block on the unused side of the block diagonal costs
// the read of its block column only. An off-diagonal block (i, j) adds B*x_j to y_i and B^T*x_i to
// y_j, a diagonal block S*x_i to y_i with S mirrored from the used triangle.
//
// Straight-line sizes (lb = 2, 3, 4): each entry of y that a block changes gets one addition,
// alpha times the sum of its lb products added from the left; a diagonal row of lb = 3 adds its
// two products off the diagonal first (columns r+1, r+2 mod 3) and its diagonal product last.
// Looping sizes (lb = 5, 6 and the generic path): alpha enters each product (or, by the member's
// scheme, a pair sum); the scatter, the gather and the diagonal lines are as described above.
template <class T, class I, symmetric_member M, int Lb>
struct symmetric_blocks {
  static constexpr block_layout L = M.storage.layout;
  static constexpr bool lower = M.triangle == opt::uplo::lower;
  // The partners of a diagonal line lie after it (k > L) or before it (k < L): a column-major
  // lower triangle or a row-major upper one stores the entries after the line's diagonal.
  static constexpr bool partners_after = (L == block_layout::column_major) == lower;

  VEK_INLINE static i64 at(i64 r, i64 c, i64 lb) { return bsr_blocks<I>::template entry<L>(r, c, lb); }
  // S(r, c) of a diagonal block, from the used triangle.
  VEK_INLINE static i64 mirrored_at(i64 r, i64 c, i64 lb) {
    const i64 lo = r < c ? r : c, hi = r < c ? c : r;
    return lower ? at(hi, lo, lb) : at(lo, hi, lb);
  }

  // lb = 2, 3, 4: the off-diagonal block at b between block rows yi/xi and yj/xj.
  VEK_INLINE static void straight_off(const T* b, T alpha, const T* xi, const T* xj, T* yi, T* yj) {
    T xi_v[Lb], xj_v[Lb], row[Lb], col[Lb];
    for (int k = 0; k < Lb; ++k) xi_v[k] = xi[k], xj_v[k] = xj[k];
    for (int r = 0; r < Lb; ++r) {
      T s = mul(b[at(r, 0, Lb)], xj_v[0]);
      for (int c = 1; c < Lb; ++c) s = add(s, mul(b[at(r, c, Lb)], xj_v[c]));
      row[r] = s;
    }
    for (int c = 0; c < Lb; ++c) {
      T s = mul(b[at(0, c, Lb)], xi_v[0]);
      for (int r = 1; r < Lb; ++r) s = add(s, mul(b[at(r, c, Lb)], xi_v[r]));
      col[c] = s;
    }
    for (int r = 0; r < Lb; ++r) yi[r] = add(yi[r], mul(alpha, row[r]));
    for (int c = 0; c < Lb; ++c) yj[c] = add(yj[c], mul(alpha, col[c]));
  }
  VEK_INLINE static void straight_diagonal(const T* b, T alpha, const T* xi, T* yi) {
    T xv[Lb], sum[Lb];
    for (int k = 0; k < Lb; ++k) xv[k] = xi[k];
    for (int r = 0; r < Lb; ++r) {
      // lb = 3 starts each row after its diagonal and ends on it.
      const auto col = [&](int q) VEK_INLINE_LAMBDA { return Lb == 3 ? (r + 1 + q) % 3 : q; };
      T s = mul(b[mirrored_at(r, col(0), Lb)], xv[col(0)]);
      for (int q = 1; q < Lb; ++q) s = add(s, mul(b[mirrored_at(r, col(q), Lb)], xv[col(q)]));
      sum[r] = s;
    }
    for (int r = 0; r < Lb; ++r) yi[r] = add(yi[r], mul(alpha, sum[r]));
  }

  // The looping sizes: an off-diagonal block whose lines gather into y_g from x_s and scatter
  // from x_g into y_s.
  VEK_INLINE static void looped_off(i64 lb, const T* b, T alpha, const T* x_g, T* y_g, const T* x_s, T* y_s) {
    constexpr entry_scheme G = Lb == 5 ? M.gather_5 : Lb == 6 ? M.gather_6 : M.gather_generic;
    constexpr entry_scheme S = Lb == 5 ? M.scatter_5 : Lb == 6 ? M.scatter_6 : entry_scheme::one_at_a_time;
    const auto gather = [&] {
      i64 l = 0;
      if constexpr (G == entry_scheme::one_at_a_time) {
        // Four lines at a time, each entry its own running sum in the order of its terms.
        for (; l + 4 <= lb; l += 4) {
          const T* v = b + l * lb;
          T y0 = y_g[l], y1 = y_g[l + 1], y2 = y_g[l + 2], y3 = y_g[l + 3];
          for (i64 k = 0; k < lb; ++k) {
            const T xk = x_s[k];
            y0 = add(y0, mul(mul(alpha, v[k]), xk));
            y1 = add(y1, mul(mul(alpha, v[lb + k]), xk));
            y2 = add(y2, mul(mul(alpha, v[2 * lb + k]), xk));
            y3 = add(y3, mul(mul(alpha, v[3 * lb + k]), xk));
          }
          y_g[l] = y0, y_g[l + 1] = y1, y_g[l + 2] = y2, y_g[l + 3] = y3;
        }
      }
      for (; l < lb; ++l) {
        const T* v = b + l * lb;
        y_g[l] = add_terms<G>(
            y_g[l], lb, alpha, [&](i64 k) VEK_INLINE_LAMBDA { return mul(mul(alpha, v[k]), x_s[k]); },
            [&](i64 k) VEK_INLINE_LAMBDA { return mul(v[k], x_s[k]); });
      }
    };
    const auto scatter = [&] {
      if constexpr (S == entry_scheme::one_at_a_time) {
        for (i64 l = 0; l < lb; ++l) {
          const T* v = b + l * lb;
          add_entries<false>(y_s, v, mul(alpha, x_g[l]), lb);
        }
      } else {
        T a[Lb];
        for (int l = 0; l < Lb; ++l) a[l] = mul(alpha, x_g[l]);
        for (int k = 0; k < Lb; ++k)
          y_s[k] = add_terms<S>(
              y_s[k], Lb, alpha, [&](i64 l) VEK_INLINE_LAMBDA { return mul(b[l * Lb + k], a[l]); },
              [&](i64 l) VEK_INLINE_LAMBDA { return mul(b[l * Lb + k], x_g[l]); });
      }
    };
    // The one-based form scatters first (the block's own row of y), the zero-based form gathers
    // first; the two touch different entries.
    if constexpr (L == block_layout::column_major) {
      scatter();
      gather();
    } else {
      gather();
      scatter();
    }
  }

  VEK_INLINE static void looped_diagonal(i64 lb, const T* b, T alpha, const T* xi, T* yi) {
    constexpr line_split Split = (Lb == 0 || M.split_in_sized) ? M.diagonal_split : line_split::in_order;
    for (i64 l = 0; l < lb; ++l) {
      const T* v = b + l * lb;
      const i64 k0 = partners_after ? l + 1 : 0;
      const i64 n = partners_after ? lb - 1 - l : l;
      add_entries<false>(yi + k0, v + k0, mul(alpha, xi[l]), n);
      const T s = line_sum<Split, T>(n, [&](i64 q) VEK_INLINE_LAMBDA { return mul(mul(alpha, v[k0 + q]), xi[k0 + q]); });
      if (n > 0 || M.adds_empty_line_sum) yi[l] = add(yi[l], s);
      yi[l] = add(yi[l], mul(mul(alpha, v[l]), xi[l]));
    }
  }

  static void run(i64 first, i64 last, i64 lb_run, const bsr_blocks<I>& A, T alpha, const T* values, const T* x,
                  T* y) {
    const i64 lb = block_order<Lb>(lb_run);
    const i64 bb = lb * lb;
    // Block row k (zero-based) of x and y starts at (k - origin)*lb.
    const i64 origin = M.vectors_from_range ? first - 1 : 0;
    for (i64 i = first; i <= last; ++i) {
      const i64 iz = i - 1;
      const T* xi = x + (iz - origin) * lb;
      T* yi = y + (iz - origin) * lb;
      const i64 p1 = A.last(i);
      for (i64 p = A.first(i); p < p1; ++p) {
        const i64 jz = A.column(p);
        if (lower ? jz > iz : jz < iz) continue;
        const T* b = values + p * bb;
        if (jz == iz) {
          if constexpr (Lb >= 2 && Lb <= 4) straight_diagonal(b, alpha, xi, yi);
          else looped_diagonal(lb, b, alpha, xi, yi);
          continue;
        }
        const T* xj = x + (jz - origin) * lb;
        T* yj = y + (jz - origin) * lb;
        if constexpr (Lb >= 2 && Lb <= 4) {
          straight_off(b, alpha, xi, xj, yi, yj);
        } else if constexpr (L == block_layout::column_major) {
          // Lines are the block's columns: they gather into y_j from x_i, scatter into y_i.
          looped_off(lb, b, alpha, xj, yj, xi, yi);
        } else {
          // Lines are the block's rows: they gather into y_i from x_j, scatter into y_j.
          looped_off(lb, b, alpha, xi, yi, xj, yj);
        }
      }
    }
  }
};

template <class T, class B, symmetric_member M>
void symmetric_product(const typename B::index* range_first, const typename B::index* range_last, const void*,
                       const typename B::index* block_size, const T* alpha, const T* block_values,
                       const typename B::index* block_columns, const typename B::index* block_row_begin,
                       const typename B::index* block_row_end, const T* x, T* y) {
  using I = typename B::index;
  const i64 lb = load(block_size);
  const i64 first = load(range_first), last = load(range_last);
  if (last < first || lb < 1) return;  // an empty range reads no array
  const bsr_blocks<I> A(block_columns, block_row_begin, block_row_end, lb, M.storage.column_base);
  const T a = load(alpha);
  switch (lb) {
    case 2: return symmetric_blocks<T, I, M, 2>::run(first, last, lb, A, a, block_values, x, y);
    case 3: return symmetric_blocks<T, I, M, 3>::run(first, last, lb, A, a, block_values, x, y);
    case 4: return symmetric_blocks<T, I, M, 4>::run(first, last, lb, A, a, block_values, x, y);
    case 5: return symmetric_blocks<T, I, M, 5>::run(first, last, lb, A, a, block_values, x, y);
    case 6: return symmetric_blocks<T, I, M, 6>::run(first, last, lb, A, a, block_values, x, y);
    default: return symmetric_blocks<T, I, M, 0>::run(first, last, lb, A, a, block_values, x, y);
  }
}

}  // namespace vek::sparse::bsr
