// COO matrix times dense matrix, C := alpha*op(A)*B + beta*C on the dense columns
// range_first..range_last, every kind, both integer builds: one-based indices with column-major B
// and C (layout letter f) and zero-based indices with row-major B and C (layout letter c), and the
// one-based general kinds on row-major work copies.
//
// A call returns at once on an empty range. Otherwise:
//
// Both layouts give every element the same operations in the same order; only the general kinds
// differ, the one-based ones by the position pairs below, the zero-based ones one entry at a time.
//
//   1. the output pre-pass over rows 1..r of every column of the range (r = k for the triangular
//      kinds, m for all others): c := c*beta, or +0 stored without reading c when beta is zero
//      (a complex beta is zero when both parts compare equal to 0; NaN is not zero);
//   2. for every column j in increasing order, the entries in stored order, the arrays read again
//      for every column, each term added to its element of c as soon as it is formed:
//      - general: p(e) = (alpha*w)*b(s, j). With more than 2m entries (2m formed in 64 bits) the
//        entries go in position pairs (1, 2), (3, 4), ...; a pair whose two entries share row i
//        updates c(i, j) once, (c + p2) + p1 in the build with coo_mm_pair_joins_c_first and
//        (p1 + p2) + c in the other; an odd last entry comes alone after the pairs. Otherwise
//        (N <= 2m) one entry at a time;
//      - the other kinds: the COO entry loop of sparse_core.hpp (entry_step) on b(:, j) and
//        c(:, j), grouped as mm_grouping says (the symmetric and Hermitian off-diagonal terms by
//        the build's coo_mm_mirror_scales_x_first, the unit triangular terms alpha*b first in both
//        builds, every other term (alpha*w)*b);
//      - the unit kinds (nd_u, unit triangular, symmetric, Hermitian) then add alpha*b(i, j) to
//        c(i, j) for i = 1..m, after the column's entries (nd_u has no entry pass).
//
// The row-major kinds run the entries outside and the contiguous run of the range's columns inside
// (each entry's term formed for every column in turn); as columns never interact, every element
// receives the same operations in the same order as in the column loop above.
//
// Columns never interact, so any split of the range gives the same bits. Offsets (j-1)*ld and
// i*ld are formed in 64 bits.
#pragma once

#include "spblas/kernel/default/sparse_core.hpp"

// The DFT engine's row gather and scatter (exported by this library): block[i*step + k] :=
// data[i*dist + k*stride] and back, for i < rows, k < count; nothing when either is not positive.
extern "C" {
void vek_dft_qj_gather_s_s(int64_t, int64_t, void*, int64_t, const void*, int64_t, int64_t);
void vek_dft_qj_gather_d_d(int64_t, int64_t, void*, int64_t, const void*, int64_t, int64_t);
void vek_dft_qj_gather_c_c(int64_t, int64_t, void*, int64_t, const void*, int64_t, int64_t);
void vek_dft_qj_gather_z_z(int64_t, int64_t, void*, int64_t, const void*, int64_t, int64_t);
void vek_dft_qj_scatter_s_s(int64_t, int64_t, const void*, int64_t, void*, int64_t, int64_t);
void vek_dft_qj_scatter_d_d(int64_t, int64_t, const void*, int64_t, void*, int64_t, int64_t);
void vek_dft_qj_scatter_c_c(int64_t, int64_t, const void*, int64_t, void*, int64_t, int64_t);
void vek_dft_qj_scatter_z_z(int64_t, int64_t, const void*, int64_t, void*, int64_t, int64_t);
}

namespace vek::sparse::coo_mm {

// range_first, range_last, m, k, alpha, values, row_indices, column_indices, entry_count, b, ldb,
// c, ldc, beta, all by address.
#define COO_MM_PAR_PARAMS(T, I)                                                                            \
  const I *range_first, const I *range_last, const I *m, const I *k, const T *alpha, const T *values,     \
      const I *row_indices, const I *column_indices, const I *entry_count, const T *b, const I *ldb, T *c, \
      const I *ldc, const T *beta
#define COO_MM_PAR_ARGS \
  range_first, range_last, m, k, alpha, values, row_indices, column_indices, entry_count, b, ldb, c, ldc, beta

// The work-copy form: range_first, range_last, m, k, alpha, values, row_indices, column_indices,
// entry_count, b, ldb, two arguments nobody reads, work, accumulator, all by address.
#define COO_MM_WORK_PARAMS(T, I)                                                                           \
  const I *range_first, const I *range_last, const I *m, const I *k, const T *alpha, const T *values,     \
      const I *row_indices, const I *column_indices, const I *entry_count, const T *b, const I *ldb,       \
      const void *, const void *, T *work, T *accumulator
#define COO_MM_WORK_ARGS \
  range_first, range_last, m, k, alpha, values, row_indices, column_indices, entry_count, b, ldb, nullptr, nullptr, work, accumulator

// The dense operands: column-major with one-based indices (layout letter f: element (i, j) at
// i + j*ld, zero-based) or row-major with zero-based indices (layout letter c: at i*ld + j).
// Either way column j is a vector of its own: its first element and the spacing of the rest.
enum class dense_layout : std::uint8_t { column_major, row_major };

template <dense_layout L>
struct columns {
  i64 ld;
  template <class T> VEK_INLINE T* column(T* p, i64 j) const {
    return L == dense_layout::column_major ? p + j * ld : p + j;
  }
  VEK_INLINE auto stride() const {
    if constexpr (L == dense_layout::column_major) return unit_stride{};
    else return row_stride{ld};
  }
};

// Rows 0..rows-1 of the columns first-1..last-1: times beta, or +0 without reading c when beta is
// zero.
template <dense_layout L, class T, class I>
inline void pre_pass(I first, I last, I rows, T beta, T* c, columns<L> C) {
  if (rows <= 0) return;
  const bool clear = is_zero(beta);
  const auto s = C.stride();
  for (i64 j = first - 1; j < last; ++j) {
    T* cj = C.column(c, j);
    if (clear)
      for (i64 i = 0; i < rows; ++i) store(cj, s(i), zero_of<T>());
    else
      for (i64 i = 0; i < rows; ++i) store(cj, s(i), mul(load(cj, s(i)), beta));
  }
}

template <class B, kind K, diag D>
inline constexpr grouping mm_grouping =
    (is_mirrored(K) && K.mirrored != mirror::negated)
        ? (B::coo_mm_mirror_scales_x_first ? grouping::x_first : grouping::value_first)
    : (K.admitted == admit::triangle && !is_mirrored(K) && is_unit(D)) ? grouping::x_first
                                                                        : grouping::value_first;

// The general kind on NB columns at once (each entry read once for all NB; every column receives
// the operations of a column alone). The one-based column-major kinds pair the entries by
// position when there are more than 2m of them; the zero-based kinds take one entry at a time.
template <int NB, class T, class B, index_base Base, entries E, class SX, class SY>
inline void general_columns(const coo_entries<T, typename B::index, Base>& A, i64 count, i64 m, T a,
                            const T* const (&bj)[NB], SX sx, T* const (&cj)[NB], SY sy) {
  using I = typename B::index;
  using entries_t = coo_entries<T, I, Base>;
  const auto add_term = [&](T* y, i64 i, T t) VEK_INLINE_LAMBDA { store(y, sy(i), add(load(y, sy(i)), t)); };
  if (Base == index_base::one && count > 2 * m) {
    const I pairs = static_cast<I>(count / 2);
    for (I q = 0; q < pairs; ++q) {
      const I e1 = 2 * q, e2 = e1 + 1;
      const I r1 = A.row(e1), r2 = A.row(e2);
      const T t1 = mul(a, A.template value<E>(e1)), t2 = mul(a, A.template value<E>(e2));
      const i64 s1 = sx(entries_t::element(A.col(e1))), s2 = sx(entries_t::element(A.col(e2)));
      const i64 i1 = entries_t::element(r1), i2 = entries_t::element(r2);
      static_for<NB>([&](auto k) VEK_INLINE_LAMBDA {
        const T p1 = mul(t1, load(bj[k], s1)), p2 = mul(t2, load(bj[k], s2));
        if (r1 == r2) {
          if constexpr (B::coo_mm_pair_joins_c_first)
            store(cj[k], sy(i1), add(add(load(cj[k], sy(i1)), p2), p1));
          else
            store(cj[k], sy(i1), add(add(p1, p2), load(cj[k], sy(i1))));
        } else {
          add_term(cj[k], i1, p1);
          add_term(cj[k], i2, p2);
        }
      });
    }
    if (count & 1) {
      const I e = static_cast<I>(count - 1);
      const T t = mul(a, A.template value<E>(e));
      const i64 s = sx(entries_t::element(A.col(e))), i = entries_t::element(A.row(e));
      static_for<NB>([&](auto k) VEK_INLINE_LAMBDA { add_term(cj[k], i, mul(t, load(bj[k], s))); });
    }
  } else {
    for (I e = 0; e < static_cast<I>(count); ++e) {
      const T t = mul(a, A.template value<E>(e));
      const i64 s = sx(entries_t::element(A.col(e))), i = entries_t::element(A.row(e));
      static_for<NB>([&](auto k) VEK_INLINE_LAMBDA { add_term(cj[k], i, mul(t, load(bj[k], s))); });
    }
  }
}

template <class T, class B, kind K, index_base Base, entries E, uplo U, diag D>
void columns_product(COO_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  constexpr dense_layout L = Base == index_base::one ? dense_layout::column_major : dense_layout::row_major;
  const I first = load(range_first), last = load(range_last);
  if (last < first) return;
  constexpr bool triangular_rows = K.admitted == admit::triangle && !is_mirrored(K);
  const columns<L> Bc{load(ldb)}, Cc{load(ldc)};
  pre_pass(first, last, triangular_rows ? load(k) : load(m), load(beta), c, Cc);
  const T a = load(alpha);
  const coo_entries<T, I, Base> A{values, row_indices, column_indices};
  constexpr bool unit_diagonal_only = K.admitted == admit::diagonal && is_unit(D);
  const I count = unit_diagonal_only ? I{0} : load(entry_count);
  const I unit_rows = is_unit(D) ? load(m) : I{0};
  const auto sb = Bc.stride();
  const auto sc = Cc.stride();
  if constexpr (L == dense_layout::row_major) {
    // Row-major operands: the entries outside, the contiguous run of the range's columns inside.
    // Every element still receives its terms in entry order and then the unit term.
    using step = entry_step<T, I, K, Base, E, U, D, mm_grouping<B, K, D>>;
    using entries_t = coo_entries<T, I, Base>;
    const i64 j0 = first - 1, width = last - j0;
    for (I e = 0; e < count; ++e) {
      if constexpr (K.admitted == admit::all) {
        // A run of consecutive entries of one row: its slice of C is held in registers, a chunk
        // of columns at a time, while the run's terms are added one entry after the other; each
        // element still receives c + t1*b1, then + t2*b2, ... in entry order.
        const I r = A.row(e);
        I run_end = e + 1;
        while (run_end < count && A.row(run_end) == r) ++run_end;
        T* cr = c + entries_t::element(r) * Cc.ld + j0;
        const auto add_run = [&](i64 j, auto lanes) VEK_INLINE_LAMBDA {
          constexpr int n = decltype(lanes)::value;
          T acc[n];
          static_for<n>([&](auto q) VEK_INLINE_LAMBDA { acc[q] = load(cr, j + q); });
          for (I f = e; f < run_end; ++f) {
            const T t = mul(a, A.template value<E>(f));
            const T* br = b + entries_t::element(A.col(f)) * Bc.ld + j0;
            static_for<n>([&](auto q) VEK_INLINE_LAMBDA { acc[q] = add(acc[q], mul(t, load(br, j + q))); });
          }
          static_for<n>([&](auto q) VEK_INLINE_LAMBDA { store(cr, j + q, acc[q]); });
        };
        constexpr int chunk = 64 / sizeof(T);  // four 16-byte registers
        i64 j = 0;
        for (; j + chunk <= width; j += chunk) add_run(j, std::integral_constant<int, chunk>{});
        for (; j < width; ++j) add_run(j, std::integral_constant<int, 1>{});
        e = run_end - 1;
      } else {
        I r, col;
        T v;
        if (!step::take(A, e, r, col, v)) continue;
        for (i64 j = j0; j < last; ++j) step::update(r, col, v, a, b + j, sb, c + j, sc);
      }
    }
    if constexpr (is_unit(D)) {
      for (i64 i = 0; i < unit_rows; ++i) {
        const T* br = b + i * Bc.ld + j0;
        T* cr = c + i * Cc.ld + j0;
        for (i64 j = 0; j < width; ++j) store(cr, j, add(load(cr, j), mul(a, load(br, j))));
      }
    }
    return;
  }
  // Column-major operands: two columns at a time share one read of each entry (wider blocks lose
  // more to the scattered rows of C when the entries come in no order), then the rest
  // one at a time; every column receives the operations of a column alone.
  const auto block = [&](i64 j, auto width) VEK_INLINE_LAMBDA {
    constexpr int nb = decltype(width)::value;
    const T* bj[nb];
    T* cj[nb];
    static_for<nb>([&](auto q) VEK_INLINE_LAMBDA { bj[q] = Bc.column(b, j + q), cj[q] = Cc.column(c, j + q); });
    if constexpr (K.admitted == admit::all) {
      general_columns<nb, T, B, Base, E>(A, count, load(m), a, bj, sb, cj, sc);
    } else if constexpr (!unit_diagonal_only) {
      using step = entry_step<T, I, K, Base, E, U, D, mm_grouping<B, K, D>>;
      for (I e = 0; e < count; ++e) {
        I r, col;
        T v;
        if (!step::take(A, e, r, col, v)) continue;
        static_for<nb>([&](auto q) VEK_INLINE_LAMBDA { step::update(r, col, v, a, bj[q], sb, cj[q], sc); });
      }
    }
    if constexpr (is_unit(D))
      static_for<nb>([&](auto q) VEK_INLINE_LAMBDA { unit_term(unit_rows, a, bj[q], cj[q], sb, sc); });
  };
  i64 j = first - 1;
  for (; last - j >= 2; j += 2) block(j, std::integral_constant<int, 2>{});
  for (; j < last; ++j) block(j, std::integral_constant<int, 1>{});
}

// ---------------------------------------------------------------------------------------------
// The general kind on row-major work copies (layout letter c)
// ---------------------------------------------------------------------------------------------
//
// With R = range_last and M = max(m, k): the copy-in gathers b (column-major, ldb) into work as an
// M x R row-major W; the products add into the caller's row-major M x R accumulator X at the
// range's columns; the copy-out scatters all of X over work, column-major with leading dimension
// M. The products: s(e) = alpha*v(e) once per entry, the term at column j s(e)*W(c(e), j). The
// entries go in position pairs; a pair in one row updates X(r, j) once, (X + t1) + t2, or
// (X + t2) + t1 in the columns work_copy_second_first names for the build; other pairs update
// their two rows; an odd last entry comes alone after the pairs.
//
// The copy-in gathers k rows, not M: the products read rows of W named by column indices (at most
// k) and the copy-out overwrites all of work, so rows k+1..M of b, which need not exist when
// m > k, are never read and no result changes.
//
// The copies are the DFT engine's row gather and scatter of the value type.
template <class T> struct row_copies;
template <> struct row_copies<float> {
  static constexpr auto gather = vek_dft_qj_gather_s_s;
  static constexpr auto scatter = vek_dft_qj_scatter_s_s;
};
template <> struct row_copies<double> {
  static constexpr auto gather = vek_dft_qj_gather_d_d;
  static constexpr auto scatter = vek_dft_qj_scatter_d_d;
};
template <> struct row_copies<vek_complex8> {
  static constexpr auto gather = vek_dft_qj_gather_c_c;
  static constexpr auto scatter = vek_dft_qj_scatter_c_c;
};
template <> struct row_copies<vek_complex16> {
  static constexpr auto gather = vek_dft_qj_gather_z_z;
  static constexpr auto scatter = vek_dft_qj_scatter_z_z;
};

template <class T, class B>
void work_copy_product(COO_MM_WORK_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  using entries_t = coo_entries<T, I, index_base::one>;
  const i64 R = load(range_last), rows_a = load(m), cols_a = load(k);
  const i64 M = rows_a > cols_a ? rows_a : cols_a;
  if (R > 0 && cols_a > 0) row_copies<T>::gather(R, cols_a, work, R, b, load(ldb), 1);
  const i64 first = load(range_first), width = R - first + 1;
  if (width > 0) {
    const std::uint32_t second_first = work_copy_second_first<T, B>(width);
    const entries_t A{values, row_indices, column_indices};
    const T a = load(alpha);
    const T* W = work;
    T* X = accumulator;
    const i64 col0 = first - 1;
    // One entry's terms into its row of X.
    const auto apply = [&](I e, T s) VEK_INLINE_LAMBDA {
      T* x = X + entries_t::element(A.row(e)) * R + col0;
      const T* w = W + entries_t::element(A.col(e)) * R + col0;
      for (i64 j = 0; j < width; ++j) store(x, j, add(load(x, j), mul(s, load(w, j))));
    };
    const I count = load(entry_count);
    for (I e1 = 0; count - e1 >= 2; e1 += 2) {
      const I e2 = e1 + 1;
      const T s1 = mul(a, A.template value<entries::as_stored>(e1));
      const T s2 = mul(a, A.template value<entries::as_stored>(e2));
      if (A.row(e1) == A.row(e2)) {
        T* x = X + entries_t::element(A.row(e1)) * R + col0;
        const T* w1 = W + entries_t::element(A.col(e1)) * R + col0;
        const T* w2 = W + entries_t::element(A.col(e2)) * R + col0;
        for (i64 j = 0; j < width; ++j) {
          const T t1 = mul(s1, load(w1, j)), t2 = mul(s2, load(w2, j));
          if ((second_first >> j) & 1u)
            store(x, j, add(add(load(x, j), t2), t1));
          else
            store(x, j, add(add(load(x, j), t1), t2));
        }
      } else {
        apply(e1, s1);
        apply(e2, s2);
      }
    }
    if (count > 0 && (count & 1)) apply(count - 1, mul(a, A.template value<entries::as_stored>(count - 1)));
  }
  if (R > 0 && M > 0) row_copies<T>::scatter(R, M, accumulator, R, work, M, 1);
}

}  // namespace vek::sparse::coo_mm

#define VEK_COO_MM_WORK_ONE(prefix, B, t)                                                         \
  VEK_API void prefix##t##coo1ng__c__mmout_par(COO_MM_WORK_PARAMS(VEK_CSR_VALUE_##t, B::index)) { \
    ::vek::sparse::coo_mm::work_copy_product<VEK_CSR_VALUE_##t, B>(COO_MM_WORK_ARGS);            \
  }
#define VEK_COO_MM1_WORK_EXPORT(t)                                   \
  VEK_COO_MM_WORK_ONE(vek_spblas_qj_, ::vek::sparse::build_ilp64, t) \
  VEK_COO_MM_WORK_ONE(vek_spblas_lp64_qj_, ::vek::sparse::build_lp64, t)

// VEK_COO_MM1_EXPORT(t, b, op, k, tri, dia): one member of VEK_COO_MM1_MEMBERS in both builds.
// VEK_COO_MM_EXPORT(t, b, op, k, tri, dia): one member of VEK_COO_MM1_MEMBERS (b = 1, layout f)
// or VEK_COO_MM0_MEMBERS (b = 0, layout c) in both builds.
#define VEK_COO_MM_PASTE(prefix, t, b, op, k, tri, dia, layout) prefix##t##coo##b##op##k##tri##dia##layout##__mmout_par
#define VEK_COO_MM_NAME(prefix, t, b, op, k, tri, dia, layout) VEK_COO_MM_PASTE(prefix, t, b, op, k, tri, dia, layout)
#define VEK_COO_MM_ONE(prefix, B, t, b, op, k, tri, dia)                                                        \
  VEK_API void VEK_COO_MM_NAME(prefix, t, b, op, k, tri, dia, VEK_COO_LAYOUT_##b)(                              \
      COO_MM_PAR_PARAMS(VEK_CSR_VALUE_##t, B::index)) {                                                         \
    ::vek::sparse::coo_mm::columns_product<VEK_CSR_VALUE_##t, B, VEK_COO_KIND_##k, VEK_COO_BASE_##b,            \
                                           VEK_COO_ENTRIES_##op, VEK_COO_UPLO_##tri, VEK_COO_DIAG_##dia>(        \
        COO_MM_PAR_ARGS);                                                                                        \
  }
#define VEK_COO_MM_EXPORT(t, b, op, k, tri, dia)                                   \
  VEK_COO_MM_ONE(vek_spblas_qj_, ::vek::sparse::build_ilp64, t, b, op, k, tri, dia) \
  VEK_COO_MM_ONE(vek_spblas_lp64_qj_, ::vek::sparse::build_lp64, t, b, op, k, tri, dia)
