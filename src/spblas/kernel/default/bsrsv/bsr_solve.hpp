// Block triangular solves on BSR storage (sparse_core.hpp: bsr_blocks), every value type, both
// integer builds, in place:
//
//   block_product     acc += B*v for one lb x lb block B (the block-times-vector kernels);
//   row_solve         A X = B by block rows, forward over a lower, backward over an upper matrix;
//   column_solve      A^T X = B by block columns of A^T (a scatter from each solved block row),
//                     forward over an upper, backward over a lower matrix;
//   diagonal_divide   x := D^-1 x by the diagonal entries of the diagonal blocks.
//
// The storage form is the block layout: column-major blocks with block columns counted from 1 (the
// one-based form, x column-major when it holds several right-hand sides), or row-major blocks
// with block columns from 0 (the zero-based form, x row-major). Positions count from
// block_row_begin[0]; every position and element offset, row*ldx included, is formed in 64 bits,
// so the two integer builds give the same bits.
//
// Order of roundings (no fused operation; complex products vek::mul(block entry, x entry), sums
// part by part; nothing conjugated):
//
//   block_product, column-major: acc[r] += B(r,c)*v[c], c ascending, each product rounded into
//     acc[r] as it comes. Row-major: acc[r] + B(r,0)*v[0] + B(r,1)*v[1] + ... in order, except
//     for lb >= 8 in s, d and c over the first 8*floor(lb/8) columns (the rest added in order
//     after): d eight sums by column mod 8, the first from acc[r], combined
//     ((S0+S2) + (S4+S6)) + ((S1+S3) + (S5+S7)); s eight sums, H_k = S_k + S_(k+4), then
//     (H0+H2) + (H1+H3); c the even columns (from acc[r]) plus the odd columns (from 0).
//   row_solve, one vector, lb <= gather_bound: the blocks of a block row before the diagonal
//     (forward) or after it (backward) gathered in a stack vector by block_product, in increasing
//     position, then subtracted once; lb above the bound, and the zero-based form with several
//     right-hand sides: each product B(r,c)*x_k[c] subtracted from x_i[r] as it is formed, along
//     the block's contiguous lines (column-major: c outer, r inner; row-major: r outer, c inner),
//     a row of x of column_count entries at a time in the array path. The one-based form solves
//     several right-hand sides column after column, each as one vector.
//     The diagonal block D: forward, for t ascending x_i[t] -= D(t,s)*x_i[s] for s = 0 .. t-1,
//     then x_i[t] / D(t,t); backward, for t descending, s = t+1 .. lb-1, then the division.
//   column_solve: x_i solved first with D^T (one-based: x_i[h] - D(0,h)x_i[0] - ... then / D(h,h),
//     forward h ascending with the terms ascending, backward h descending with the terms
//     h+1 .. lb-1 ascending; zero-based: y = x_i[h] / D(h,h), then x_i[c] -= D(h,c)*y, forward for
//     c > h, backward for c < h, h descending), then every other block B of the row applied as
//     x_k[c] -= B(r,c)*x_i[r], one product at a time: the lines of B ascending (forward) or
//     descending (backward) and along each line ascending; blocks in increasing (forward) or
//     decreasing (backward) position.
//   Divisions (sparse_divide.hpp): s and d exact, c through double, z through the 80-bit format.
//     Single precision takes the refined reciprocal for the first 8*floor(n/8) entries of a row of
//     x in the zero-based column solve's array path and in diagonal_divide (a row of x there, or
//     the lb diagonal entries of a block for one vector); every other entry is divided exactly.
//
// Block sizes 1, 2, 3, 4 and 8 run as compile-time instances of the same loops (straight-line code,
// the same operations in the same order); other sizes read lb at run time. Divisions take two
// (double) or four (float) lanes at a time where the entries are contiguous, each lane one IEEE
// division (or the refined quotient) of its own.
//
// A missing diagonal block (non-unit): the block that the search ends on is the diagonal block
// only when it lies in the block row and in the row's own block column; otherwise every entry of
// the block row is divided by zero (IEEE infinities, NaN for 0/0 and on the refined path), no
// substitution term is formed, and the row's other blocks are applied as usual. No position
// outside the row is ever read: every search is bounded by the row's own positions.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"
#include "spblas/kernel/default/sparse_core.hpp"
#include "spblas/kernel/default/sparse_divide.hpp"

namespace vek::sparse::bsrsv {

// The block columns of the column-major form count from 1, those of the row-major form from 0.
template <block_layout L>
inline constexpr i64 column_base = L == block_layout::column_major ? 1 : 0;

// The largest block whose off-diagonal sums are gathered on the stack; larger blocks subtract
// each product directly, so that no block size reaches past the work vector.
inline constexpr i64 gather_bound = 8;

// f(k) for k = lo .. hi-1 in increasing order: straight-line code for a compile-time block size Lb
// (0 <= lo <= hi <= Lb), a loop for Lb = 0. Either way the same calls in the same order.
template <int Lb, class F>
VEK_INLINE void each(i64 lo, i64 hi, F&& f) {
  if constexpr (Lb > 0) {
    static_for<Lb>([&](auto k) VEK_INLINE_LAMBDA {
      if (k >= lo && k < hi) f(i64{k});
    });
  } else {
    for (i64 k = lo; k < hi; ++k) f(k);
  }
}

// Entry (r, c) of the block at b.
template <block_layout L, class T>
VEK_INLINE T entry(const T* b, i64 r, i64 c, i64 lb) {
  return load(b, bsr_blocks<std::int64_t>::entry<L>(r, c, lb));
}

// ---------------------------------------------------------------------------------------------
// The block times a vector
// ---------------------------------------------------------------------------------------------

// s + b[0]*v[0] + ... + b[n-1]*v[n-1] in the order of the row-major kernel (file comment).
template <int Lb, class T>
VEK_INLINE T line_sum(T s, const T* b, const T* v, i64 n) {
  i64 c = 0;
  if constexpr (!std::is_same_v<T, vek_complex16>) {
    const i64 n8 = n & ~i64{7};
    if (n8 > 0) {
      if constexpr (std::is_same_v<T, vek_complex8>) {
        T even = s, odd = zero_of<T>();
        for (; c < n8; c += 2) {
          even = add(even, mul(load(b, c), load(v, c)));
          odd = add(odd, mul(load(b, c + 1), load(v, c + 1)));
        }
        s = add(even, odd);
      } else {
        T p[8];
        p[0] = s;
        for (int k = 1; k < 8; ++k) p[k] = zero_of<T>();
        for (; c < n8; c += 8) static_for<8>([&](auto k) VEK_INLINE_LAMBDA { p[k] = add(p[k], mul(load(b, c + k), load(v, c + k))); });
        if constexpr (std::is_same_v<T, double>) {
          s = add(add(add(p[0], p[2]), add(p[4], p[6])), add(add(p[1], p[3]), add(p[5], p[7])));
        } else {
          const T h0 = add(p[0], p[4]), h1 = add(p[1], p[5]), h2 = add(p[2], p[6]), h3 = add(p[3], p[7]);
          s = add(add(h0, h2), add(h1, h3));
        }
      }
    }
  }
  each<(Lb < 8 ? Lb : 0)>(c, n, [&](i64 e) VEK_INLINE_LAMBDA { s = add(s, mul(load(b, e), load(v, e))); });
  return s;
}

// acc[0 .. lb-1] += B*v, B the block at b in layout L, v the lb entries at v.
template <class T, block_layout L, int Lb = 0>
VEK_INLINE void block_product(i64 lb, const T* b, const T* v, T* acc) {
  constexpr int per = std::is_same_v<T, float> ? 4 : std::is_same_v<T, double> ? 2 : 0;
  if constexpr (L == block_layout::column_major && per > 0 && Lb > 0 && Lb % per == 0) {
    // A column-major block of a compile-time size: per rows to a register, the column's entry
    // broadcast; each lane is acc[r] + B(r,c)*v[c], c ascending, as below.
    using R = sse::reg<T>;
    R a[Lb / per];
    static_for<Lb / per>([&](auto h) VEK_INLINE_LAMBDA { a[h] = sse::loadu_as<T>(acc + per * h); });
    static_for<Lb>([&](auto c) VEK_INLINE_LAMBDA {
      const R vc = sse::splat(load(v, c));
      static_for<Lb / per>([&](auto h) VEK_INLINE_LAMBDA {
        a[h] = sse::add(a[h], sse::mul(sse::loadu_as<T>(b + c * Lb + per * h), vc));
      });
    });
    static_for<Lb / per>([&](auto h) VEK_INLINE_LAMBDA { sse::storeu_as(acc + per * h, a[h]); });
  } else if constexpr (L == block_layout::row_major && per > 0 && Lb > 0 && Lb < 8 && Lb % per == 0) {
    // A row-major block of a compile-time size below 8 (in-order row sums): per rows to a
    // register, the lanes of column c gathered from the rows; each lane is
    // acc[r] + B(r,0)*v[0] + B(r,1)*v[1] + ..., as in line_sum.
    using R = sse::reg<T>;
    static_for<Lb / per>([&](auto h) VEK_INLINE_LAMBDA {
      const T* rows = b + per * h * Lb;
      R a = sse::loadu_as<T>(acc + per * h);
      static_for<Lb>([&](auto c) VEK_INLINE_LAMBDA {
        R col;
        if constexpr (per == 2) col = sse::set_lanes(load(rows, c), load(rows, Lb + c));
        else col = sse::set_lanes(load(rows, c), load(rows, Lb + c), load(rows, 2 * Lb + c), load(rows, 3 * Lb + c));
        a = sse::add(a, sse::mul(col, sse::splat(load(v, c))));
      });
      sse::storeu_as(acc + per * h, a);
    });
  } else if constexpr (L == block_layout::column_major) {
    each<Lb>(0, lb, [&](i64 c) VEK_INLINE_LAMBDA {
      const T vc = load(v, c);
      const T* line = b + c * lb;
      each<Lb>(0, lb, [&](i64 r) VEK_INLINE_LAMBDA { store(acc, r, add(load(acc, r), mul(load(line, r), vc))); });
    });
  } else {
    each<Lb>(0, lb, [&](i64 r) VEK_INLINE_LAMBDA { store(acc, r, line_sum<Lb>(load(acc, r), b + r * lb, v, lb)); });
  }
}

// The exported kernel: offsets read at the build's width and widened.
template <class T, class I, block_layout L>
inline void block_times_vector(const I* block_size, const I* block_offset, const I* x_offset, const T* values,
                               const T* x, T* accumulator) {
  const i64 lb = load(block_size);
  if (lb <= 0) return;
  block_product<T, L>(lb, values + static_cast<i64>(load(block_offset)), x + static_cast<i64>(load(x_offset)),
                      accumulator);
}

// ---------------------------------------------------------------------------------------------
// Rows of x
// ---------------------------------------------------------------------------------------------
//
// Unknown r of the solve is a row: one element of a vector (vector_rows) or a run of `width`
// elements ld apart from the next row's (array_rows, a row of the row-major array). The solves
// act on rows only through these two operations, so one body serves both paths.

template <class T>
struct vector_rows {
  T* x;
  // x[r] := x[r] - w*x[s].
  VEK_INLINE void subtract(i64 r, T w, i64 s) const { store(x, r, sub(load(x, r), mul(w, load(x, s)))); }
  VEK_INLINE void divide(i64 r, T d) const { store(x, r, division::quotient(load(x, r), d)); }
  VEK_INLINE T at(i64 r) const { return load(x, r); }
  VEK_INLINE void set(i64 r, T v) const { store(x, r, v); }
};

template <class T>
struct array_rows {
  T* x;
  i64 width;
  i64 ld;
  i64 grouped;  // entries of a row divided on the refined path (single precision), a multiple of 8

  VEK_INLINE T* row(i64 r) const { return x + r * ld; }
  // Row r := row r - w*row s, entry by entry.
  VEK_INLINE void subtract(i64 r, T w, i64 s) const {
    T* t = row(r);
    const T* f = row(s);
    for (i64 j = 0; j < width; ++j) store(t, j, sub(load(t, j), mul(w, load(f, j))));
  }
  // Row r divided by d, read once for the row.
  VEK_INLINE void divide(i64 r, T d) const {
    T* t = row(r);
    i64 j = 0;
    if constexpr (std::is_same_v<T, float>) {
      const sse::f4 dv = sse::splat(d);
      for (; j < grouped; j += 4) sse::storeu_as(t + j, division::reciprocal_quotient(sse::loadu_as<float>(t + j), dv));
      for (; j + 4 <= width; j += 4) sse::storeu_as(t + j, sse::div(sse::loadu_as<float>(t + j), dv));
    } else if constexpr (std::is_same_v<T, double>) {
      const sse::d2 dv = sse::splat(d);
      for (; j + 2 <= width; j += 2) sse::storeu_as(t + j, sse::div(sse::loadu_as<double>(t + j), dv));
    }
    for (; j < width; ++j) store(t, j, division::quotient(load(t, j), d));
  }
};

// ---------------------------------------------------------------------------------------------
// The diagonal block
// ---------------------------------------------------------------------------------------------

enum class sweep : std::uint8_t { forward, backward };
// Which triangle of D a solve uses: D itself (row solves) or D^T (column solves).
enum class diagonal_op : std::uint8_t { plain, transposed };
// How a column solve forms its D^T substitution: each entry a difference of its terms before the
// division (dot), or each solved entry subtracted from the later ones at once (axpy).
enum class substitution : std::uint8_t { dot, axpy };

// The rows base .. base+lb-1 solved with the diagonal block at d (null: missing, every row divided
// by zero without terms).
template <class T, block_layout L, diagonal_op Op, sweep S, substitution F, int Lb, class Rows>
VEK_INLINE void solve_diagonal(const Rows& x, i64 base, const T* d, i64 lb) {
  if (d == nullptr) {
    each<Lb>(0, lb, [&](i64 t) VEK_INLINE_LAMBDA { x.divide(base + t, zero_of<T>()); });
    return;
  }
  // The coefficient of unknown s in equation t.
  const auto w = [&](i64 t, i64 s) VEK_INLINE_LAMBDA {
    return Op == diagonal_op::plain ? entry<L>(d, t, s, lb) : entry<L>(d, s, t, lb);
  };
  each<Lb>(0, lb, [&](i64 k) VEK_INLINE_LAMBDA {
    const i64 t = S == sweep::forward ? k : lb - 1 - k;
    const auto term = [&](i64 s) VEK_INLINE_LAMBDA { x.subtract(base + t, w(t, s), base + s); };
    const auto update = [&](i64 c) VEK_INLINE_LAMBDA { x.subtract(base + c, w(c, t), base + t); };
    if constexpr (F == substitution::dot) {
      if constexpr (S == sweep::forward) each<Lb>(0, t, term);
      else each<Lb>(t + 1, lb, term);
      x.divide(base + t, w(t, t));
    } else {
      x.divide(base + t, w(t, t));
      if constexpr (S == sweep::forward) each<Lb>(t + 1, lb, update);
      else each<Lb>(0, t, update);
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Off-diagonal blocks
// ---------------------------------------------------------------------------------------------

// Rows ti .. ti+lb-1 := themselves - B*(rows sk .. sk+lb-1), each product subtracted at once,
// along the contiguous lines of B.
template <class T, block_layout L, int Lb, class Rows>
VEK_INLINE void subtract_block(const Rows& x, i64 ti, const T* b, i64 sk, i64 lb) {
  each<Lb>(0, lb, [&](i64 line) VEK_INLINE_LAMBDA {
    each<Lb>(0, lb, [&](i64 e) VEK_INLINE_LAMBDA {
      const i64 r = L == block_layout::column_major ? e : line, c = L == block_layout::column_major ? line : e;
      x.subtract(ti + r, load(b, line * lb + e), sk + c);
    });
  });
}

// Rows tk .. tk+lb-1 := themselves - B^T*(rows si .. si+lb-1): x_k[c] -= B(r,c)*x_i[r], the lines
// of B ascending or descending (S), along each line ascending.
template <class T, block_layout L, sweep S, int Lb, class Rows>
VEK_INLINE void scatter_block(const Rows& x, i64 tk, const T* b, i64 si, i64 lb) {
  each<Lb>(0, lb, [&](i64 k) VEK_INLINE_LAMBDA {
    const i64 line = S == sweep::forward ? k : lb - 1 - k;
    each<Lb>(0, lb, [&](i64 e) VEK_INLINE_LAMBDA {
      const i64 r = L == block_layout::column_major ? e : line, c = L == block_layout::column_major ? line : e;
      x.subtract(tk + c, load(b, line * lb + e), si + r);
    });
  });
}

// ---------------------------------------------------------------------------------------------
// Row solves
// ---------------------------------------------------------------------------------------------

// Whether the block that a search ended on at q is block row i's diagonal block.
template <class I>
VEK_INLINE bool is_diagonal(const bsr_blocks<I>& A, i64 q, i64 last, i64 i) {
  return q < last && A.column(q) == i;
}

// The sweeps are inlined into the exported routine in an optimised build (lb = 4 loses a quarter
// of its speed otherwise) and stay functions of their own unoptimised, where one function holding
// every block-size instance of the straight-line code needs gigabytes of compiler memory. The
// order of operations is the same either way.
#ifdef __OPTIMIZE__
#define VEK_INLINE_OPTIMISED VEK_INLINE
#else
#define VEK_INLINE_OPTIMISED inline
#endif

// One sweep of A X = B over the rows x (block rows 0 .. m-1, zero-based here).
template <class T, class I, block_layout L, sweep S, bool Gather, int Lb, class Rows>
VEK_INLINE_OPTIMISED void row_sweep(const bsr_blocks<I>& A, i64 m, bool unit, const T* values, const Rows& x) {
  const i64 lb = Lb > 0 ? Lb : A.lb, size = lb * lb;
  T work[gather_bound];
  // The blocks at positions from .. to-1 applied to block row i.
  const auto apply = [&](i64 i, i64 from, i64 to) VEK_INLINE_LAMBDA {
    if constexpr (Gather) {
      each<Lb>(0, lb, [&](i64 t) VEK_INLINE_LAMBDA { work[t] = zero_of<T>(); });
      for (i64 p = from; p < to; ++p) block_product<T, L, Lb>(lb, values + p * size, x.x + A.column(p) * lb, work);
      each<Lb>(0, lb, [&](i64 t) VEK_INLINE_LAMBDA { x.set(i * lb + t, sub(x.at(i * lb + t), work[t])); });
    } else {
      for (i64 p = from; p < to; ++p) subtract_block<T, L, Lb>(x, i * lb, values + p * size, A.column(p) * lb, lb);
    }
  };
  for (i64 k = 0; k < m; ++k) {
    const i64 i = S == sweep::forward ? k : m - 1 - k;
    const i64 first = A.first(i + 1), last = A.last(i + 1);
    i64 q = first;
    if constexpr (S == sweep::forward) {
      while (q < last && A.column(q) < i) ++q;
      apply(i, first, q);
      if (!unit)
        solve_diagonal<T, L, diagonal_op::plain, sweep::forward, substitution::dot, Lb>(
            x, i * lb, is_diagonal(A, q, last, i) ? values + q * size : nullptr, lb);
    } else {
      while (q < last && A.column(q) < i) ++q;
      const bool stored = is_diagonal(A, q, last, i);
      const T* d = stored ? values + q * size : nullptr;
      if (stored) ++q;
      apply(i, q, last);
      if (!unit) solve_diagonal<T, L, diagonal_op::plain, sweep::backward, substitution::dot, Lb>(x, i * lb, d, lb);
    }
  }
}

// The block sizes with straight-line loops: compile-time instances (Lb) of the same sweep; Lb = 0
// reads lb at run time.
template <class F>
VEK_INLINE void with_block_size(i64 lb, F&& f) {
  switch (lb) {
    case 1: return f(std::integral_constant<int, 1>{});
    case 2: return f(std::integral_constant<int, 2>{});
    case 3: return f(std::integral_constant<int, 3>{});
    case 4: return f(std::integral_constant<int, 4>{});
    case 8: return f(std::integral_constant<int, 8>{});
    default: return f(std::integral_constant<int, 0>{});
  }
}

template <class T, class I, block_layout L, class Rows>
VEK_INLINE void row_sweeps(const bsr_blocks<I>& A, i64 m, bool lower, bool unit, const T* values, const Rows& x) {
  with_block_size(A.lb, [&](auto size) VEK_INLINE_LAMBDA {
    constexpr int Lb = decltype(size)::value;
    constexpr bool vector = std::is_same_v<Rows, vector_rows<T>>;
    if (vector && A.lb <= gather_bound) {
      if (lower) row_sweep<T, I, L, sweep::forward, vector, Lb>(A, m, unit, values, x);
      else row_sweep<T, I, L, sweep::backward, vector, Lb>(A, m, unit, values, x);
    } else {
      if (lower) row_sweep<T, I, L, sweep::forward, false, Lb>(A, m, unit, values, x);
      else row_sweep<T, I, L, sweep::backward, false, Lb>(A, m, unit, values, x);
    }
  });
}

// The exported row solve: ldx is read on every call; column_count 1 is one vector, any other value
// the array (column-major, solved column by column, in the one-based form; row-major in the
// zero-based form), nothing for a value of 0 or less.
template <class T, class I, block_layout L>
inline void row_solve(const I* triangle_flag, const I* nonunit_flag, const I* block_row_count, const I* column_count,
                      const I* block_size, const T* values, const I* columns, const I* block_row_begin,
                      const I* block_row_end, T* x, const I* ldx_) {
  const i64 ldx = load(ldx_);
  const i64 m = load(block_row_count), n = load(column_count), lb = load(block_size);
  if (m <= 0 || lb <= 0 || n <= 0) return;
  const bool lower = load(triangle_flag) != 0, unit = load(nonunit_flag) == 0;
  const bsr_blocks<I> A(columns, block_row_begin, block_row_end, lb, column_base<L>);
  if (n == 1) {
    row_sweeps<T, I, L>(A, m, lower, unit, values, vector_rows<T>{x});
  } else if constexpr (L == block_layout::column_major) {
    for (i64 j = 0; j < n; ++j) row_sweeps<T, I, L>(A, m, lower, unit, values, vector_rows<T>{x + j * ldx});
  } else {
    row_sweeps<T, I, L>(A, m, lower, unit, values, array_rows<T>{x, n, ldx, 0});
  }
}

// ---------------------------------------------------------------------------------------------
// Column solves
// ---------------------------------------------------------------------------------------------

// One sweep of A^T X = B.
template <class T, class I, block_layout L, sweep S, int Lb, class Rows>
VEK_INLINE_OPTIMISED void column_sweep(const bsr_blocks<I>& A, i64 m, bool unit, const T* values, const Rows& x) {
  const i64 lb = Lb > 0 ? Lb : A.lb, size = lb * lb;
  constexpr substitution F = L == block_layout::column_major ? substitution::dot : substitution::axpy;
  const auto scatter = [&](i64 i, i64 p) VEK_INLINE_LAMBDA {
    scatter_block<T, L, S, Lb>(x, A.column(p) * lb, values + p * size, i * lb, lb);
  };
  for (i64 k = 0; k < m; ++k) {
    const i64 i = S == sweep::forward ? k : m - 1 - k;
    const i64 first = A.first(i + 1), last = A.last(i + 1);
    if constexpr (S == sweep::forward) {
      if (last <= first) continue;  // an empty block row: x_i stays, nothing is applied
      i64 q = first;
      while (q < last && A.column(q) < i) ++q;
      const bool stored = is_diagonal(A, q, last, i);
      if (!unit)
        solve_diagonal<T, L, diagonal_op::transposed, S, F, Lb>(x, i * lb, stored ? values + q * size : nullptr, lb);
      if (stored) ++q;
      for (i64 p = q; p < last; ++p) scatter(i, p);
    } else {
      // The last block, counting back, whose block column is i or less; first - 1 when none.
      i64 q = last <= first ? first - 1 : last - 1;
      while (q >= first && A.column(q) > i) --q;
      const bool stored = q >= first && A.column(q) == i;
      if (!unit)
        solve_diagonal<T, L, diagonal_op::transposed, S, F, Lb>(x, i * lb, stored ? values + q * size : nullptr, lb);
      if (stored) --q;
      for (i64 p = q; p >= first; --p) scatter(i, p);
    }
  }
}

// The exported column solve. The one-based form reads ldx and block_row_begin[0] on entry and
// solves several right-hand sides column by column; the zero-based form reads ldx only for the
// array, whose rows it solves together.
template <class T, class I, block_layout L>
inline void column_solve(const I* triangle_flag, const I* nonunit_flag, const I* block_row_count,
                         const I* column_count, const I* block_size, const T* values, const I* columns,
                         const I* block_row_begin, const I* block_row_end, T* x, const I* ldx_) {
  i64 ldx = 0;
  if constexpr (L == block_layout::column_major) {
    ldx = load(ldx_);
    (void)load(block_row_begin);
  }
  const i64 m = load(block_row_count), n = load(column_count), lb = load(block_size);
  if (m <= 0 || lb <= 0 || n <= 0) return;
  const bool upper = load(triangle_flag) != 0, unit = load(nonunit_flag) == 0;
  const bsr_blocks<I> A(columns, block_row_begin, block_row_end, lb, column_base<L>);
  const auto run = [&](const auto& rows) VEK_INLINE_LAMBDA {
    with_block_size(lb, [&](auto size) VEK_INLINE_LAMBDA {
      constexpr int Lb = decltype(size)::value;
      if (upper) column_sweep<T, I, L, sweep::forward, Lb>(A, m, unit, values, rows);
      else column_sweep<T, I, L, sweep::backward, Lb>(A, m, unit, values, rows);
    });
  };
  if (n == 1) {
    run(vector_rows<T>{x});
  } else if constexpr (L == block_layout::column_major) {
    for (i64 j = 0; j < n; ++j) run(vector_rows<T>{x + j * ldx});
  } else {
    ldx = load(ldx_);
    run(array_rows<T>{x, n, ldx, std::is_same_v<T, float> ? n / 8 * 8 : 0});
  }
}

// ---------------------------------------------------------------------------------------------
// Division by the diagonal of the diagonal blocks
// ---------------------------------------------------------------------------------------------

// The first block of block row i (in storage order) in block column i; -1 when none.
template <class I>
VEK_INLINE i64 find_diagonal(const bsr_blocks<I>& A, i64 i) {
  const i64 last = A.last(i + 1);
  for (i64 p = A.first(i + 1); p < last; ++p)
    if (A.column(p) == i) return p;
  return -1;
}

// Block rows 0 .. m-1: x (one vector, or the rows of the row-major array when n > 1) divided by
// the diagonal entries; a block row without its diagonal block divides by zero.
template <class T, class I>
VEK_INLINE void divide_by_diagonal(const bsr_blocks<I>& A, i64 m, i64 n, const T* values, T* x, i64 ldx) {
  const i64 lb = A.lb;
  const i64 grouped = std::is_same_v<T, float> ? (n == 1 ? lb : n) / 8 * 8 : 0;
  const array_rows<T> rows{x, n, ldx, grouped};
  for (i64 i = 0; i < m; ++i) {
    const i64 p = find_diagonal(A, i);
    const auto d = [&](i64 j) VEK_INLINE_LAMBDA {
      return p < 0 ? zero_of<T>() : load(values, A.values_at(p) + j * (lb + 1));
    };
    if (n == 1) {
      T* const seg = x + i * lb;
      i64 j = 0;
      // Several lanes at a time, each lane the quotient of its own divisor.
      if constexpr (std::is_same_v<T, float>) {
        for (; j + 4 <= lb; j += 4) {
          const sse::f4 dv = sse::set_lanes(d(j), d(j + 1), d(j + 2), d(j + 3)), xv = sse::loadu_as<float>(seg + j);
          sse::storeu_as(seg + j, j < grouped ? division::reciprocal_quotient(xv, dv) : sse::div(xv, dv));
        }
      } else if constexpr (std::is_same_v<T, double>) {
        for (; j + 2 <= lb; j += 2) sse::storeu_as(seg + j, sse::div(sse::loadu_as<double>(seg + j), sse::set_lanes(d(j), d(j + 1))));
      }
      for (; j < lb; ++j) {
        T* e = seg + j;
        if constexpr (std::is_same_v<T, float>)
          store(e, j < grouped ? division::reciprocal_quotient(load(e), d(j)) : division::quotient(load(e), d(j)));
        else
          store(e, division::quotient(load(e), d(j)));
      }
    } else {
      for (i64 j = 0; j < lb; ++j) rows.divide(i * lb + j, d(j));
    }
  }
}

// The one-based form: nothing when m <= 0 or nonunit_flag is 0.
template <class T, class I>
inline void invdiag_one_based(const I* block_row_count, const I* nonunit_flag, const I* block_size, const T* values,
                              const I* columns, const I* block_row_begin, const I* block_row_end, T* x) {
  const i64 m = load(block_row_count);
  if (m == 0 || load(nonunit_flag) == 0 || m < 0) return;
  const i64 lb = load(block_size);
  if (lb <= 0) return;
  const bsr_blocks<I> A(columns, block_row_begin, block_row_end, lb, 1);
  divide_by_diagonal(A, m, 1, values, x, 0);
}

// The zero-based form: ldx read first; nothing when m or column_count is 0 or less.
template <class T, class I>
inline void invdiag_zero_based(const I* block_row_count, const I* column_count, const I* block_size, const T* values,
                               const I* columns, const I* block_row_begin, const I* block_row_end, T* x,
                               const I* ldx) {
  const i64 ld = load(ldx);
  const i64 m = load(block_row_count), n = load(column_count);
  if (m == 0 || n == 0 || m < 0 || n < 0) return;
  const i64 lb = load(block_size);
  if (lb <= 0) return;
  const bsr_blocks<I> A(columns, block_row_begin, block_row_end, lb, 0);
  divide_by_diagonal(A, m, n, values, x, ld);
}

}  // namespace vek::sparse::bsrsv
