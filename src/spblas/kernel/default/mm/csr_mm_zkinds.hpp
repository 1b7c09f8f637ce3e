// Complex structured CSR matrix-matrix kinds (single and double complex), one-based, dense
// operands column-major:
//
//   antisymmetric  nal, nau, cal, cau        per-thread, C := beta*C + alpha*op(L - L^T)*B (U for u)
//   diagonal       nd_n, cd_n, nd_u          sequential, C := beta*C + alpha*op(D)*B (nd_u: D = I)
//   symmetric      ns/cs x l/u x n/u         per-thread, C := beta*C + alpha*op(S)*B
//   Hermitian      nh/th x l/u x n/u         per-thread, C := beta*C + alpha*op(H)*B
//   triangular     nt/st (gathering), tt/ct (scattering) x l/u x n/u, per-thread
//
// op is the identity for the n kinds, the entry-wise conjugate for the c and s kinds (and for the
// Hermitian th kinds, where it equals the transpose); the t kinds of the triangular family
// transpose, c transposes and conjugates. Only stored values are ever conjugated: alpha, beta, B
// and the unit diagonal are used as they are.
//
// A per-thread call owns the dense columns range_first..range_last of C: every update it makes,
// mirrored and scattered ones included, stays in the column being processed, so calls with
// disjoint ranges can share one C. An empty range touches nothing. Every call starts with the beta
// pass over its columns (rows 1..m, rows 1..k for the scattering kinds): zeros stored without
// reading C when both parts of beta compare equal to 0, otherwise C(r, j) := C(r, j)*beta.
//
// Summation order. Every sum is a running sum in stored order; the places where alpha enters are
// part of each kind:
//
//   antisymmetric  row i:    C(i,j) := C(i,j) + (alpha*a')*B(c,j) for each used entry, one
//                            running sum from the scaled C(i,j), all rows before any mirror;
//                  mirrors:  C(c,j) := C(c,j) - (alpha*a')*B(i,j), columns outer, rows in order
//   diagonal       C(i,j) := C(i,j) + (alpha*a')*B(i,j) for each stored entry with c = i
//   sym/Hermitian  s := sum of row'(a)*B(c,j) from +0; mirror C(c,j) += mirror'(a)*(alpha*B(i,j))
//                  at once; then C(i,j) += alpha*s, or alpha*(B(i,j) + s) for a unit diagonal
//   gathering tri  C(i,j) := running sum from C(i,j) of (a'*alpha)*B(c,j), then + alpha*B(i,j)
//                  for a unit diagonal
//
// Single complex differs in one place: the gathered row sums of the triangular and
// anti-symmetric kinds (the first pass of the latter) take rows of eight or more entries in groups
// of eight with two partial sums, R0 from C(i,j) over the entries 8g, 8g+2, 8g+4, 8g+6 of each
// group and R1 from +0 over 8g+1, ..., 8g+7, joined as R0 + R1 after the last group; the
// remaining entries (and every entry of a shorter row) follow in stored order. Its gathered
// products are (alpha*a')*B(c,j) in both kinds.
//   scattering tri t := alpha*B(i,j) once per non-empty row, C(c,j) += a'*t per used entry,
//                  then C(i,j) += alpha*B(i,j) for a unit diagonal (also for an empty row)
//
// Entries outside the used part of A (the other triangle; the stored diagonal of the unit and
// anti-symmetric kinds) are skipped, never added and subtracted again: they neither change a
// result nor carry a NaN or an infinity into C, and B and C are not addressed at their columns.
// A row without such entries gets exactly the bits of the add-everything-then-subtract form
// (which would subtract a sum of +0). With nothing to take out again, the two integer builds form
// the same terms in the same order and give the same bits for every kind here.
//
// Integers are the build's width (rows, positions, column numbers, comparisons); offsets into B
// and C are formed in 64 bits from the sign-extended values.
#pragma once

#include <cstdint>
#include <type_traits>

#include "spblas/kernel/default/mm/csr_mm_common.hpp"

namespace vek::csr::zmm {

// Element (r, j), both one-based, of a column-major matrix with leading dimension ld.
template <class T>
inline T* at(T* p, std::int64_t r, std::int64_t j, std::int64_t ld) {
  return column(p, ld, j) + (r - 1);
}

// ---------------------------------------------------------------------------------------------
// Gathering rows: the triangular nt/st kinds and the first pass of the anti-symmetric kinds.
// ---------------------------------------------------------------------------------------------

// The scaled stored value of a gathered term. The triangular kinds form a'*alpha, the
// anti-symmetric kinds alpha*a' (and take the same product out again in their mirror pass, so
// both passes keep one order); the two differ only in which NaN payload survives.
struct value_times_alpha {
  template <class T> static T of(T v, T a) { return mul(v, a); }
};
struct alpha_times_value {
  template <class T> static T of(T v, T a) { return mul(a, v); }
};

// Whether a value type's gathered row sums run in groups of eight with two partial sums (the
// table at the top) rather than as one running sum.
template <class T> inline constexpr bool gathers_in_groups = std::is_same_v<T, vek_complex8>;

// Rows outer, the columns of the range inner: C(i, j) := the row sum from C(i, j) of
// Scale::of(a', alpha)*B(c, j) over the entries of row i in the triangle (U, D), then
// + alpha*B(i, j) when PlusIdentity. Rows 1..m. An entry outside the triangle leaves a hole: the
// partial sum it would have gone to is left as it is.
template <class Scale, entries E, uplo U, diag D, bool PlusIdentity, class T, class I>
VEK_INLINE void gather_rows(const mm_frame<T, I>& fr, const T* values, const I* column_indices, const T* b, T* c) {
  const auto [f, l, M, lb, lc, a, rw] = fr;
  for (std::int64_t i = 1; i <= M; ++i) {
    const I p0 = rw.first(static_cast<I>(i)), cnt = rw.count(static_cast<I>(i));
    const I end = p0 + (cnt > 0 ? cnt : I{0});
    for (std::int64_t j = f; j <= l; ++j) {
      T* cij = at(c, i, j, lc);
      auto add_term = [&](T& acc, I p) VEK_INLINE_LAMBDA {
        const I col = load(column_indices, p);
        if (!in_triangle<U, D>(col, i)) return;
        acc = add(acc, mul(Scale::of(conj_if<conjugated(E)>(load(values, p)), a), load(at(b, col, j, lb))));
      };
      T s = load(cij);
      I p = p0;
      if constexpr (gathers_in_groups<T>) {
        if (cnt >= 8) {
          const I groups_end = p0 + (cnt - cnt % 8);
          T r0 = s, r1 = zero_of<T>();
          for (; p < groups_end; p += 2) {
            add_term(r0, p);
            add_term(r1, p + 1);
          }
          s = add(r0, r1);
        }
      }
      for (; p < end; ++p) add_term(s, p);
      if constexpr (PlusIdentity) s = add(s, mul(a, load(at(b, i, j, lb))));
      store(cij, s);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Anti-symmetric kinds: A = L - L^T (lower) or U - U^T, conjugated values for the c kinds.
// ---------------------------------------------------------------------------------------------
template <class T, class B, entries E, uplo U>
void antisymmetric(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  start_range(CSR_MM_RANGE_START(m), [&](const mm_frame<T, I>& fr) VEK_INLINE_LAMBDA {
    // Rows outer: the row's own terms, one running sum from the scaled C(i, j) (a row without
    // entries stores C(i, j) back as it is).
    gather_rows<alpha_times_value, E, U, diag::unit, false>(fr, values, column_indices, b, c);
    // Columns outer: the negated mirror of every used entry, written back at once.
    const auto [f, l, M, lb, lc, a, rw] = fr;
    for (std::int64_t j = f; j <= l; ++j) {
      for (std::int64_t i = 1; i <= M; ++i) {
        const I p0 = rw.first(static_cast<I>(i)), cnt = rw.count(static_cast<I>(i));
        if (cnt <= 0) continue;
        const T bij = load(at(b, i, j, lb));
        const I end = p0 + cnt;
        for (I p = p0; p < end; ++p) {
          const I col = load(column_indices, p);
          if (!strictly_inside<U>(col, i)) continue;
          const T t = alpha_times_value::of(conj_if<conjugated(E)>(load(values, p)), a);
          T* ccj = at(c, col, j, lc);
          store(ccj, sub(load(ccj), mul(t, bij)));
        }
      }
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Diagonal kind nd_n / cd_n (sequential, columns 1..n); nd_u is unit_diagonal (csr_mm_common.hpp).
// ---------------------------------------------------------------------------------------------
template <class T, class B, entries E>
void stored_diagonal(CSR_MM_SEQ_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  start_range(CSR_MM_ALL_START, [&](const mm_frame<T, I>& fr) VEK_INLINE_LAMBDA {
    const auto [f, N, M, lb, lc, a, rw] = fr;
    for (std::int64_t j = f; j <= N; ++j) {
      for (std::int64_t i = 1; i <= M; ++i) {
        const I p0 = rw.first(static_cast<I>(i)), cnt = rw.count(static_cast<I>(i));
        if (cnt <= 0) continue;
        const I end = p0 + cnt;
        for (I p = p0; p < end; ++p) {
          if (load(column_indices, p) != i) continue;
          const T u = mul(a, conj_if<conjugated(E)>(load(values, p)));
          T* cij = at(c, i, j, lc);
          store(cij, add(load(cij), mul(u, load(at(b, i, j, lb)))));
        }
      }
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Symmetric and Hermitian kinds: one triangle stored, the other supplied by its mirror.
// RowConj: the row and diagonal terms use conj(a); MirrorConj: the mirror term does.
//   ns: false false   cs: true true   nh: false true   th: true false
// ---------------------------------------------------------------------------------------------
template <class T, class B, bool RowConj, bool MirrorConj, uplo U, diag D>
void mirrored(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  start_range(CSR_MM_RANGE_START(m), [&](const mm_frame<T, I>& fr) VEK_INLINE_LAMBDA {
    const auto [f, l, M, lb, lc, a, rw] = fr;
    for (std::int64_t j = f; j <= l; ++j) {
      for (std::int64_t i = 1; i <= M; ++i) {
        const I p0 = rw.first(static_cast<I>(i)), cnt = rw.count(static_cast<I>(i));
        const T bij = load(at(b, i, j, lb));
        const T t = mul(a, bij);  // alpha*B(i, j), the same for every mirror term of the row
        T s = zero_of<T>();
        const I end = p0 + (cnt > 0 ? cnt : I{0});
        for (I p = p0; p < end; ++p) {
          const I col = load(column_indices, p);
          if (strictly_inside<U>(col, i)) {
            const T v = load(values, p);
            T* ccj = at(c, col, j, lc);
            store(ccj, add(load(ccj), mul(conj_if<MirrorConj>(v), t)));
            s = add(s, mul(conj_if<RowConj>(v), load(at(b, col, j, lb))));
          } else if (!is_unit(D) && col == i) {
            s = add(s, mul(conj_if<RowConj>(load(values, p)), bij));
          }
        }
        T* cij = at(c, i, j, lc);
        if constexpr (is_unit(D)) store(cij, add(load(cij), mul(a, add(bij, s))));
        else store(cij, add(load(cij), mul(a, s)));
      }
    }
  });
}

// ns (entries as stored) and cs (conjugated): the row and the mirror terms alike.
template <class T, class B, entries E, uplo U, diag D>
VEK_INLINE void symmetric(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  mirrored<T, B, conjugated(E), conjugated(E), U, D>(CSR_MM_PAR_ARGS);
}
// nh (trans::n: rows as stored, mirrors conjugated) and th (trans::t: rows conjugated, mirrors as
// stored).
template <class T, class B, trans Op, uplo U, diag D>
VEK_INLINE void hermitian(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  mirrored<T, B, opt::transposes(Op), !opt::transposes(Op), U, D>(CSR_MM_PAR_ARGS);
}

// ---------------------------------------------------------------------------------------------
// Triangular kinds. Used entries of row i: in_triangle<U, D> (ln c <= i, lu c < i, un c >= i,
// uu c > i).
// ---------------------------------------------------------------------------------------------

// nt (entries as stored) and st (conjugated): C(i, j) from row i of A, rows 1..m.
template <class T, class B, entries E, uplo U, diag D>
void triangular_gather(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  // Double complex scales as a'*alpha, single complex as alpha*a' (the same bits but for the NaN
  // payload that survives).
  using scale = std::conditional_t<gathers_in_groups<T>, alpha_times_value, value_times_alpha>;
  start_range(CSR_MM_RANGE_START(m), [&](const mm_frame<T, I>& fr) VEK_INLINE_LAMBDA {
    gather_rows<scale, E, U, D, is_unit(D)>(fr, values, column_indices, b, c);
  });
}

// tt (entries as stored) and ct (conjugated): row i of A spread into C(c, j); C has k rows.
template <class T, class B, entries E, uplo U, diag D>
void triangular_scatter(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  start_range(CSR_MM_RANGE_START(k), [&](const mm_frame<T, I>& fr) VEK_INLINE_LAMBDA {
    const auto [f, l, M, lb, lc, a, rw] = fr;
    for (std::int64_t j = f; j <= l; ++j) {
      for (std::int64_t i = 1; i <= M; ++i) {
        const I p0 = rw.first(static_cast<I>(i)), cnt = rw.count(static_cast<I>(i));
        if (cnt > 0) {
          const T t = mul(a, load(at(b, i, j, lb)));
          const I end = p0 + cnt;
          for (I p = p0; p < end; ++p) {
            const I col = load(column_indices, p);
            if (!in_triangle<U, D>(col, i)) continue;
            T* ccj = at(c, col, j, lc);
            store(ccj, add(load(ccj), mul(conj_if<conjugated(E)>(load(values, p)), t)));
          }
        }
        if constexpr (is_unit(D)) {
          T* cij = at(c, i, j, lc);
          store(cij, add(load(cij), mul(a, load(at(b, i, j, lb)))));
        }
      }
    }
  });
}

}  // namespace vek::csr::zmm
