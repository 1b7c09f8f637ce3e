// DIA triangular and diagonal solves, in place, one-based storage (sparse_core.hpp:
// dia_diagonals), every value type, both integer builds, and the diagonal search that gives a
// triangular solve its four positions.
//
// A triangular solve op(T) X = B takes the off-diagonal positions first .. last of the diagonal
// search, the main diagonal at position p (non-unit kinds) and runs one block walk:
//
//   b   the distance of the nearest off-diagonal (the offset at last for a lower kind, negated; at
//       first for an upper kind), or m when the range holds none or that offset is 0; nb = m div b
//       (truncating), plus one when the remainder is positive; m <= 0 or nb <= 0 returns at once.
//   blocks of b rows, from the top for the forward kinds (ntl*, ttu*, ctu*), from the bottom for
//   the backward kinds (ntu*, ttl*, ctl*), the short block last; for each block k:
//     1. non-unit kinds: every row r of the block, every column: x(r) := x(r) / V(r, p) (conj(V)
//        in the c kinds), by sparse_divide.hpp;
//     2. k < nb and the range not empty: for each diagonal of the range in the kind's order
//        (first up to last, but last down to first for ttl* and ctl*), offset o, for each source
//        row s of the block ascending whose target t = s - o (op n) or s + o (op t, c) lies in
//        1 .. m: x(t) := x(t) - w*x(s), w = V(t, d) (op n) or V(s, d) (op t; conj in c), the
//        product vek::mul(w, x(s)) rounded, then the difference.
//
// Within one block and one diagonal every target row receives one term and no source row is
// written, so that sweep may run in any order of rows and columns: the loops below take the
// columns outermost and the rows of a chunk innermost, contiguous in x and in the values, four
// registers per step. With ldb = 0 all columns name one element; each element still receives its
// divisions and terms column by column in ascending order, so that case needs no path of its own.
//
// Which single-precision entries take the refined reciprocal depends on the loop shape:
//   many     (__smout_par)  the first 4*floor(n/4) columns of the call's range, every row;
//   one      (__svout_seq)  the first 4*floor(L/4) rows of each block of L rows;
//   diagonal (nd_n, cd_n)   rows 1 .. 8*floor(m/8) of every column;
// every other single-precision entry is divided exactly, as every d, c and z entry is.
//
// The diagonal kinds divide, for each stored diagonal of offset 0 in stored order, every column
// (1 .. n, one for __svout_seq) by it, conjugated in cd_n. Every position and bound is formed in
// 64 bits in both builds, so the builds give the same bits.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "spblas/kernel/default/dia/dia_products.hpp"
#include "spblas/kernel/default/sparse_core.hpp"
#include "spblas/kernel/default/sparse_divide.hpp"

namespace vek::sparse::diasv {

using dia::dia_op;

// ---------------------------------------------------------------------------------------------
// Kinds and shapes
// ---------------------------------------------------------------------------------------------

// A triangular kind: the operation, the stored triangle read, the diagonal.
struct solve_kind {
  dia_op op;
  uplo tri;
  diag dg;
};
VEK_INLINE constexpr bool lower(solve_kind k) { return is_lower(k.tri); }
VEK_INLINE constexpr bool transposed(solve_kind k) { return k.op != dia_op::n; }
VEK_INLINE constexpr bool conjugates(solve_kind k) { return k.op == dia_op::c; }
VEK_INLINE constexpr bool unit(solve_kind k) { return is_unit(k.dg); }
// Blocks from the top: L X = B and U^T X = B, U^H X = B.
VEK_INLINE constexpr bool forward(solve_kind k) { return transposed(k) != lower(k); }
// The diagonals of an update from last down to first: L^T and L^H (nearest first).
VEK_INLINE constexpr bool descending(solve_kind k) { return transposed(k) && lower(k); }

// Which entries of a single-precision divide take the refined reciprocal.
enum class shape : std::uint8_t { many, one, diagonal };

// ---------------------------------------------------------------------------------------------
// Runs: the divisions and the updates over contiguous elements
// ---------------------------------------------------------------------------------------------

template <bool Conj, class T>
VEK_INLINE T conj_when(T v) {
  return conj_if<Conj>(v);
}

// The single-complex quotient of division::quotient with both parts in one register, lanes 0
// and 1 of x and g (g conjugated when Conj) widened to double: s = g*g + h*h by hadd of the squares,
// the numerators (xr*g + xi*h, xi*g - xr*h) as x*dup_re(g) and swap_parts(x)*dup_im(g) joined by
// addsub with the second negated (a - (-b) is a + b bit for bit), divided by s and rounded to
// float: the operations and operands of the scalar form.
template <bool Conj>
VEK_INLINE sse::f4 complex8_quotient(sse::f4 x, sse::f4 g) {
  const sse::d2 xd = sse::widen_low(x);
  sse::d2 gd = sse::widen_low(g);
  if constexpr (Conj) gd = sse::conj(gd);
  const sse::d2 sq = sse::mul(gd, gd);
  const sse::d2 s = sse::hadd(sq, sq);
  const sse::d2 p1 = sse::mul(xd, sse::dup_re(gd));
  const sse::d2 p2 = sse::mul(sse::swap_parts(xd), sse::dup_im(gd));
  return sse::narrow(sse::div(sse::addsub(p1, sse::negate(p2)), s));
}

// x[i] := x[i] / g[i] (conj(g[i]) when Conj), i = 0 .. n-1; in single precision the first
// `grouped` elements on the refined path, the rest exactly.
template <class T, bool Conj>
VEK_INLINE void divide_run(T* x, const T* g, i64 n, i64 grouped) {
  i64 i = 0;
  if constexpr (std::is_same_v<T, float>) {
    const auto refined = [&](i64 e) VEK_INLINE_LAMBDA {
      sse::storeu_as(x + e, division::reciprocal_quotient(sse::loadu_as<float>(x + e), sse::loadu_as<float>(g + e)));
    };
    for (; i + 16 <= grouped; i += 16) static_for<4>([&](auto k) VEK_INLINE_LAMBDA { refined(i + 4 * k); });
    for (; i + 4 <= grouped; i += 4) refined(i);
    for (; i < grouped; ++i) store(x, i, division::reciprocal_quotient(load(x, i), load(g, i)));
    for (; i + 4 <= n; i += 4)
      sse::storeu_as(x + i, sse::div(sse::loadu_as<float>(x + i), sse::loadu_as<float>(g + i)));
  } else if constexpr (std::is_same_v<T, double>) {
    for (; i + 8 <= n; i += 8)
      static_for<4>([&](auto k) VEK_INLINE_LAMBDA {
        const i64 e = i + 2 * k;
        sse::storeu_as(x + e, sse::div(sse::loadu_as<double>(x + e), sse::loadu_as<double>(g + e)));
      });
  } else if constexpr (std::is_same_v<T, vek_complex8>) {
    for (; i < n; ++i) sse::store_pair(x + i, complex8_quotient<Conj>(sse::load_pair(x + i), sse::load_pair(g + i)));
  }
  for (; i < n; ++i) store(x, i, division::quotient(load(x, i), conj_when<Conj>(load(g, i))));
}

// The complex product w*x of the update, (wr*xr - wi*xi, wr*xi + wi*xr) in every pair: addsub of
// dup_re(w)*x and dup_im(w)*swap_parts(x), the operations and operands of vek::mul(w, x).
template <class R>
VEK_INLINE sse::reg<R> complex_product(sse::reg<R> w, sse::reg<R> x) {
  return sse::addsub(sse::mul(sse::dup_re(w), x), sse::mul(sse::dup_im(w), sse::swap_parts(x)));
}

// t[i] := t[i] - w'[i]*s[i], i = 0 .. n-1, w' = conj(w) when Conj; four registers per step, then
// one element at a time. t and s do not overlap.
template <class T, bool Conj>
VEK_INLINE void update_run(T* t, const T* s, const T* w, i64 n) {
  using R = real_t<T>;
  using V = sse::reg<R>;
  constexpr i64 per = sizeof(V) / sizeof(T);  // elements per register
  const auto step = [&](i64 e) VEK_INLINE_LAMBDA {
    V wv = sse::loadu_as<R>(w + e);
    const V sv = sse::loadu_as<R>(s + e);
    V p;
    if constexpr (is_complex_v<T>) {
      if constexpr (Conj) wv = sse::conj(wv);
      p = complex_product<R>(wv, sv);
    } else {
      p = sse::mul(wv, sv);
    }
    sse::storeu_as(t + e, sse::sub(sse::loadu_as<R>(t + e), p));
  };
  i64 i = 0;
  for (; i + 4 * per <= n; i += 4 * per) static_for<4>([&](auto k) VEK_INLINE_LAMBDA { step(i + per * k); });
  for (; i + per <= n; i += per) step(i);
  for (; i < n; ++i) store(t, i, sub(load(t, i), mul(conj_when<Conj>(load(w, i)), load(s, i))));
}

// ---------------------------------------------------------------------------------------------
// The block walk
// ---------------------------------------------------------------------------------------------
//
// divide(lo, hi) for each block of a non-unit kind, then update(d, s0, s1, delta, wpos) for each
// diagonal of the range in the kind's order with the source rows s0 .. s1 (those whose target
// s + delta lies in 1 .. m), the target minus the source delta and the position of the first
// coefficient in the values (consecutive rows follow it).
template <solve_kind K, class I, class Divide, class Update>
VEK_INLINE void block_walk(i64 m, const dia_diagonals<I>& A, const I* offdiag_first, const I* offdiag_last,
                           Divide&& divide, Update&& update) {
  if (m <= 0) return;
  const i64 first = load(offdiag_first), last = load(offdiag_last);
  const i64 q = lower(K) ? last : first;
  const bool holds = q != 0 && first <= last;
  i64 b = m;
  if (holds) {
    const i64 o = A.offset(q);
    if (o != 0) b = lower(K) ? -o : o;
  }
  i64 nb = m / b;
  if (m - nb * b > 0) ++nb;
  if (nb <= 0) return;
  for (i64 k = 1; k <= nb; ++k) {
    i64 lo, hi;
    if constexpr (forward(K)) {
      lo = (k - 1) * b + 1;
      hi = k == nb ? m : k * b;
    } else {
      hi = m - (k - 1) * b;
      lo = k == nb ? 1 : m - k * b + 1;
    }
    if constexpr (!unit(K)) divide(lo, hi);
    if (k == nb || !holds) continue;
    const auto one = [&](i64 d) VEK_INLINE_LAMBDA {
      const i64 o = A.offset(d);
      const i64 delta = transposed(K) ? o : -o;
      const i64 s0 = std::max(lo, 1 - delta), s1 = std::min(hi, m - delta);
      if (s0 > s1) return;
      update(d, s0, s1, delta, A.position(d, transposed(K) ? s0 : s0 + delta));
    };
    if constexpr (descending(K))
      for (i64 d = last; d >= first; --d) one(d);
    else
      for (i64 d = first; d <= last; ++d) one(d);
  }
}

// The main diagonal's position: triangle_last for a lower kind, triangle_first for an upper one;
// read by the non-unit kinds alone.
template <solve_kind K, class I>
VEK_INLINE i64 main_position(const I* triangle_first, const I* triangle_last) {
  if constexpr (unit(K)) return 0;
  else return load(lower(K) ? triangle_last : triangle_first);
}

// Rows per chunk of a many-column sweep: the chunk's values stay in the first-level cache while
// the columns of the range pass over them.
inline constexpr i64 chunk_rows = 1024;

// Columns range_first .. range_last of B (leading dimension ldb), rows 1 .. m.
template <class T, class I, solve_kind K>
inline void solve_many(const I* range_first, const I* range_last, const I* m_, const T* values,
                       const I* diagonal_stride, const I* diagonal_offsets, T* b, const I* ldb_,
                       const I* offdiag_first, const I* offdiag_last, const I* triangle_first,
                       const I* triangle_last) {
  const i64 m = load(m_);
  if (m <= 0) return;
  const i64 j0 = load(range_first), n = load(range_last) - j0 + 1;
  if (n < 1) return;
  const i64 ld = load(ldb_);
  const dia_diagonals<I> A(diagonal_offsets, diagonal_stride);
  T* const c0 = b + (j0 - 1) * ld;
  // The columns whose entries take the refined reciprocal (single precision).
  const i64 grouped = std::is_same_v<T, float> ? n / 4 * 4 : 0;
  constexpr bool conj = conjugates(K);
  const i64 p = main_position<K>(triangle_first, triangle_last);
  block_walk<K>(
      m, A, offdiag_first, offdiag_last,
      [&](i64 lo, i64 hi) VEK_INLINE_LAMBDA {
        for (i64 r0 = lo; r0 <= hi; r0 += chunk_rows) {
          const i64 len = std::min(chunk_rows, hi - r0 + 1);
          const T* g = values + A.position(p, r0);
          for (i64 j = 0; j < n; ++j) divide_run<T, conj>(c0 + j * ld + (r0 - 1), g, len, j < grouped ? len : 0);
        }
      },
      [&](i64, i64 s0, i64 s1, i64 delta, i64 wpos) VEK_INLINE_LAMBDA {
        for (i64 r0 = s0; r0 <= s1; r0 += chunk_rows) {
          const i64 len = std::min(chunk_rows, s1 - r0 + 1);
          const T* w = values + wpos + (r0 - s0);
          for (i64 j = 0; j < n; ++j) {
            T* col = c0 + j * ld;
            update_run<T, conj>(col + (r0 - 1 + delta), col + (r0 - 1), w, len);
          }
        }
      });
}

// One vector x, rows 1 .. m.
template <class T, class I, solve_kind K>
inline void solve_one(const I* m_, const T* values, const I* diagonal_stride, const I* diagonal_offsets, T* x,
                      const I* offdiag_first, const I* offdiag_last, const I* triangle_first,
                      const I* triangle_last) {
  const i64 m = load(m_);
  if (m <= 0) return;
  const dia_diagonals<I> A(diagonal_offsets, diagonal_stride);
  constexpr bool conj = conjugates(K);
  const i64 p = main_position<K>(triangle_first, triangle_last);
  block_walk<K>(
      m, A, offdiag_first, offdiag_last,
      [&](i64 lo, i64 hi) VEK_INLINE_LAMBDA {
        const i64 len = hi - lo + 1;
        divide_run<T, conj>(x + (lo - 1), values + A.position(p, lo), len, std::is_same_v<T, float> ? len / 4 * 4 : 0);
      },
      [&](i64, i64 s0, i64 s1, i64 delta, i64 wpos) VEK_INLINE_LAMBDA {
        update_run<T, conj>(x + (s0 - 1 + delta), x + (s0 - 1), values + wpos, s1 - s0 + 1);
      });
}

// The diagonal kinds: n columns of B (ld apart; one column for a vector) divided by every stored
// diagonal of offset 0 in stored order, conjugated when Conj.
template <class T, class I, bool Conj>
inline void solve_diagonal(i64 m, i64 n, const T* values, const I* diagonal_stride, const I* diagonal_offsets,
                           const I* diagonal_count, T* b, i64 ld) {
  const dia_diagonals<I> A(diagonal_offsets, diagonal_count, diagonal_stride);
  if (A.count < 1) return;
  const i64 grouped = std::is_same_v<T, float> ? m / 8 * 8 : 0;
  for (i64 d = 1; d <= A.count; ++d) {
    if (A.offset(d) != 0) continue;
    if (n < 1 || m < 1) continue;
    for (i64 j = 0; j < n; ++j) divide_run<T, Conj>(b + j * ld, values + A.position(d, 1), m, grouped);
  }
}

// ---------------------------------------------------------------------------------------------
// The diagonal search
// ---------------------------------------------------------------------------------------------
//
// p is the first position whose offset is not negative (count + 1 when none); the main diagonal
// is found when p <= count and its offset is 0. Lower searches: off-diagonals 1 .. p-1, triangle
// 1 .. p. Upper searches: off-diagonals from the first position above the main diagonal to count,
// triangle p .. count. The first upper position is p itself in the unit search when p holds an
// upper diagonal (no main diagonal stored); after a main diagonal at p, the first later position
// with a positive offset (count when none), so that a repeated main diagonal is not taken for the
// nearest upper diagonal; otherwise min(p + 1, count). diag_missing is -1 when a non-unit search
// finds no main diagonal, else 0.
template <class I, uplo U, diag D>
inline void find_diag(const I* diagonal_offsets, const I* diagonal_count, I* offdiag_first, I* offdiag_last,
                      I* triangle_first, I* triangle_last, I* diag_missing) {
  const i64 count = load(diagonal_count);
  const auto offset = [&](i64 k) VEK_INLINE_LAMBDA { return static_cast<i64>(load(diagonal_offsets, k - 1)); };
  i64 p = 1;
  while (p <= count && offset(p) < 0) ++p;
  const bool found = p <= count && offset(p) == 0;
  const I missing = !is_unit(D) && !found ? I(-1) : I(0);
  if constexpr (is_lower(U)) {
    store(offdiag_first, I(1));
    store(offdiag_last, static_cast<I>(p - 1));
    store(triangle_first, I(1));
    store(triangle_last, static_cast<I>(p));
  } else {
    i64 f;
    if (is_unit(D) && p <= count && !found) {
      f = p;
    } else if (found) {
      f = p + 1;
      while (f <= count && offset(f) <= 0) ++f;
      if (f > count) f = count;
    } else {
      f = std::min(p + 1, count);
    }
    store(offdiag_first, static_cast<I>(f));
    store(offdiag_last, static_cast<I>(count));
    store(triangle_first, static_cast<I>(p));
    store(triangle_last, static_cast<I>(count));
  }
  store(diag_missing, missing);
}

}  // namespace vek::sparse::diasv

// ---------------------------------------------------------------------------------------------
// Export macros
// ---------------------------------------------------------------------------------------------
//
// VEK_DIASV_TRI_EXPORT(t, op, tri, dg) defines a triangular member's __smout_par and
// __svout_seq kernels, VEK_DIASV_DIAG_EXPORT(t, op) a diagonal member's __smout_seq and
// __svout_seq kernels, each in both builds (diasv_members.hpp lists them).
#define VEK_DIASV_KIND(op, tri, dg) \
  ::vek::sparse::diasv::solve_kind { VEK_DIA_OP_##op, VEK_COO_UPLO_##tri, VEK_COO_DIAG_##dg }

#define VEK_DIASV_TRI_ONE(prefix, B, V, op, tri, dg)                                                              \
  VEK_API void prefix##V##dia1##op##t##tri##dg##f__smout_par(                                                     \
      const B::index* range_first, const B::index* range_last, const B::index* m, const VEK_CSR_VALUE_##V* values, \
      const B::index* diagonal_stride, const B::index* diagonal_offsets, const void*, VEK_CSR_VALUE_##V* b,       \
      const B::index* ldb, const B::index* offdiag_first, const B::index* offdiag_last,                           \
      const B::index* triangle_first, const B::index* triangle_last) {                                            \
    ::vek::sparse::diasv::solve_many<VEK_CSR_VALUE_##V, B::index, VEK_DIASV_KIND(op, tri, dg)>(                   \
        range_first, range_last, m, values, diagonal_stride, diagonal_offsets, b, ldb, offdiag_first, offdiag_last, \
        triangle_first, triangle_last);                                                                           \
  }                                                                                                               \
  VEK_API void prefix##V##dia1##op##t##tri##dg##f__svout_seq(                                                     \
      const B::index* m, const VEK_CSR_VALUE_##V* values, const B::index* diagonal_stride,                        \
      const B::index* diagonal_offsets, VEK_CSR_VALUE_##V* x, const B::index* offdiag_first,                      \
      const B::index* offdiag_last, const B::index* triangle_first, const B::index* triangle_last) {              \
    ::vek::sparse::diasv::solve_one<VEK_CSR_VALUE_##V, B::index, VEK_DIASV_KIND(op, tri, dg)>(                    \
        m, values, diagonal_stride, diagonal_offsets, x, offdiag_first, offdiag_last, triangle_first,             \
        triangle_last);                                                                                           \
  }

#define VEK_DIASV_CONJ_n false
#define VEK_DIASV_CONJ_c true
#define VEK_DIASV_DIAG_ONE(prefix, B, V, op)                                                                      \
  VEK_API void prefix##V##dia1##op##d_nf__smout_seq(                                                              \
      const B::index* m, const B::index* n, const VEK_CSR_VALUE_##V* values, const B::index* diagonal_stride,     \
      const B::index* diagonal_offsets, const B::index* diagonal_count, VEK_CSR_VALUE_##V* b,                     \
      const B::index* ldb) {                                                                                      \
    ::vek::sparse::diasv::solve_diagonal<VEK_CSR_VALUE_##V, B::index, VEK_DIASV_CONJ_##op>(                       \
        ::vek::load(m), ::vek::load(n), values, diagonal_stride, diagonal_offsets, diagonal_count, b,             \
        ::vek::load(ldb));                                                                                        \
  }                                                                                                               \
  VEK_API void prefix##V##dia1##op##d_nf__svout_seq(const B::index* m, const VEK_CSR_VALUE_##V* values,           \
                                                    const B::index* diagonal_stride,                              \
                                                    const B::index* diagonal_offsets,                             \
                                                    const B::index* diagonal_count, VEK_CSR_VALUE_##V* x) {       \
    ::vek::sparse::diasv::solve_diagonal<VEK_CSR_VALUE_##V, B::index, VEK_DIASV_CONJ_##op>(                       \
        ::vek::load(m), 1, values, diagonal_stride, diagonal_offsets, diagonal_count, x, 0);                      \
  }

#define VEK_DIASV_SEARCH_ONE(prefix, B, tri, dg)                                                               \
  VEK_API void prefix##find_diag_par_##tri##dg(const B::index* diagonal_offsets, const B::index* diagonal_count, \
                                               B::index* offdiag_first, B::index* offdiag_last,                 \
                                               B::index* triangle_first, B::index* triangle_last,               \
                                               B::index* diag_missing) {                                        \
    ::vek::sparse::diasv::find_diag<B::index, VEK_COO_UPLO_##tri, VEK_COO_DIAG_##dg>(                          \
        diagonal_offsets, diagonal_count, offdiag_first, offdiag_last, triangle_first, triangle_last,           \
        diag_missing);                                                                                          \
  }

#define VEK_DIASV_BOTH(ONE, ...)                                   \
  ONE(vek_spblas_qj_, ::vek::sparse::build_ilp64, __VA_ARGS__)     \
  ONE(vek_spblas_lp64_qj_, ::vek::sparse::build_lp64, __VA_ARGS__)
#define VEK_DIASV_TRI_EXPORT(V, op, tri, dg) VEK_DIASV_BOTH(VEK_DIASV_TRI_ONE, V, op, tri, dg)
#define VEK_DIASV_DIAG_EXPORT(V, op) VEK_DIASV_BOTH(VEK_DIASV_DIAG_ONE, V, op)
#define VEK_DIASV_SEARCH_EXPORT(tri, dg) VEK_DIASV_BOTH(VEK_DIASV_SEARCH_ONE, tri, dg)
