// Double-complex structured CSR matrix-matrix kinds, one-based, dense operands column-major:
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

#include "spblas/kernel/default/mm/csr_mm_common.hpp"
#include "spblas/kernel/default/mv/csr_mv_diagonal.hpp"

namespace vek::csr::zmm {

using z = vek_complex16;

// Element (r, j), both one-based, of a column-major matrix with leading dimension ld.
template <class T>
inline T* at(T* p, std::int64_t r, std::int64_t j, std::int64_t ld) {
  return column(p, ld, j) + (r - 1);
}

// Column c of row r lies strictly inside the lower (c < r) or the upper (c > r) triangle.
template <bool Lower, class I>
inline bool strictly_inside(I c, std::int64_t r) {
  if constexpr (Lower) return c < r;
  else return c > r;
}

// ---------------------------------------------------------------------------------------------
// Anti-symmetric kinds: A = L - L^T (Lower) or U - U^T, conjugated values for the c kinds.
// ---------------------------------------------------------------------------------------------
template <class T, class B, bool Conj, bool Lower>
void antisymmetric(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  const std::int64_t f = load(range_first), l = load(range_last);
  if (l < f) return;
  const std::int64_t M = load(m), lb = load(ldb), lc = load(ldc);
  beta_pass_columns<T, I>(static_cast<I>(f), static_cast<I>(l), static_cast<I>(M), load(beta), c, static_cast<I>(lc));
  if (M <= 0) return;
  const T a = load(alpha);
  const rows<I> rw(row_begin, row_end);

  // Rows outer: the row's own terms, one running sum from the scaled C(i, j).
  for (std::int64_t i = 1; i <= M; ++i) {
    const I p0 = rw.first(static_cast<I>(i)), cnt = rw.count(static_cast<I>(i));
    if (cnt <= 0) continue;
    const I end = p0 + cnt;
    for (std::int64_t j = f; j <= l; ++j) {
      T* cij = at(c, i, j, lc);
      T s = load(cij);
      for (I p = p0; p < end; ++p) {
        const I col = load(column_indices, p);
        if (!strictly_inside<Lower>(col, i)) continue;
        const T t = mul(a, conj_if<Conj>(load(values, p)));
        s = add(s, mul(t, load(at(b, col, j, lb))));
      }
      store(cij, s);
    }
  }
  // Columns outer: the negated mirror of every used entry, written back at once.
  for (std::int64_t j = f; j <= l; ++j) {
    for (std::int64_t i = 1; i <= M; ++i) {
      const I p0 = rw.first(static_cast<I>(i)), cnt = rw.count(static_cast<I>(i));
      if (cnt <= 0) continue;
      const T bij = load(at(b, i, j, lb));
      const I end = p0 + cnt;
      for (I p = p0; p < end; ++p) {
        const I col = load(column_indices, p);
        if (!strictly_inside<Lower>(col, i)) continue;
        const T t = mul(a, conj_if<Conj>(load(values, p)));
        T* ccj = at(c, col, j, lc);
        store(ccj, sub(load(ccj), mul(t, bij)));
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Diagonal kinds (sequential, columns 1..n).
// ---------------------------------------------------------------------------------------------
template <class T, class B, bool Conj>
void stored_diagonal(CSR_MM_SEQ_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  const std::int64_t N = load(n);
  if (N < 1) return;
  const std::int64_t M = load(m), lb = load(ldb), lc = load(ldc);
  beta_pass_columns<T, I>(I{1}, static_cast<I>(N), static_cast<I>(M), load(beta), c, static_cast<I>(lc));
  if (M <= 0) return;
  const T a = load(alpha);
  const rows<I> rw(row_begin, row_end);
  for (std::int64_t j = 1; j <= N; ++j) {
    for (std::int64_t i = 1; i <= M; ++i) {
      const I p0 = rw.first(static_cast<I>(i)), cnt = rw.count(static_cast<I>(i));
      if (cnt <= 0) continue;
      const I end = p0 + cnt;
      for (I p = p0; p < end; ++p) {
        if (load(column_indices, p) != i) continue;
        const T u = mul(a, conj_if<Conj>(load(values, p)));
        T* cij = at(c, i, j, lc);
        store(cij, add(load(cij), mul(u, load(at(b, i, j, lb)))));
      }
    }
  }
}

// nd_u: the beta pass, then the core's axpy once per column with the kernel's own m and alpha.
template <class T, class B>
void unit_diagonal(CSR_MM_SEQ_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  const std::int64_t N = load(n);
  if (N < 1) return;
  const std::int64_t lb = load(ldb), lc = load(ldc);
  beta_pass_columns<T, I>(I{1}, load(n), load(m), load(beta), c, load(ldc));
  const I one = 1;
  for (std::int64_t j = 1; j <= N; ++j)
    ::vek::csr::diagonal::core_axpy(m, alpha, at(b, 1, j, lb), &one, at(c, 1, j, lc));
}

// ---------------------------------------------------------------------------------------------
// Symmetric and Hermitian kinds: one triangle stored, the other supplied by its mirror.
// RowConj: the row and diagonal terms use conj(a); MirrorConj: the mirror term does.
//   ns: false false   cs: true true   nh: false true   th: true false
// ---------------------------------------------------------------------------------------------
template <class T, class B, bool RowConj, bool MirrorConj, bool Lower, bool Unit>
void mirrored(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  const std::int64_t f = load(range_first), l = load(range_last);
  if (l < f) return;
  const std::int64_t M = load(m), lb = load(ldb), lc = load(ldc);
  beta_pass_columns<T, I>(static_cast<I>(f), static_cast<I>(l), static_cast<I>(M), load(beta), c, static_cast<I>(lc));
  if (M <= 0) return;
  const T a = load(alpha);
  const rows<I> rw(row_begin, row_end);
  for (std::int64_t j = f; j <= l; ++j) {
    for (std::int64_t i = 1; i <= M; ++i) {
      const I p0 = rw.first(static_cast<I>(i)), cnt = rw.count(static_cast<I>(i));
      const T bij = load(at(b, i, j, lb));
      const T t = mul(a, bij);  // alpha*B(i, j), the same for every mirror term of the row
      T s = zero<T>();
      const I end = p0 + (cnt > 0 ? cnt : I{0});
      for (I p = p0; p < end; ++p) {
        const I col = load(column_indices, p);
        if (strictly_inside<Lower>(col, i)) {
          const T v = load(values, p);
          T* ccj = at(c, col, j, lc);
          store(ccj, add(load(ccj), mul(conj_if<MirrorConj>(v), t)));
          s = add(s, mul(conj_if<RowConj>(v), load(at(b, col, j, lb))));
        } else if (!Unit && col == i) {
          s = add(s, mul(conj_if<RowConj>(load(values, p)), bij));
        }
      }
      T* cij = at(c, i, j, lc);
      if constexpr (Unit) store(cij, add(load(cij), mul(a, add(bij, s))));
      else store(cij, add(load(cij), mul(a, s)));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Triangular kinds. Used entries of row i: ln c <= i, lu c < i, un c >= i, uu c > i.
// ---------------------------------------------------------------------------------------------
template <bool Lower, bool Unit, class I>
inline bool in_triangle(I c, std::int64_t i) {
  if constexpr (Lower) return Unit ? c < i : c <= i;
  else return Unit ? c > i : c >= i;
}

// nt (Conj false) and st (Conj true): C(i, j) from row i of A, rows 1..m.
template <class T, class B, bool Conj, bool Lower, bool Unit>
void triangular_gather(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  const std::int64_t f = load(range_first), l = load(range_last);
  if (l < f) return;
  const std::int64_t M = load(m), lb = load(ldb), lc = load(ldc);
  beta_pass_columns<T, I>(static_cast<I>(f), static_cast<I>(l), static_cast<I>(M), load(beta), c, static_cast<I>(lc));
  if (M <= 0) return;
  const T a = load(alpha);
  const rows<I> rw(row_begin, row_end);
  for (std::int64_t i = 1; i <= M; ++i) {
    const I p0 = rw.first(static_cast<I>(i)), cnt = rw.count(static_cast<I>(i));
    const I end = p0 + (cnt > 0 ? cnt : I{0});
    for (std::int64_t j = f; j <= l; ++j) {
      T* cij = at(c, i, j, lc);
      T s = load(cij);
      for (I p = p0; p < end; ++p) {
        const I col = load(column_indices, p);
        if (!in_triangle<Lower, Unit>(col, i)) continue;
        s = add(s, mul(mul(conj_if<Conj>(load(values, p)), a), load(at(b, col, j, lb))));
      }
      if constexpr (Unit) s = add(s, mul(a, load(at(b, i, j, lb))));
      store(cij, s);
    }
  }
}

// tt (Conj false) and ct (Conj true): row i of A spread into C(c, j); C has k rows.
template <class T, class B, bool Conj, bool Lower, bool Unit>
void triangular_scatter(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  const std::int64_t f = load(range_first), l = load(range_last);
  if (l < f) return;
  const std::int64_t M = load(m), K = load(k), lb = load(ldb), lc = load(ldc);
  beta_pass_columns<T, I>(static_cast<I>(f), static_cast<I>(l), static_cast<I>(K), load(beta), c, static_cast<I>(lc));
  if (M <= 0) return;
  const T a = load(alpha);
  const rows<I> rw(row_begin, row_end);
  for (std::int64_t j = f; j <= l; ++j) {
    for (std::int64_t i = 1; i <= M; ++i) {
      const I p0 = rw.first(static_cast<I>(i)), cnt = rw.count(static_cast<I>(i));
      if (cnt > 0) {
        const T t = mul(a, load(at(b, i, j, lb)));
        const I end = p0 + cnt;
        for (I p = p0; p < end; ++p) {
          const I col = load(column_indices, p);
          if (!in_triangle<Lower, Unit>(col, i)) continue;
          T* ccj = at(c, col, j, lc);
          store(ccj, add(load(ccj), mul(conj_if<Conj>(load(values, p)), t)));
        }
      }
      if constexpr (Unit) {
        T* cij = at(c, i, j, lc);
        store(cij, add(load(cij), mul(a, load(at(b, i, j, lb)))));
      }
    }
  }
}

}  // namespace vek::csr::zmm
