// The real CSR matrix-matrix kinds (float and double) other than the general product, both
// integer builds:
//
//   tg          C := beta*C + alpha*A^T*B        scatter, rows 1..k of C
//   ns l/u n/u  C := beta*C + alpha*S*B          S symmetric from one stored triangle
//   nt l/u n/u  C := beta*C + alpha*T*B          T the lower / upper triangle (unit: plus I)
//   tt l/u n/u  C := beta*C + alpha*T^T*B        scatter, rows 1..k of C
//   na l/u      C := beta*C + alpha*(L - L^T)*B  (or U - U^T), one strict triangle stored
//   nd n/u      C := beta*C + alpha*D*B          sequential; D the stored diagonal, or I via axpy
//
// Every kind starts with the beta pass over the covered rows of its columns (rows 1..m, or 1..k
// for tg and tt): zeros stored when beta is zero, C*beta otherwise. A per-thread call with an empty
// range (range_last < range_first) does nothing at all. Every update stays in the column j of B
// and C it is computed for, so calls on disjoint column ranges share one C.
//
// Orders of operations (each product and sum one rounded operation; a = alpha):
//
//   tg   for j, for r = 1..m, t = B(r,j)*a (rows with entries), every entry (c, v) in stored
//        order: C(c,j) := v*t + C(c,j).
//   ns   for j, for r = 1..m: s := 0; per entry: strict triangle: C(c,j) := t*v + C(c,j) with
//        t = B(r,j)*a, then s := s + v*B(c,j); diagonal (non-unit only): s := s + v*B(r,j).
//        Finish: non-unit C(r,j) := s*a + C(r,j); unit C(r,j) := (B(r,j) + s)*a + C(r,j).
//   nt   for j, for r = 1..m: rows with entries C(r,j) := the grouped sum started at C(r,j)
//        over the products (v*a)*B(c,j); unit kinds then C(r,j) := C(r,j) + B(r,j)*a.
//   tt   for j, for r = 1..m: as tg over the used entries; unit kinds then C(r,j) := t + C(r,j).
//   na   for j: pass 1 as nt over the strict-triangle entries for every row; then pass 2, for
//        r = 1..m, each strict-triangle entry in stored order: C(c,j) := C(c,j) - B(r,j)*(v*a).
//        (Columns are independent: this is every element's order of all rows' pass 1 before
//        any pass 2.)
//   nd_n for j = 1..n, r = 1..m, every entry with c = r: C(r,j) := (v*a)*B(r,j) + C(r,j).
//   nd_u for j = 1..n: the core's axpy C(1..m, j) += a*B(1..m, j).
//
// Grouped row sum (nt and pass 1 of na), starting value s0, cnt entries: with cnt >= 8 eight
// partial sums P0 = s0, P1 = ... = P7 = 0, entry 8g + t of the row going to Pt; after the last
// group they are joined by the type's grouping, then the remaining cnt mod 8 products follow in
// stored order (with cnt < 8 every product, from s0):
//   double  the four-pair join: Q0 = (P0, P1), ..., Q3 = (P6, P7) as two-lane accumulators,
//           Q = (Q0 + Q1) + (Q2 + Q3) lane by lane, s = lane 0 + lane 1, that is
//           s = ((P0 + P2) + (P4 + P6)) + ((P1 + P3) + (P5 + P7));
//   float   s = ((P0 + P4) + (P2 + P6)) + ((P1 + P5) + (P3 + P7)).
//
// Entries outside the used triangle (the other triangle, the stored diagonal of the unit and
// anti-symmetric kinds) are skipped, exactly as in the matrix-vector kinds: their products are
// never formed, added or taken out again, so a matrix stored with both triangles is valid input
// and a NaN or an infinity there never reaches C. The sums stay positional: an excluded entry
// leaves a hole at its offset (its lane is left as it is), so a row without excluded entries gets
// exactly the bits of the add-everything-then-subtract formulation, whose subtracted total is +0.
// With nothing subtracted, the two builds form the same terms in the same order and give the same
// bits for every kind here. Every kind is written once over the real type T; the only per-type
// difference is the join of the grouped sum (join_eight below).
//
// Paired scatter (tg, tt): whole groups of the build's pair_scatter_block entries (4 or 8) are
// walked as pairs, both targets read before either is written; a pair whose two columns are equal,
// or one of whose entries is excluded, is done one entry at a time, so a repeated column gets both
// of its terms. With distinct columns this is the one-at-a-time result bit for bit.
//
// Sizes: tg and tt read m and k (k only as the number of rows of C), ns, nt, na read m, nd reads
// m and n. A is not touched when m < 1 (its row arrays may then be empty).
#pragma once

#include <cstdint>

#include "spblas/kernel/default/mm/csr_mm_common.hpp"

namespace vek::csr::mm_kinds {

using i64 = std::int64_t;

// The entries a kind uses, by their column c in row r.
enum class part {
  all,          // tg: every stored entry
  lower,        // c <= r
  upper,        // c >= r
  strict_lower, // c < r
  strict_upper, // c > r
};

template <part P>
inline bool uses(i64 c, i64 r) {
  if constexpr (P == part::all) return true;
  else if constexpr (P == part::lower) return in_triangle<uplo::lower, diag::non_unit>(c, r);
  else if constexpr (P == part::upper) return in_triangle<uplo::upper, diag::non_unit>(c, r);
  else if constexpr (P == part::strict_lower) return strictly_inside<uplo::lower>(c, r);
  else return strictly_inside<uplo::upper>(c, r);
}

// The triangle of a triangular kind: lower/upper with the stored diagonal, or strict plus I.
constexpr part triangle(uplo u, diag d) {
  return is_lower(u) ? (is_unit(d) ? part::strict_lower : part::lower)
                     : (is_unit(d) ? part::strict_upper : part::upper);
}
// The stored strict triangle of the symmetric and anti-symmetric kinds.
constexpr part strict_part(uplo u) { return is_lower(u) ? part::strict_lower : part::strict_upper; }

// Row r of A: its entries are at offsets p0 .. p0 + cnt - 1 (cnt <= 0: empty).
struct row_span {
  i64 p0, cnt;
};
template <class I>
inline row_span row_of(const rows<I>& rs, i64 r) {
  return {static_cast<i64>(rs.first(static_cast<I>(r))), static_cast<i64>(rs.count(static_cast<I>(r)))};
}

// The join of the eight partial sums of a grouped row sum (the table above).
VEK_INLINE double join_eight(const double (&q)[8]) {
  const double l0 = (q[0] + q[2]) + (q[4] + q[6]);  // lane 0 of (Q0 + Q1) + (Q2 + Q3)
  const double l1 = (q[1] + q[3]) + (q[5] + q[7]);  // lane 1
  return l0 + l1;
}
VEK_INLINE float join_eight(const float (&q)[8]) { return ((q[0] + q[4]) + (q[2] + q[6])) + ((q[1] + q[5]) + (q[3] + q[7])); }

// The grouped sum of the used entries of row r against column bj of B, started at s0; the
// products are (v*a)*B(c, j).
template <part P, class T, class I>
inline T grouped_sum(const T* values, const I* cols, const T* bj, row_span row, i64 r, T a, T s0) {
  T s = s0;
  i64 p = row.p0;
  const i64 end = row.p0 + row.cnt;
  if (row.cnt >= 8) {
    T q[8] = {s0, T(0), T(0), T(0), T(0), T(0), T(0), T(0)};
    const i64 groups_end = row.p0 + (row.cnt - row.cnt % 8);
    for (; p < groups_end; p += 8) {
#pragma GCC unroll 8
      for (int t = 0; t < 8; ++t) {
        const i64 c = static_cast<i64>(load(cols, p + t));
        if (uses<P>(c, r)) q[t] = q[t] + (load(values, p + t) * a) * load(bj, c - 1);
      }
    }
    s = join_eight(q);
  }
  for (; p < end; ++p) {
    const i64 c = static_cast<i64>(load(cols, p));
    if (uses<P>(c, r)) s = s + (load(values, p) * a) * load(bj, c - 1);
  }
  return s;
}

// C(c, j) := v*t + C(c, j) for the used entries of row r, paired in whole groups of G entries.
template <part P, int G, class T, class I>
inline void scatter_row(const T* values, const I* cols, row_span row, i64 r, T t, T* cj) {
  i64 p = row.p0;
  const i64 end = row.p0 + row.cnt;
  const i64 groups_end = row.p0 + (row.cnt - row.cnt % G);
  for (; p < groups_end; p += 2) {
    const i64 c0 = static_cast<i64>(load(cols, p)), c1 = static_cast<i64>(load(cols, p + 1));
    const bool u0 = uses<P>(c0, r), u1 = uses<P>(c1, r);
    if (u0 && u1 && c0 != c1) {
      const T y0 = load(cj, c0 - 1), y1 = load(cj, c1 - 1);
      const T s0 = load(values, p) * t + y0;
      const T s1 = load(values, p + 1) * t + y1;
      store(cj, c0 - 1, s0);
      store(cj, c1 - 1, s1);
    } else {
      if (u0) store(cj, c0 - 1, load(values, p) * t + load(cj, c0 - 1));
      if (u1) store(cj, c1 - 1, load(values, p + 1) * t + load(cj, c1 - 1));
    }
  }
  for (; p < end; ++p) {
    const i64 c = static_cast<i64>(load(cols, p));
    if (uses<P>(c, r)) store(cj, c - 1, load(values, p) * t + load(cj, c - 1));
  }
}

// Column j of a per-thread kind: bj and cj B's and C's column j, a = alpha, rs the rows of A.
#define CSR_MM_COLUMN_FRAME(fr, j)                    \
  const T* bj = fr.b_col(b, j);                        \
  T* cj = fr.c_col(c, j);                              \
  const T a = fr.alpha;                                \
  const rows<I> rs = fr.rs;                            \
  const i64 rows_m = fr.rows_m

// tg (P = all, no diagonal added) and tt (P the kind's triangle, Unit: plus I).
template <class T, class B, part P, bool Unit>
void scatter_columns(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  static_assert(!is_complex_v<T>, "the real kinds");
  start_range(CSR_MM_RANGE_START(k), [&](const mm_frame<T, I>& fr) VEK_INLINE_LAMBDA {
    for (i64 j = fr.first; j <= fr.last; ++j) {
      CSR_MM_COLUMN_FRAME(fr, j);
      for (i64 r = 1; r <= rows_m; ++r) {
        const row_span row = row_of(rs, r);
        if (row.cnt <= 0) {
          if constexpr (Unit) store(cj, r - 1, load(bj, r - 1) * a + load(cj, r - 1));
          continue;
        }
        const T t = load(bj, r - 1) * a;
        scatter_row<P, B::pair_scatter_block>(values, column_indices, row, r, t, cj);
        if constexpr (Unit) store(cj, r - 1, t + load(cj, r - 1));
      }
    }
  });
}
// tg: every stored entry.
template <class T, class B>
VEK_INLINE void transposed_general(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  scatter_columns<T, B, part::all, false>(CSR_MM_PAR_ARGS);
}
// tt: the triangle U, with the stored diagonal or plus I.
template <class T, class B, uplo U, diag D>
VEK_INLINE void transposed_triangular(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  scatter_columns<T, B, triangle(U, D), is_unit(D)>(CSR_MM_PAR_ARGS);
}

// ns: U selects the stored triangle, D the diagonal.
template <class T, class B, uplo U, diag D>
void symmetric_kernel(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  static_assert(!is_complex_v<T>, "the real kinds");
  constexpr part strict = strict_part(U);
  start_range(CSR_MM_RANGE_START(m), [&](const mm_frame<T, I>& fr) VEK_INLINE_LAMBDA {
    for (i64 j = fr.first; j <= fr.last; ++j) {
      CSR_MM_COLUMN_FRAME(fr, j);
      for (i64 r = 1; r <= rows_m; ++r) {
        const row_span row = row_of(rs, r);
        const T br = load(bj, r - 1);
        T s = T(0);
        if (row.cnt > 0) {
          const T t = br * a;
          const i64 end = row.p0 + row.cnt;
          for (i64 p = row.p0; p < end; ++p) {
            const i64 col = static_cast<i64>(load(column_indices, p));
            if (uses<strict>(col, r)) {
              const T v = load(values, p);
              store(cj, col - 1, t * v + load(cj, col - 1));
              s = s + v * load(bj, col - 1);
            } else if (!is_unit(D) && col == r) {
              s = s + load(values, p) * br;
            }
          }
        }
        if constexpr (is_unit(D)) store(cj, r - 1, (br + s) * a + load(cj, r - 1));
        else store(cj, r - 1, s * a + load(cj, r - 1));
      }
    }
  });
}

// nt: U and D select the triangle.
template <class T, class B, uplo U, diag D>
void triangular_kernel(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  static_assert(!is_complex_v<T>, "the real kinds");
  constexpr part P = triangle(U, D);
  // Every C(r, j) is finished by its own row sum, so the columns may be taken in the outer loop
  // (one column of B stays in cache over all rows) without changing a bit.
  start_range(CSR_MM_RANGE_START(m), [&](const mm_frame<T, I>& fr) VEK_INLINE_LAMBDA {
    for (i64 j = fr.first; j <= fr.last; ++j) {
      CSR_MM_COLUMN_FRAME(fr, j);
      for (i64 r = 1; r <= rows_m; ++r) {
        const row_span row = row_of(rs, r);
        T cij = load(cj, r - 1);
        if (row.cnt > 0) cij = grouped_sum<P>(values, column_indices, bj, row, r, a, cij);
        if constexpr (is_unit(D)) cij = cij + load(bj, r - 1) * a;
        store(cj, r - 1, cij);
      }
    }
  });
}

// na: U selects the stored strict triangle.
template <class T, class B, uplo U>
void antisymmetric_kernel(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  static_assert(!is_complex_v<T>, "the real kinds");
  constexpr part P = strict_part(U);
  // Pass 1 (the stored triangle's row sums) and pass 2 (the negated mirror) of one column touch
  // that column only, so each column runs both passes before the next one: the same operations
  // on every element in the same order as all of pass 1 before all of pass 2.
  start_range(CSR_MM_RANGE_START(m), [&](const mm_frame<T, I>& fr) VEK_INLINE_LAMBDA {
    for (i64 j = fr.first; j <= fr.last; ++j) {
      CSR_MM_COLUMN_FRAME(fr, j);
      for (i64 r = 1; r <= rows_m; ++r) {
        const row_span row = row_of(rs, r);
        if (row.cnt > 0) store(cj, r - 1, grouped_sum<P>(values, column_indices, bj, row, r, a, load(cj, r - 1)));
      }
      for (i64 r = 1; r <= rows_m; ++r) {
        const row_span row = row_of(rs, r);
        if (row.cnt <= 0) continue;
        const T br = load(bj, r - 1);
        const i64 end = row.p0 + row.cnt;
        for (i64 p = row.p0; p < end; ++p) {
          const i64 col = static_cast<i64>(load(column_indices, p));
          if (uses<P>(col, r)) store(cj, col - 1, load(cj, col - 1) - br * (load(values, p) * a));
        }
      }
    }
  });
}

// nd_n: the stored diagonal, all columns 1..n; nd_u is unit_diagonal (csr_mm_common.hpp).
template <class T, class B>
void stored_diagonal(CSR_MM_SEQ_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  static_assert(!is_complex_v<T>, "the real kinds");
  start_range(CSR_MM_ALL_START, [&](const mm_frame<T, I>& fr) VEK_INLINE_LAMBDA {
    for (i64 j = fr.first; j <= fr.last; ++j) {
      CSR_MM_COLUMN_FRAME(fr, j);
      for (i64 r = 1; r <= rows_m; ++r) {
        const row_span row = row_of(rs, r);
        const i64 end = row.p0 + row.cnt;
        for (i64 p = row.p0; p < end; ++p)
          if (static_cast<i64>(load(column_indices, p)) == r)
            store(cj, r - 1, (load(values, p) * a) * load(bj, r - 1) + load(cj, r - 1));
      }
    }
  });
}

#undef CSR_MM_COLUMN_FRAME

}  // namespace vek::csr::mm_kinds
