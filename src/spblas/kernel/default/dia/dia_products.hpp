// DIA products, every kind, both integer builds, one-based storage (sparse_core.hpp:
// dia_diagonals):
//
//   matrix-vector:  y := y + alpha*op(A)*x
//   matrix-matrix:  C(:, j) := C(:, j) + alpha*op(A)*B(:, j), j = range_first .. range_last
//
// No beta: the kernels only add. A kind is a policy (dia_kind below): which stored offsets it
// admits (the sparse core's filter), the effective offset delta (the stored offset, or its
// negation for the t and c general and triangular kinds and the t antisymmetric kinds), the row
// whose value a loop row reads (its own, or r + delta where delta negates), whether that value is
// conjugated in the direct and in the mirrored term, the mirrored term (none, added, subtracted)
// and the unit step.
//
// Tiles and order (fixed; every result depends on it): row tiles of R = min(m, 20000) rows and
// column tiles of C = min(k, 5000) columns of op(A), m div R and k div C of them, the last of each
// taking the rest; for each row tile, each column tile, each stored diagonal in stored order that
// the kind admits and that meets the tile (cf - rl <= delta <= cl - rf), the run of loop rows
// r = max(rf, cf - delta) .. min(rl, cl - delta) ascending:
//
//   matrix-vector: the direct pass y(r) += (v*alpha)*x(r + delta) over the whole run, then (mirrored
//     kinds, delta != 0) the mirrored pass y(r + delta) +-= (w*alpha)*x(r) over the same run;
//   matrix-matrix: for each loop row the factors once, then for each column j ascending
//     C(r, j) += (v*alpha)*B(r + delta, j) and right after it (mirrored kinds, delta != 0)
//     C(r + delta, j) +-= (w*alpha)*B(r, j).
//
// The matrix-vector diagonal kinds (nd_n, cd_n) take no tiles: for every stored diagonal of offset
// 0 in stored order, y(r) += (x(r)*alpha)*v, r = 1 .. m; the matrix-matrix ones
// C(r, j) += (v*alpha)*B(r, j), rows outer, columns inner. The unit kinds first make the core's
// axpy with the kernel's own m and alpha (not conjugated) and unit increments of the build's width:
// once per matrix-vector call, once per column of the range (ascending) per matrix-matrix call.
//
// Every product is one rounded operation, complex products vek::mul (ar*br - ai*bi, ar*bi + ai*br);
// each term is added into y or C at once (a subtracted mirrored term is one rounded subtraction).
// m <= 0 or k <= 0 returns at once, before any axpy. Every position, bound and leading-dimension
// product is formed in 64 bits in both builds, so the two builds give the same bits.
//
// The column loop of the matrix-matrix kinds may sit outside the loop rows of one diagonal (mm_run):
// each element of C then still receives its terms in the same order, because distinct columns are
// distinct elements. With ldc = 0 all columns name one element and the nest keeps the columns
// innermost, so that the column-by-column order survives. The runs take four registers of
// elements per step, then one element at a time; every element of a pass is updated once, so the
// steps change no result.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "spblas/kernel/default/sparse_core.hpp"

namespace vek::sparse::dia {

enum class dia_op : std::uint8_t { n, t, c };

// The policy of a kind code.
template <kind K, dia_op Op, uplo U, diag D>
struct dia_kind {
  // The offset of the diagonal in op(A) is the stored one negated for the t and c general and
  // triangular kinds and the t antisymmetric kinds; the c symmetric, c antisymmetric and the t
  // Hermitian kinds keep it (conjugation alone makes their operation).
  static constexpr bool negates =
      Op != dia_op::n && !(K.mirrored == mirror::plain || K.mirrored == mirror::conjugated ||
                           (K.mirrored == mirror::negated && Op == dia_op::c));
  // The antisymmetric t kinds name the triangle of the transposed matrix: the filter reads delta.
  static constexpr bool filter_on_delta = K.mirrored == mirror::negated && negates;
  static constexpr bool mirrored = K.mirrored != mirror::none;
  static constexpr bool subtracts = K.mirrored == mirror::negated;
  // The value of the direct term (and of the main diagonal in every kind but Hermitian) and of the
  // mirrored term: conjugated in the c kinds, and in the Hermitian kinds in the mirrored term (n)
  // or the direct term (t); the Hermitian main diagonal enters as stored.
  static constexpr bool conj_direct = Op == dia_op::c || (K.mirrored == mirror::conjugated && Op == dia_op::t);
  static constexpr bool conj_mirror = Op == dia_op::c || (K.mirrored == mirror::conjugated && Op == dia_op::n);
  static constexpr bool conj_main = Op == dia_op::c;
  static constexpr bool unit = K.admitted == admit::triangle && is_unit(D);

  // Whether stored offset o takes part (delta the offset in op(A)).
  VEK_INLINE static bool admitted(i64 o, i64 delta) {
    return admits<K, U, D>(i64{0}, filter_on_delta ? delta : o);
  }
  VEK_INLINE static i64 delta_of(i64 o) { return negates ? -o : o; }
};

// The tiles of op(A): rows 1 .. m in tiles of min(m, 20000), columns 1 .. k in tiles of
// min(k, 5000), the last of each taking the rest. f(rf, rl, cf, cl) for each pair, rows outer.
template <class F>
VEK_INLINE void for_each_tile(i64 m, i64 k, F&& f) {
  const i64 tr = std::min<i64>(m, 20000), nr = m / tr;
  const i64 tc = std::min<i64>(k, 5000), nc = k / tc;
  for (i64 it = 0; it < nr; ++it) {
    const i64 rf = it * tr + 1, rl = it + 1 == nr ? m : rf + tr - 1;
    for (i64 jt = 0; jt < nc; ++jt) {
      const i64 cf = jt * tc + 1, cl = jt + 1 == nc ? k : cf + tc - 1;
      f(rf, rl, cf, cl);
    }
  }
}

// The diagonals that kind P admits and that meet the tile, in stored order: g(d, delta, lo, hi,
// shift) with the run lo .. hi of loop rows and the value of loop row r at
// position(d, r + shift).
template <class P, class I, class G>
VEK_INLINE void for_each_run(const dia_diagonals<I>& A, i64 rf, i64 rl, i64 cf, i64 cl, G&& g) {
  for (i64 d = 1; d <= A.count; ++d) {
    const i64 o = A.offset(d), delta = P::delta_of(o);
    if (!P::admitted(o, delta)) continue;
    if (delta < cf - rl || delta > cl - rf) continue;
    const i64 lo = std::max(rf, cf - delta), hi = std::min(rl, cl - delta);
    if (lo > hi) continue;
    g(d, delta, lo, hi, P::negates ? delta : i64{0});
  }
}

template <class T>
VEK_INLINE void add_into(T* y, i64 i, T p) {
  store(y, i, add(load(y, i), p));
}
template <class T>
VEK_INLINE void sub_from(T* y, i64 i, T p) {
  store(y, i, sub(load(y, i), p));
}
// y(i) + p, or y(i) - p for a subtracted mirrored term.
template <bool Subtract, class T>
VEK_INLINE void accumulate(T* y, i64 i, T p) {
  if constexpr (Subtract)
    sub_from(y, i, p);
  else
    add_into(y, i, p);
}

// ---------------------------------------------------------------------------------------------
// Matrix-vector
// ---------------------------------------------------------------------------------------------

// range_first, range_last (not read), m, k, alpha, values, diagonal_stride, diagonal_offsets,
// diagonal_count, x, y, all by address.
#define DIA_MV_PARAMS(T, I)                                                                        \
  [[maybe_unused]] const I *range_first, [[maybe_unused]] const I *range_last, const I *m,         \
      [[maybe_unused]] const I *k, const T *alpha, const T *values, const I *diagonal_stride,      \
      const I *diagonal_offsets, const I *diagonal_count, const T *x, T *y
#define DIA_MV_ARGS \
  range_first, range_last, m, k, alpha, values, diagonal_stride, diagonal_offsets, diagonal_count, x, y

// The term (w*alpha)*x of one run element, four registers of elements per step. Real types: t =
// w*alpha, p = t*x lane by lane. Complex types, (re, im) pairs: t = (wr*ar - wi*ai, wr*ai + wi*ar)
// as addsub(dup_re(w)*(ar, ai), dup_im(w)*(ai, ar)), then p = t*x the same way with x in place of
// alpha: the operations and operands of vek::mul, lane by lane.
template <class T>
struct run_term {
  using R = real_t<T>;
  using V = sse::reg<R>;
  // Elements of T per register.
  static constexpr int per = is_complex_v<T> ? sse::lanes<R> / 2 : sse::lanes<R>;
  V a, a_swapped;

  explicit run_term(T alpha) {
    if constexpr (!is_complex_v<T>) {
      a = sse::splat(alpha);
    } else if constexpr (std::is_same_v<R, double>) {
      a = sse::set_lanes(alpha.re, alpha.im), a_swapped = sse::set_lanes(alpha.im, alpha.re);
    } else {
      a = sse::set_lanes(alpha.re, alpha.im, alpha.re, alpha.im);
      a_swapped = sse::set_lanes(alpha.im, alpha.re, alpha.im, alpha.re);
    }
  }
  template <bool Conj>
  VEK_INLINE V product(const T* w, const T* x) const {
    const V wv = sse::loadu(reinterpret_cast<const R*>(w)), xv = sse::loadu(reinterpret_cast<const R*>(x));
    if constexpr (!is_complex_v<T>) {
      return sse::mul(sse::mul(wv, a), xv);
    } else {
      const V c = Conj ? sse::conj(wv) : wv;
      const V t = sse::addsub(sse::mul(sse::dup_re(c), a), sse::mul(sse::dup_im(c), a_swapped));
      return sse::addsub(sse::mul(sse::dup_re(t), xv), sse::mul(sse::dup_im(t), sse::swap_parts(xv)));
    }
  }
};

// One pass over the run lo .. hi: y(r + ys) (+ or -)= (w(r)*alpha)*x(r + xs), w(r) = v[r] the value
// of loop row r, conjugated when Conj says so. Each y element is updated once per pass, so the
// register steps give the bits of the element-by-element loop that finishes the run.
template <bool Conj, bool Subtract, class T>
VEK_INLINE void mv_pass(const T* v, T a, const T* x, T* y, i64 lo, i64 hi, i64 xs, i64 ys) {
  using term = run_term<T>;
  using R = typename term::R;
  constexpr int step = 4 * term::per;
  i64 r = lo;
  if (hi - lo + 1 >= step) {
    const term tv(a);
    for (; r + step - 1 <= hi; r += step)
      static_for<4>([&](auto u) VEK_INLINE_LAMBDA {
        const i64 e = r + u * term::per;
        R* yp = reinterpret_cast<R*>(y + (e - 1 + ys));
        const auto p = tv.template product<Conj>(v + e, x + (e - 1 + xs));
        const auto yv = sse::loadu(yp);
        sse::storeu(yp, Subtract ? sse::sub(yv, p) : sse::add(yv, p));
      });
  }
  for (; r <= hi; ++r) accumulate<Subtract>(y, r - 1 + ys, mul(mul(conj_if<Conj>(load(v, r)), a), load(x, r - 1 + xs)));
}

template <class T, class B, kind K, dia_op Op, uplo U, diag D>
void mv_product(DIA_MV_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  using P = dia_kind<K, Op, U, D>;
  const i64 rows = load(m);
  if constexpr (K.admitted == admit::diagonal) {
    // No tiles, k not read: (x(r)*alpha)*v for every stored diagonal of offset 0.
    const dia_diagonals<I> A(diagonal_offsets, diagonal_count, diagonal_stride);
    if (A.count <= 0 || rows <= 0) return;
    const T a = load(alpha);
    for (i64 d = 1; d <= A.count; ++d) {
      if (A.offset(d) != 0) continue;
      const T* v = values + A.position(d, 1);
      for (i64 r = 0; r < rows; ++r)
        add_into(y, r, mul(mul(load(x, r), a), conj_if<P::conj_main>(load(v, r))));
    }
  } else {
    const i64 cols = load(k);
    if (rows <= 0 || cols <= 0) return;
    if constexpr (P::unit) {
      const I one = 1;
      core_axpy(m, alpha, x, &one, y);
    }
    const dia_diagonals<I> A(diagonal_offsets, diagonal_count, diagonal_stride);
    const T a = load(alpha);
    for_each_tile(rows, cols, [&](i64 rf, i64 rl, i64 cf, i64 cl) VEK_INLINE_LAMBDA {
      for_each_run<P>(A, rf, rl, cf, cl, [&](i64 d, i64 delta, i64 lo, i64 hi, i64 shift) VEK_INLINE_LAMBDA {
        // v[r] is the value of loop row r.
        const T* v = values + (A.position(d, 1) - 1 + shift);
        if (delta == 0 || !P::mirrored) {
          if (delta == 0)
            mv_pass<P::conj_main, false>(v, a, x, y, lo, hi, 0, 0);
          else
            mv_pass<P::conj_direct, false>(v, a, x, y, lo, hi, delta, 0);
          return;
        }
        mv_pass<P::conj_direct, false>(v, a, x, y, lo, hi, delta, 0);
        mv_pass<P::conj_mirror, P::subtracts>(v, a, x, y, lo, hi, 0, delta);
      });
    });
  }
}

// ---------------------------------------------------------------------------------------------
// Matrix-matrix
// ---------------------------------------------------------------------------------------------

// range_first, range_last, m, k, alpha, values, diagonal_stride, diagonal_offsets,
// diagonal_count, b, ldb, an argument nobody reads, c, ldc, all by address.
#define DIA_MM_PARAMS(T, I)                                                                        \
  const I *range_first, const I *range_last, const I *m, [[maybe_unused]] const I *k, const T *alpha, \
      const T *values, const I *diagonal_stride, const I *diagonal_offsets, const I *diagonal_count,  \
      const T *b, const I *ldb, [[maybe_unused]] const void *unused, T *c, const I *ldc
#define DIA_MM_ARGS                                                                                   \
  range_first, range_last, m, k, alpha, values, diagonal_stride, diagonal_offsets, diagonal_count, b, \
      ldb, unused, c, ldc

// The columns jf .. jl of B and C (one-based), offsets in 64 bits.
template <class T>
struct dense_columns {
  const T* b;
  i64 ldb;
  T* c;
  i64 ldc;
  i64 jf, jl;
  VEK_INLINE const T* b_col(i64 j) const { return b + (j - 1) * ldb; }
  VEK_INLINE T* c_col(i64 j) const { return c + (j - 1) * ldc; }
};

// The terms of loop rows lo .. hi of one diagonal: direct C(r, j) += t*B(r + delta, j), then
// (Mirror) C(r + delta, j) +-= u*B(r, j), t = v(r)*alpha, u = w(r)*alpha, rows ascending, the
// columns of the range ascending for each row.
//
// With ldc != 0 the columns are distinct elements and each column is done by itself, as two
// passes of the matrix-vector run: an element of C receives at most one direct and one mirrored
// term of the diagonal here, the direct one first when delta < 0 (its row comes first) and the
// mirrored one first when delta > 0, so the passes run in that order. With ldc = 0 every column
// names the same elements: rows outer, columns inner, one element at a time.
template <class P, bool Mirror, bool ConjDirect, class T>
VEK_INLINE void mm_run(const T* v, T a, const dense_columns<T>& X, i64 lo, i64 hi, i64 delta) {
  if (X.ldc != 0) {
    for (i64 j = X.jf; j <= X.jl; ++j) {
      const T* bj = X.b_col(j);
      T* cj = X.c_col(j);
      if constexpr (Mirror) {
        if (delta > 0) {
          mv_pass<P::conj_mirror, P::subtracts>(v, a, bj, cj, lo, hi, 0, delta);
          mv_pass<ConjDirect, false>(v, a, bj, cj, lo, hi, delta, 0);
        } else {
          mv_pass<ConjDirect, false>(v, a, bj, cj, lo, hi, delta, 0);
          mv_pass<P::conj_mirror, P::subtracts>(v, a, bj, cj, lo, hi, 0, delta);
        }
      } else {
        mv_pass<ConjDirect, false>(v, a, bj, cj, lo, hi, delta, 0);
      }
    }
    return;
  }
  for (i64 r = lo; r <= hi; ++r) {
    const T w = load(v, r);
    const T t = mul(conj_if<ConjDirect>(w), a);
    T u{};
    if constexpr (Mirror) u = mul(conj_if<P::conj_mirror>(w), a);
    for (i64 j = X.jf; j <= X.jl; ++j) {
      const T* bj = X.b_col(j);
      T* cj = X.c_col(j);
      add_into(cj, r - 1, mul(t, load(bj, r - 1 + delta)));
      if constexpr (Mirror) accumulate<P::subtracts>(cj, r - 1 + delta, mul(u, load(bj, r - 1)));
    }
  }
}

template <class T, class B, kind K, dia_op Op, uplo U, diag D>
void mm_product(DIA_MM_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  using P = dia_kind<K, Op, U, D>;
  const i64 rows = load(m);
  const dense_columns<T> X{b, load(ldb), c, load(ldc), load(range_first), load(range_last)};
  if constexpr (K.admitted == admit::diagonal) {
    const dia_diagonals<I> A(diagonal_offsets, diagonal_count, diagonal_stride);
    if (A.count <= 0 || rows <= 0 || X.jl < X.jf) return;
    const T a = load(alpha);
    for (i64 d = 1; d <= A.count; ++d) {
      if (A.offset(d) != 0) continue;
      const T* v = values + (A.position(d, 1) - 1);
      mm_run<dia_kind<general, Op, U, D>, false, P::conj_main>(v, a, X, 1, rows, 0);
    }
  } else {
    const i64 cols = load(k);
    if (rows <= 0 || cols <= 0 || X.jl < X.jf) return;
    if constexpr (P::unit) {
      const I one = 1;
      for (i64 j = X.jf; j <= X.jl; ++j) core_axpy(m, alpha, X.b_col(j), &one, X.c_col(j));
    }
    const dia_diagonals<I> A(diagonal_offsets, diagonal_count, diagonal_stride);
    const T a = load(alpha);
    for_each_tile(rows, cols, [&](i64 rf, i64 rl, i64 cf, i64 cl) VEK_INLINE_LAMBDA {
      for_each_run<P>(A, rf, rl, cf, cl, [&](i64 d, i64 delta, i64 lo, i64 hi, i64 shift) VEK_INLINE_LAMBDA {
        const T* v = values + (A.position(d, 1) - 1 + shift);
        if (delta == 0)
          mm_run<P, false, P::conj_main>(v, a, X, lo, hi, 0);
        else
          mm_run<P, P::mirrored, P::conj_direct>(v, a, X, lo, hi, delta);
      });
    });
  }
}

}  // namespace vek::sparse::dia

// ---------------------------------------------------------------------------------------------
// Export macros
// ---------------------------------------------------------------------------------------------
//
// VEK_DIA_MV_EXPORT(t, op, k, tri, dia) and VEK_DIA_MM_EXPORT(...) define one member of
// dia_members.hpp in both builds.
#define VEK_DIA_OP_n ::vek::sparse::dia::dia_op::n
#define VEK_DIA_OP_t ::vek::sparse::dia::dia_op::t
#define VEK_DIA_OP_c ::vek::sparse::dia::dia_op::c

#define VEK_DIA_PASTE(prefix, t, op, k, tri, dg, form) prefix##t##dia1##op##k##tri##dg##f__##form##out_par
#define VEK_DIA_NAME(prefix, t, op, k, tri, dg, form) VEK_DIA_PASTE(prefix, t, op, k, tri, dg, form)

#define VEK_DIA_PARAMS_mv DIA_MV_PARAMS
#define VEK_DIA_PARAMS_mm DIA_MM_PARAMS
#define VEK_DIA_ARGS_mv DIA_MV_ARGS
#define VEK_DIA_ARGS_mm DIA_MM_ARGS
#define VEK_DIA_KERNEL_mv mv_product
#define VEK_DIA_KERNEL_mm mm_product

#define VEK_DIA_ONE(prefix, B, form, t, op, k, tri, dg)                                                       \
  VEK_API void VEK_DIA_NAME(prefix, t, op, k, tri, dg, form)(VEK_DIA_PARAMS_##form(VEK_CSR_VALUE_##t, B::index)) { \
    ::vek::sparse::dia::VEK_DIA_KERNEL_##form<VEK_CSR_VALUE_##t, B, VEK_COO_KIND_##k, VEK_DIA_OP_##op,            \
                                              VEK_COO_UPLO_##tri, VEK_COO_DIAG_##dg>(VEK_DIA_ARGS_##form);       \
  }
#define VEK_DIA_BOTH(form, t, op, k, tri, dg)                                       \
  VEK_DIA_ONE(vek_spblas_qj_, ::vek::sparse::build_ilp64, form, t, op, k, tri, dg)  \
  VEK_DIA_ONE(vek_spblas_lp64_qj_, ::vek::sparse::build_lp64, form, t, op, k, tri, dg)
#define VEK_DIA_MV_EXPORT(t, op, k, tri, dg) VEK_DIA_BOTH(mv, t, op, k, tri, dg)
#define VEK_DIA_MM_EXPORT(t, op, k, tri, dg) VEK_DIA_BOTH(mm, t, op, k, tri, dg)
