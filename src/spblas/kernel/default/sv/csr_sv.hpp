// Sparse CSR triangular and diagonal solves, op(A)·X = B in place, both index bases, both integer
// builds, the four value types: one right-hand side (`__svout_seq`, the whole problem on the
// calling thread) and many right-hand sides (`__smout_par`, one call per thread over a one-based
// inclusive range of right-hand sides of one dense C).
//
//   base one   (csr1 ... f)  one-based columns; C column-major, element (r, j) at (j-1)*ldc + (r-1)
//   base zero  (csr0 ... c)  zero-based columns; C row-major, element (r, j) at (r-1)*ldc + (j-1)
//
// Rows are numbered 1..m here in both bases; a zero-based column c is column c + 1. Positions are
// relative to row_begin[0] (rows<I>, csr_common.hpp), formed at the build's width; element
// addresses of x and C, and the size of the work vector, in 64 bits in both builds.
//
// Kinds: operation n (A), s (conj(A)), t (A^T), c (A^H), each with the triangle l/u and the
// diagonal n (stored) or u (unit), and the diagonal kinds nd (alpha·inv(D)) and cd
// (alpha·inv(conj(D))). The conjugated kinds (s, c, cd) use every stored value they read, the
// divisor included, conjugated; that is their only difference from their partners.
//
// Search for the diagonal position D of row i, over the row's offsets [b, e):
//   forward (nd, cd, n, s, and the upper t, c kinds): the first offset whose column is >= i, else e;
//   backward (the lower t, c kinds): the highest offset whose column is <= i, else b - 1.
// Stretch of entries each kind uses (no column in it is compared with i):
//   lower n, s   [b, D)                  upper n, s   non-unit (D, e), unit [D or D+1, e)
//   lower t, c   non-unit [b, D), unit [b, D] less D when its column is i
//   upper t, c   non-unit (D, e), unit [D or D+1, e)          (D+1 when D's column is i)
// A unit kind reads no value at D and tests no column outside the row. A dividing kind whose
// search leaves the row (an empty row, or no entry on the searched side of the diagonal) has no
// stored divisor: its divisor is zero, taken through the kind's own arithmetic (an IEEE division,
// reciprocal or complex quotient by zero), and nothing outside the row is read.
//
// Row order: nd, cd, lower n, s and upper t, c ascend 1..m; upper n, s and lower t, c descend. The
// ascending row loops run in blocks (10000 rows for lower n, s and the one-vector upper t, c; 2000
// for the many-right-hand-side upper t, c), the descending upper n, s in blocks of 2000, the last
// block absorbing the remainder; the rows are taken in exactly the order above either way.
//
// Floating-point order (every operation one rounding in the element type unless said; nothing
// fused, the tree builds with -ffp-contract=off):
//   complex product f·y = (f.re*y.re - f.im*y.im, f.re*y.im + f.im*y.re)         (vek::mul)
//   gather sum S of the n, s kinds: lower one running sum from +0 in position order, each entry as
//     the forward search passes it; upper in the positional lanes of sum_lanes below (groups of G
//     entries, offset k into lane k mod L, lanes from +0 joined after the last whole group, the
//     rest added one at a time; fewer than G entries: one running sum from +0);
//   n, s row: t := x_i - S, then non-unit x_i := t / d (one-vector solves; the fallback path of
//     the real lower many-right-hand-side kinds) or x_i := t * r with r := 1 / d rounded once per
//     row (the other many-right-hand-side paths); unit x_i := t;
//   t, c row: non-unit x_i := x_i / d, stored; then every stretch entry (c, v) in order (lower:
//     highest position first; upper: lowest first) x_c := x_c + v * (-x_i), one entry at a time;
//   nd, cd row: q := alpha / d rounded, then x_i := q * x_i.
// Real division is IEEE division. Complex division is the quotient below; the complex reciprocal
// is the quotient of (1, 0), whose products with 1 and 0 are formed as written.
//   z: in the x87 80-bit format (its control word as the caller left it): s := g*g + h*h,
//      r := 1 / s, re := (u*g + w*h) * r, im := (w*g - u*h) * r, each part rounded once to double;
//   c: in double from the exactly widened operands: re := (u*g + w*h) / (g*g + h*h), im := (w*g -
//      u*h) / (g*g + h*h), each part rounded once to float.
// The squared modulus lives in the wider exponent range, so no finite divisor overflows it.
//
// Many right-hand sides: the row walk is the one-vector walk; each right-hand side j of the range
// is solved by itself, in ascending j, with the row's search made once for a group of right-hand
// sides. Since no operation of one right-hand side reads another, the groups change no result:
// C by rows takes the whole range per walk (the t, c updates eight right-hand sides at a time,
// along a row of C), C by columns one (upper n, s) or two (t, c, and the lower n, s with the work
// vector) right-hand sides per walk, so that the columns a walk touches stay in cache. The lower
// n, s kinds take a work vector of n elements (vek_serv_allocate(n * element size, 128), held by
// vek::scratch, released as the call's last action on every path, also for an empty range or
// m < 1): per row work_j := 0, each stretch entry a added as work_j := work_j + a * x_(c, j) for
// every j of the group, then the finish. Without the work vector (a null block) the columns are
// the outer loop and each column is solved as by the one-vector walk with the finish of its path.
// Only the elements of rows 1..m and right-hand sides range_first..range_last are read or written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/scratch.hpp"
#include "spblas/kernel/default/csr_common.hpp"
#include "spblas/kernel/default/mv/csr_mv_common.hpp"

namespace vek::csr::sv {

// ---------------------------------------------------------------------------------------------
// Index bases and layouts of C
// ---------------------------------------------------------------------------------------------

// Whether the rows of one right-hand side are adjacent elements (x, and C by columns) or ldc apart
// (C by rows).
enum class rows_apart : std::uint8_t { adjacent, strided };

// One-based columns, C by columns (csr1 ... f).
struct base_one {
  static constexpr rows_apart layout = rows_apart::adjacent;
  static constexpr char digit = '1';
  static constexpr i64 column_shift = 0;  // added to a stored column to make it one-based
  // Offset of C(r, j) (r, j one-based) and the distance between rows r and r + 1 of one column.
  static i64 column_start(i64 j, i64 ldc) { return (j - 1) * ldc; }
  static i64 row_stride(i64) { return 1; }
  static i64 column_step(i64 ldc) { return ldc; }
  // The real many-right-hand-side upper gather sums of type d take eight lanes, as the one-vector
  // solves do.
  static constexpr bool many_real_sums_in_four = false;
};

// Zero-based columns, C by rows (csr0 ... c).
struct base_zero {
  static constexpr rows_apart layout = rows_apart::strided;
  static constexpr char digit = '0';
  static constexpr i64 column_shift = 1;
  static i64 column_start(i64 j, i64) { return j - 1; }
  static i64 row_stride(i64 ldc) { return ldc; }
  static i64 column_step(i64) { return 1; }
  // The real many-right-hand-side upper gather sums take four lanes for type d too.
  static constexpr bool many_real_sums_in_four = true;
};

// ---------------------------------------------------------------------------------------------
// The kinds
// ---------------------------------------------------------------------------------------------

// One-vector solve or per-thread body of many right-hand sides: the finish of the non-unit
// n, s rows and the lane scheme of their upper sums depend on it.
enum class shape : std::uint8_t { one_vector, many };
// How the non-unit n, s rows finish: dividing by d, or multiplying by r = 1 / d formed once.
enum class finish : std::uint8_t { divide, reciprocal };

// Lanes of the upper gather sums: lane_scheme (csr_mv_common.hpp) of the value type, except the
// real d many-right-hand-side sums of the zero-based base, which take groups of four in four lanes.
template <class T, class Base, shape S>
struct sum_lanes {
  static constexpr bool four = S == shape::many && Base::many_real_sums_in_four && !is_complex_v<T>;
  static constexpr int group = four ? 4 : lane_scheme<T>::group;
  static constexpr int lanes = four ? 4 : lane_scheme<T>::lanes;
};

// ---------------------------------------------------------------------------------------------
// Quotient
// ---------------------------------------------------------------------------------------------

// t / e for real values: one IEEE division.
VEK_INLINE float quotient(float t, float e) { return t / e; }
VEK_INLINE double quotient(double t, double e) { return t / e; }

// (u, w) / (g, h) for double complex, in the x87 extended format through the reciprocal of the
// squared modulus; each part rounded once to double.
inline vek_complex16 quotient(vek_complex16 t, vek_complex16 e) {
  const long double u = t.re, w = t.im, g = e.re, h = e.im;
  const long double s = g * g + h * h;
  const long double r = 1.0L / s;
  const long double re = (u * g + w * h) * r;
  const long double im = (w * g - u * h) * r;
  return vek_complex16{static_cast<double>(re), static_cast<double>(im)};
}

// (u, w) / (g, h) for single complex, in double with two true divisions (the products of the
// widened operands are exact); each part rounded once to float.
inline vek_complex8 quotient(vek_complex8 t, vek_complex8 e) {
  const double u = t.re, w = t.im, g = e.re, h = e.im;
  const double re = (u * g + w * h) / (g * g + h * h);
  const double im = (w * g - u * h) / (g * g + h * h);
  return vek_complex8{static_cast<float>(re), static_cast<float>(im)};
}

// 1 / e: for complex values the quotient of (1, 0), formed as written (1·g + 0·h, 0·g - 1·h), so
// an infinite or NaN part of e reaches r.
template <class T>
VEK_INLINE T reciprocal(T e) {
  return quotient(one_of<T>(), e);
}

// ---------------------------------------------------------------------------------------------
// One row of the matrix
// ---------------------------------------------------------------------------------------------

// The stored entries of a matrix, the columns made one-based, the values conjugated in the
// conjugated kinds.
template <class T, class I, class Base, bool Conj>
struct matrix {
  const T* values;
  const I* cols;
  rows<I> rs;

  i64 column(I p) const { return static_cast<i64>(load(cols, p)) + Base::column_shift; }
  T value(I p) const { return conj_if<Conj>(load(values, p)); }
};

// The offsets [b, e) of row i (e = b for an empty row).
template <class I>
struct row_span {
  I b, e;
};
template <class T, class I, class Base, bool Conj>
VEK_INLINE row_span<I> span_of(const matrix<T, I, Base, Conj>& a, i64 i) {
  const I r = static_cast<I>(i);
  const I b = a.rs.first(r), k = a.rs.count(r);
  return {b, k > 0 ? static_cast<I>(b + k) : b};
}

// Forward search: the first offset of [b, e) whose column is >= i, else e.
template <class M, class I>
VEK_INLINE I forward_search(const M& a, row_span<I> s, i64 i) {
  I p = s.b;
  while (p < s.e && a.column(p) < i) ++p;
  return p;
}
// Backward search: the highest offset of [b, e) whose column is <= i, else b - 1.
template <class M, class I>
VEK_INLINE I backward_search(const M& a, row_span<I> s, i64 i) {
  I p = static_cast<I>(s.e - 1);
  while (p >= s.b && a.column(p) > i) --p;
  return p;
}

// The divisor at D: the stored value when the search stayed inside the row, else zero.
template <class M, class I>
VEK_INLINE auto divisor(const M& a, row_span<I> s, I d) {
  using T = decltype(a.value(d));
  return (d >= s.b && d < s.e) ? a.value(d) : zero_of<T>();
}

// The stretch [lo, hi) of a kind, from its search result D.
template <uplo U, diag D, opt::trans O, class M, class I>
VEK_INLINE row_span<I> stretch_of(const M& a, row_span<I> s, I d, i64 i) {
  const bool inside = d >= s.b && d < s.e;
  if constexpr (O == opt::trans::n && is_lower(U)) {
    return {s.b, d};
  } else if constexpr (O != opt::trans::n && is_lower(U)) {
    if constexpr (!is_unit(D)) return {s.b, static_cast<I>(d < s.b ? s.b : d)};
    else return {s.b, static_cast<I>(inside && a.column(d) != i ? d + 1 : (d < s.b ? s.b : d))};
  } else {  // upper, either operation: forward search
    if constexpr (!is_unit(D)) return {static_cast<I>(inside ? d + 1 : s.e), s.e};
    else return {static_cast<I>(inside && a.column(d) == i ? d + 1 : d), s.e};
  }
}

// ---------------------------------------------------------------------------------------------
// One right-hand side as a strided view
// ---------------------------------------------------------------------------------------------

// x_r for r = 1..m: element (r - 1) * stride of base (stride 1 when the rows are adjacent).
template <class T, rows_apart R>
struct view {
  using value = T;
  T* base;
  i64 stride;
  i64 offset(i64 r) const {
    if constexpr (R == rows_apart::adjacent) return r - 1;
    else return (r - 1) * stride;
  }
  T at(i64 r) const { return load(base, offset(r)); }
  void set(i64 r, T v) const { store(base, offset(r), v); }
};

// The upper gather sum over [lo, hi): positional lanes of G entries, offset k into lane k mod L.
template <int G, int L, class M, class V, class I>
inline typename V::value lane_sum(const M& a, const V& x, row_span<I> st) {
  using T = typename V::value;
  T s = zero_of<T>();
  const I k = static_cast<I>(st.e - st.b);
  I p = st.b;
  if (k >= G) {
    T lane[L];
    for (int j = 0; j < L; ++j) lane[j] = zero_of<T>();
    const I groups_end = static_cast<I>(st.b + (k - k % G));
    for (; p < groups_end; p += G) {
#pragma GCC unroll 8
      for (int j = 0; j < G; ++j) lane[j % L] = add(lane[j % L], mul(a.value(p + j), x.at(a.column(p + j))));
    }
    s = join_lanes<T, L>(lane);
  }
  for (; p < st.e; ++p) s = add(s, mul(a.value(p), x.at(a.column(p))));
  return s;
}

// The scatter of a transposed row: x_c := x_c + v * (-t) over the stretch, one entry at a time
// (a repeated column gets every one of its terms), highest position first in the lower kinds.
template <uplo U, class M, class V, class I, class T>
VEK_INLINE void scatter(const M& a, const V& x, row_span<I> st, T t) {
  const T w = neg(t);
  if constexpr (is_lower(U)) {
    for (I p = static_cast<I>(st.e - 1); p >= st.b; --p) {
      const i64 c = a.column(p);
      x.set(c, add(x.at(c), mul(a.value(p), w)));
    }
  } else {
    for (I p = st.b; p < st.e; ++p) {
      const i64 c = a.column(p);
      x.set(c, add(x.at(c), mul(a.value(p), w)));
    }
  }
}

// Rows 1..m in blocks of S (the last absorbing the remainder), ascending or descending; f(i).
template <bool Ascending, class F>
VEK_INLINE void walk_rows(i64 m, i64 block, F&& f) {
  const i64 size = m < block ? m : block;
  const i64 blocks = m / size;
  if constexpr (Ascending) {
    for (i64 k = 0; k < blocks; ++k) {
      const i64 hi = k + 1 == blocks ? m : (k + 1) * size;
      for (i64 i = k * size + 1; i <= hi; ++i) f(i);
    }
  } else {
    for (i64 k = blocks - 1; k >= 0; --k) {
      const i64 hi = k + 1 == blocks ? m : (k + 1) * size;
      for (i64 i = hi; i > k * size; --i) f(i);
    }
  }
}

// Rows per block of each kind.
template <opt::trans O, uplo U, shape S>
constexpr i64 block_rows() {
  if constexpr (O == opt::trans::n) return is_lower(U) ? 10000 : 2000;
  else return S == shape::one_vector ? 10000 : 2000;  // upper t, c (the lower ones do not block)
}

// ---------------------------------------------------------------------------------------------
// The triangular solve of a set of right-hand sides
// ---------------------------------------------------------------------------------------------

// The right-hand sides j = first..last of one call as views; for a one-vector solve first = last
// = 1 and the view is x itself.
template <class T, rows_apart R>
struct rhs_set {
  T* c;
  i64 ldc;
  i64 first, last;
  i64 start_step;  // offset from right-hand side j to j + 1
  i64 stride;      // offset from row r to r + 1
  view<T, R> column(i64 j) const { return {c + (j - first) * start_step, stride}; }
};

// The t, c row i of the right-hand sides of set with C by rows: the same operations as scatter()
// column by column, taken eight right-hand sides at a time so that every entry updates one
// contiguous stretch of a row of C. The negated x_i of the eight are held before the updates,
// as scatter() holds its one.
template <uplo U, diag D, class M, class T, rows_apart R, class I>
VEK_INLINE void scatter_by_rows(const M& a, const rhs_set<T, R>& set, row_span<I> st, i64 i, T div) {
  const i64 count = set.last - set.first + 1;
  T* const xi = set.c + (i - 1) * set.stride;
  for (i64 o = 0; o < count; o += 8) {
    const i64 len = count - o < 8 ? count - o : 8;
    T w[8];
    for (i64 g = 0; g < len; ++g) {
      T t = load(xi, o + g);
      if constexpr (!is_unit(D)) {
        t = quotient(t, div);
        store(xi, o + g, t);
      }
      w[g] = neg(t);
    }
    auto apply = [&](I p) VEK_INLINE_LAMBDA {
      const T v = a.value(p);
      T* const xc = set.c + (a.column(p) - 1) * set.stride + o;
      for (i64 g = 0; g < len; ++g) store(xc, g, add(load(xc, g), mul(v, w[g])));
    };
    if constexpr (is_lower(U)) {
      for (I p = static_cast<I>(st.e - 1); p >= st.b; --p) apply(p);
    } else {
      for (I p = st.b; p < st.e; ++p) apply(p);
    }
  }
}

// The n, s row i of one right-hand side, its divisor (or the reciprocal) already found.
// The lower rows take the running sum s formed by their search; the upper ones sum their stretch.
template <uplo U, diag D, finish F, int G, int L, class M, class V, class I, class T>
VEK_INLINE void gather_row(const M& a, const V& x, row_span<I> st, i64 i, T d, T s) {
  if constexpr (!is_lower(U)) s = lane_sum<G, L>(a, x, st);
  const T t = sub(x.at(i), s);
  if constexpr (is_unit(D)) x.set(i, t);
  else if constexpr (F == finish::divide) x.set(i, quotient(t, d));
  else x.set(i, mul(t, d));
}

// All rows of the n, s and t, c kinds for the right-hand sides of set, one after another within
// each row (the search made once per row); F the finish of the non-unit n, s rows.
template <shape S, finish F, opt::trans O, uplo U, diag D, class T, class Base, class M, rows_apart R>
void solve_rows(const M& matrix_in, i64 m, const rhs_set<T, R>& set_in) {
  // Local copies: the stores into x and C cannot alias them, so nothing is read back per row.
  const M a = matrix_in;
  const rhs_set<T, R> set = set_in;
  using I = decltype(a.rs.base);
  using lanes = sum_lanes<T, Base, S>;
  constexpr bool gather = O == opt::trans::n;
  constexpr bool ascending = gather == is_lower(U);
  auto row = [&](i64 i) VEK_INLINE_LAMBDA {
    const row_span<I> s = span_of(a, i);
    // The lower n, s kinds sum their stretch in the pass of the search (one right-hand side).
    T sum = zero_of<T>();
    I d;
    if constexpr (gather && is_lower(U) && S == shape::one_vector) {
      const view<T, R> x = set.column(set.first);
      I p = s.b;
      for (; p < s.e; ++p) {
        const i64 c = a.column(p);
        if (c >= i) break;
        sum = add(sum, mul(a.value(p), x.at(c)));
      }
      d = p;
    } else {
      d = (gather || !is_lower(U)) ? forward_search(a, s, i) : backward_search(a, s, i);
    }
    const row_span<I> st = stretch_of<U, D, O>(a, s, d, i);
    T div = zero_of<T>();
    if constexpr (!is_unit(D)) {
      div = divisor(a, s, d);
      if constexpr (gather && F == finish::reciprocal) div = reciprocal(div);
    }
    auto step = [&](const view<T, R>& x) VEK_INLINE_LAMBDA {
      if constexpr (gather) {
        if constexpr (is_lower(U) && S == shape::many) {
          sum = zero_of<T>();
          for (I p = st.b; p < st.e; ++p) sum = add(sum, mul(a.value(p), x.at(a.column(p))));
        }
        gather_row<U, D, F, lanes::group, lanes::lanes>(a, x, st, i, div, sum);
      } else {
        if constexpr (!is_unit(D)) x.set(i, quotient(x.at(i), div));
        scatter<U>(a, x, st, x.at(i));
      }
    };
    if constexpr (S == shape::one_vector) {
      step(set.column(set.first));
    } else if constexpr (!gather && R == rows_apart::strided) {
      scatter_by_rows<U, D>(a, set, st, i, div);
    } else {
      for (i64 j = set.first; j <= set.last; ++j) step(set.column(j));
    }
  };
  if constexpr (!gather && is_lower(U)) {
    for (i64 i = m; i >= 1; --i) row(i);
  } else {
    walk_rows<ascending>(m, block_rows<O, U, S>(), row);
  }
}

// The diagonal kinds: q := alpha / d once per row, x_i := q * x_i for every right-hand side.
template <class T, class M, rows_apart R>
void scale_rows(const M& matrix_in, i64 m, T alpha, const rhs_set<T, R>& set_in) {
  const M a = matrix_in;
  const rhs_set<T, R> set = set_in;
  using I = decltype(a.rs.base);
  for (i64 i = 1; i <= m; ++i) {
    const row_span<I> s = span_of(a, i);
    const T q = quotient(alpha, divisor(a, s, forward_search(a, s, i)));
    for (i64 j = set.first; j <= set.last; ++j) {
      const view<T, R> x = set.column(j);
      x.set(i, mul(q, x.at(i)));
    }
  }
}

// The lower n, s kinds with the work vector w (element j - 1 for right-hand side j). Every
// right-hand side is computed on its own, so the columns may be taken in groups: with C by rows
// all the right-hand sides of the range at once (a row of C is contiguous), with C by columns two
// at a time (an entry then touches two columns, whose working set stays in cache; the matrix is
// read once per pair). Within a group each row's entries are read once for all its right-hand
// sides and r is formed once per row.
template <diag D, class T, class M, rows_apart R>
void solve_lower_with_work(const M& matrix_in, i64 m, const rhs_set<T, R>& set_in, T* work) {
  const M a = matrix_in;
  const rhs_set<T, R> set = set_in;
  using I = decltype(a.rs.base);
  constexpr bool by_rows = R == rows_apart::strided;
  const i64 count = set.last - set.first + 1;
  const i64 group = by_rows ? count : 2;
  // Element (r, first + o + g) of C is c0[(r - 1) * row_step + g * step] with c0 the group's start.
  const i64 row_step = by_rows ? set.stride : 1;
  for (i64 o = 0; o < count; o += group) {
    const i64 len = count - o < group ? count - o : group;
    T* const w = work + (set.first - 1 + o);
    T* const c0 = set.c + o * set.start_step;
    auto at = [&](i64 r, i64 g) VEK_INLINE_LAMBDA {
      if constexpr (by_rows) return c0 + (r - 1) * row_step + g;
      else return c0 + (r - 1) + g * set.start_step;
    };
    // Groups of 1, 2, 4 or 8 have their length as a constant, so their loops unroll.
    auto rows_of = [&](auto fixed) VEK_INLINE_LAMBDA {
      constexpr i64 n_fixed = decltype(fixed)::value;
      const i64 n = n_fixed > 0 ? n_fixed : len;
      walk_rows<true>(m, 10000, [&](i64 i) VEK_INLINE_LAMBDA {
        const row_span<I> s = span_of(a, i);
        // A fixed group keeps its running sums in registers and stores them into the work
        // vector once per row; a group of any length accumulates in the work vector itself.
        T acc[n_fixed > 0 ? n_fixed : 1];
        T* const sums = n_fixed > 0 ? acc : w;
        for (i64 g = 0; g < n; ++g) sums[g] = zero_of<T>();
        I p = s.b;
        for (; p < s.e; ++p) {
          const i64 c = a.column(p);
          if (c >= i) break;
          const T v = a.value(p);
          for (i64 g = 0; g < n; ++g) sums[g] = add(sums[g], mul(v, load(at(c, g))));
        }
        if constexpr (n_fixed > 0)
          for (i64 g = 0; g < n; ++g) store(w, g, acc[g]);
        if constexpr (is_unit(D)) {
          for (i64 g = 0; g < n; ++g) store(at(i, g), sub(load(at(i, g)), load(w, g)));
        } else {
          const T r = reciprocal(divisor(a, s, p));
          for (i64 g = 0; g < n; ++g) store(at(i, g), mul(sub(load(at(i, g)), load(w, g)), r));
        }
      });
    };
    if (len == 8) rows_of(std::integral_constant<i64, 8>{});
    else if (len == 4) rows_of(std::integral_constant<i64, 4>{});
    else if (len == 2) rows_of(std::integral_constant<i64, 2>{});
    else if (len == 1) rows_of(std::integral_constant<i64, 1>{});
    else rows_of(std::integral_constant<i64, 0>{});
  }
}

// ---------------------------------------------------------------------------------------------
// The exported bodies
// ---------------------------------------------------------------------------------------------

// One right-hand side: m, alpha, values, column_indices, row_begin, row_end, x.
#define CSR_SV_SEQ_PARAMS(T, I)                                                                   \
  const I *m, [[maybe_unused]] const T *alpha, const T *values, const I *column_indices,           \
      const I *row_begin, const I *row_end, T *x
#define CSR_SV_SEQ_ARGS m, alpha, values, column_indices, row_begin, row_end, x
// Many right-hand sides: range_first, range_last, m, n, alpha, values, column_indices, row_begin,
// row_end, C, ldc.
#define CSR_SM_PAR_PARAMS(T, I)                                                                   \
  const I *range_first, const I *range_last, const I *m, [[maybe_unused]] const I *n,             \
      [[maybe_unused]] const T *alpha, const T *values, const I *column_indices, const I *row_begin, \
      const I *row_end, T *C, const I *ldc
#define CSR_SM_PAR_ARGS range_first, range_last, m, n, alpha, values, column_indices, row_begin, row_end, C, ldc

template <class T, class I> using csr_sv_seq_fn = void(CSR_SV_SEQ_PARAMS(T, I));
template <class T, class I> using csr_sm_par_fn = void(CSR_SM_PAR_PARAMS(T, I));

template <class T, class I, class Base, entries E>
VEK_INLINE matrix<T, I, Base, conjugated(E)> matrix_of(const T* values, const I* cols, const I* rb, const I* re) {
  return {values, cols, rows<I>(rb, re)};
}

// The triangular kinds, one right-hand side.
template <class T, class B, class Base, entries E, opt::trans O, uplo U, diag D>
void triangular_one(CSR_SV_SEQ_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  const i64 mm = load(m);
  if (mm < 1) return;
  const auto a = matrix_of<T, I, Base, E>(values, column_indices, row_begin, row_end);
  solve_rows<shape::one_vector, finish::divide, O, U, D, T, Base>(a, mm, rhs_set<T, rows_apart::adjacent>{x, 0, 1, 1, 0, 1});
}

// The diagonal kinds, one right-hand side.
template <class T, class B, class Base, entries E>
void diagonal_one(CSR_SV_SEQ_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  const i64 mm = load(m);
  if (mm < 1) return;
  const auto a = matrix_of<T, I, Base, E>(values, column_indices, row_begin, row_end);
  scale_rows(a, mm, load(alpha), rhs_set<T, rows_apart::adjacent>{x, 0, 1, 1, 0, 1});
}

// The right-hand sides first..last of C as views in the layout of Base.
template <class T, class Base>
VEK_INLINE rhs_set<T, Base::layout> rhs_of(T* c, i64 ldc, i64 first, i64 last) {
  return {c + Base::column_start(first, ldc), ldc, first, last, Base::column_step(ldc), Base::row_stride(ldc)};
}

// The triangular kinds, many right-hand sides.
template <class T, class B, class Base, entries E, opt::trans O, uplo U, diag D>
void triangular_many(CSR_SM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  constexpr bool work_kind = O == opt::trans::n && is_lower(U);
  // The lower n, s kinds take their work vector first of all, on every path; the guard gives it
  // back as the call's last action.
  scratch work;
  if constexpr (work_kind) {
    const i64 count = load(n);
    work.adopt(vek_serv_allocate(static_cast<std::size_t>(count > 0 ? count : 0) * sizeof(T), 128));
  }
  const i64 mm = load(m), first = load(range_first), last = load(range_last);
  if (mm < 1 || last < first) return;
  const auto a = matrix_of<T, I, Base, E>(values, column_indices, row_begin, row_end);
  const auto set = rhs_of<T, Base>(C, load(ldc), first, last);
  if constexpr (work_kind) {
    if (work) {
      solve_lower_with_work<D>(a, mm, set, work.as<T>());
    } else {
      // Without the work vector: column by column; the real kinds divide, the complex ones keep
      // the reciprocal of the other path (formed anew per column, so both paths agree).
      constexpr finish f = is_complex_v<T> ? finish::reciprocal : finish::divide;
      for (i64 j = first; j <= last; ++j) {
        const rhs_set<T, Base::layout> one{set.column(j).base, 0, 1, 1, 0, set.stride};
        solve_rows<shape::many, f, O, U, D, T, Base>(a, mm, one);
      }
    }
  } else if constexpr (Base::layout == rows_apart::adjacent) {
    // C by columns: a few right-hand sides per row walk (the upper n, s kinds one, the t, c kinds
    // two), so that the columns one walk gathers from or scatters into stay in cache; every
    // right-hand side is solved on its own, so this changes nothing.
    constexpr i64 per_walk = O == opt::trans::n ? 1 : 2;
    for (i64 j = first; j <= last; j += per_walk) {
      const i64 end = last - j < per_walk ? last : j + per_walk - 1;
      const rhs_set<T, Base::layout> part{set.column(j).base, set.ldc, j, end, set.start_step, set.stride};
      solve_rows<shape::many, finish::reciprocal, O, U, D, T, Base>(a, mm, part);
      if (end == last) break;  // j + per_walk may pass the largest integer
    }
  } else {
    solve_rows<shape::many, finish::reciprocal, O, U, D, T, Base>(a, mm, set);
  }
}

// The diagonal kinds, many right-hand sides.
template <class T, class B, class Base, entries E>
void diagonal_many(CSR_SM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  const i64 mm = load(m), first = load(range_first), last = load(range_last);
  if (mm < 1 || last < first) return;
  const auto a = matrix_of<T, I, Base, E>(values, column_indices, row_begin, row_end);
  scale_rows(a, mm, load(alpha), rhs_of<T, Base>(C, load(ldc), first, last));
}

}  // namespace vek::csr::sv

// ---------------------------------------------------------------------------------------------
// The member tables and their exports
// ---------------------------------------------------------------------------------------------
//
// A member line is X(tl, kind, triangular or diagonal, flags...): kind the four letters of the
// operation, matrix, triangle and diagonal (the convention letter f or c follows from the base).
// Every line exports eight functions: one-vector and many right-hand sides, base one and base
// zero, each in both integer builds, e.g. for X(d, ntln, triangular, ...)
//   vek_spblas_qj_dcsr1ntlnf__svout_seq   vek_spblas_lp64_qj_dcsr0ntlnc__smout_par   ...
#define VEK_CSR_SV_REAL_KINDS(X, tl)                                                                          \
  X(tl, nd_n, diagonal, entries::as_stored)                                                                   \
  X(tl, ntln, triangular, entries::as_stored, opt::trans::n, uplo::lower, diag::non_unit)                     \
  X(tl, ntlu, triangular, entries::as_stored, opt::trans::n, uplo::lower, diag::unit)                         \
  X(tl, ntun, triangular, entries::as_stored, opt::trans::n, uplo::upper, diag::non_unit)                     \
  X(tl, ntuu, triangular, entries::as_stored, opt::trans::n, uplo::upper, diag::unit)                         \
  X(tl, ttln, triangular, entries::as_stored, opt::trans::t, uplo::lower, diag::non_unit)                     \
  X(tl, ttlu, triangular, entries::as_stored, opt::trans::t, uplo::lower, diag::unit)                         \
  X(tl, ttun, triangular, entries::as_stored, opt::trans::t, uplo::upper, diag::non_unit)                     \
  X(tl, ttuu, triangular, entries::as_stored, opt::trans::t, uplo::upper, diag::unit)
// The complex kinds: the real ones and their conjugated twins.
#define VEK_CSR_SV_COMPLEX_KINDS(X, tl)                                                                       \
  VEK_CSR_SV_REAL_KINDS(X, tl)                                                                                \
  X(tl, cd_n, diagonal, entries::conjugated)                                                                  \
  X(tl, stln, triangular, entries::conjugated, opt::trans::n, uplo::lower, diag::non_unit)                    \
  X(tl, stlu, triangular, entries::conjugated, opt::trans::n, uplo::lower, diag::unit)                        \
  X(tl, stun, triangular, entries::conjugated, opt::trans::n, uplo::upper, diag::non_unit)                    \
  X(tl, stuu, triangular, entries::conjugated, opt::trans::n, uplo::upper, diag::unit)                        \
  X(tl, ctln, triangular, entries::conjugated, opt::trans::t, uplo::lower, diag::non_unit)                    \
  X(tl, ctlu, triangular, entries::conjugated, opt::trans::t, uplo::lower, diag::unit)                        \
  X(tl, ctun, triangular, entries::conjugated, opt::trans::t, uplo::upper, diag::non_unit)                    \
  X(tl, ctuu, triangular, entries::conjugated, opt::trans::t, uplo::upper, diag::unit)

// The argument lists and the body template of each shape, by the name suffix the macros paste.
#define VEK_CSR_SV_PARAMS_svout_seq(T, I) CSR_SV_SEQ_PARAMS(T, I)
#define VEK_CSR_SV_PARAMS_smout_par(T, I) CSR_SM_PAR_PARAMS(T, I)
#define VEK_CSR_SV_ARGS_svout_seq CSR_SV_SEQ_ARGS
#define VEK_CSR_SV_ARGS_smout_par CSR_SM_PAR_ARGS
#define VEK_CSR_SV_FORM_svout_seq(form) form##_one
#define VEK_CSR_SV_FORM_smout_par(form) form##_many
// One exported body: prefix, build, base policy, base digit, convention letter, shape suffix
// (svout_seq one vector, smout_par many right-hand sides).
#define VEK_CSR_SV_EXPORT(prefix, B, Base, digit, conv, shape, tl, kind, form, ...)                      \
  VEK_API void prefix##tl##csr##digit##kind##conv##__##shape(                                         \
      VEK_CSR_SV_PARAMS_##shape(VEK_CSR_VALUE_##tl, B::index)) {                                      \
    ::vek::csr::sv::VEK_CSR_SV_FORM_##shape(form)<VEK_CSR_VALUE_##tl, B, Base, __VA_ARGS__>(          \
        VEK_CSR_SV_ARGS_##shape);                                                                     \
  }
#define VEK_CSR_SV_BUILDS(shape, Base, digit, conv, tl, kind, form, ...)                                   \
  VEK_CSR_SV_EXPORT(vek_spblas_qj_, ::vek::csr::build_ilp64, Base, digit, conv, shape, tl, kind, form, __VA_ARGS__) \
  VEK_CSR_SV_EXPORT(vek_spblas_lp64_qj_, ::vek::csr::build_lp64, Base, digit, conv, shape, tl, kind, form, __VA_ARGS__)
// The eight exports of one member line.
#define VEK_CSR_SV_MEMBER(tl, kind, form, ...)                                                      \
  VEK_CSR_SV_BUILDS(svout_seq, ::vek::csr::sv::base_one, 1, f, tl, kind, form, __VA_ARGS__)        \
  VEK_CSR_SV_BUILDS(smout_par, ::vek::csr::sv::base_one, 1, f, tl, kind, form, __VA_ARGS__)        \
  VEK_CSR_SV_BUILDS(svout_seq, ::vek::csr::sv::base_zero, 0, c, tl, kind, form, __VA_ARGS__)       \
  VEK_CSR_SV_BUILDS(smout_par, ::vek::csr::sv::base_zero, 0, c, tl, kind, form, __VA_ARGS__)
