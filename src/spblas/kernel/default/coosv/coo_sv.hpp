// COO triangular and diagonal solves op(A)·x = b in place, and the COO-to-CSR triangle fill they
// build their row index with; both index bases, both integer builds, the four value types.
//
// The fill lists the one-based positions of one strict triangle's entries grouped by row (a stable
// counting sort over the row numbers, rows counted from zero in both bases), counts them per row
// and, for a stored diagonal, records each row's diagonal position. It reads indices only.
//
// A triangular solve asks for diag_position (non-unit kinds), row_counts and row_lists, all before
// any answer is tested, clears row_counts and diag_position (0 = no diagonal), presets fill_info
// to 0 and fills; the fill asks for its positions block, selects, then asks for its row cursors.
// With every block and fill_info still 0 the fast path walks the groups: lower kinds rows 0..m-1,
// each group forward (storage order), upper kinds rows m-1..0 from triangle_count backwards, each
// group in reverse storage order. Otherwise every block obtained is released (row_lists,
// row_counts, diag_position) and the fallback scans every entry for every row.
//
// Floating-point order (fixed; the tests compare bit for bit against a scalar model):
//   - term of a listed entry: mul(w, x(c)), w the value (conjugated in the s kinds);
//   - row sum, sum_rule::quad: four partial sums by walk position mod 4 over complete groups of
//     four, ((P0 + P1) + P2) + P3, then the rest one at a time; fewer than four: 0 plus each term;
//     sum_rule::even_odd: even and odd walk positions over complete blocks of eight, even + odd,
//     then the rest one at a time; fewer than eight: 0 plus each term;
//   - the fallback: one running sum from 0 in storage order;
//   - residual x(i) - S, rounded in the value type, then the quotient by the divisor: real IEEE
//     division; single complex in double with two true divisions; double complex in the x87
//     extended format through the reciprocal of the squared modulus (csr_sv.hpp: quotient).
//
// Divisor of a row: the sum of its diagonal values (conjugated in the s kinds) in storage order,
// begun with the first copy, so that a single copy keeps every bit; +0 for a row without one (an
// IEEE division by zero: ±Inf or NaN, NaN in both parts of a complex quotient). The fill that a
// solve runs reports a repeated diagonal (diag_position already set); only then does the solve ask
// for one more block, the per-row sums (a refusal takes the fallback, which sums what its scan
// meets). The diagonal kinds divide each row once by the same sum: with their diagonal rows rising
// strictly in storage order directly, otherwise through one block of sums sized by the largest
// diagonal row met, or, refused, by a scan of the entries. A row without a diagonal keeps its value.
//
// Sizes and offsets: byte counts, positions in the lists and element offsets of x are formed in 64
// bits in both builds; a negative count becomes a size the core refuses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/scratch.hpp"
#include "spblas/kernel/default/sparse_core.hpp"
#include "spblas/kernel/default/sv/csr_sv.hpp"

namespace vek::sparse::coosv {

inline constexpr int block_alignment = 128;

// The bytes of n elements of type E, in 64 bits; a negative n wraps to a size no allocator grants.
template <class E, class I>
VEK_INLINE std::size_t bytes_of(I n) {
  return static_cast<std::size_t>(static_cast<i64>(n)) * sizeof(E);
}

// What the fill does when a row's diagonal position is already set: the exported routines overwrite
// it (the last copy is recorded); the solves' instance also reports the repeat to its caller.
enum class repeats : std::uint8_t { overwrite, report };


// ---------------------------------------------------------------------------------------------
// The triangle fill
// ---------------------------------------------------------------------------------------------
//
// Returns true when R is repeats::report and some row met a second diagonal entry (the caller
// cleared diag_position). fill_info is written only on failure.
template <class I, index_base Base, uplo U, diag D, repeats R = repeats::overwrite>
inline bool fill(const I* m, const I* rows, const I* cols, const I* entry_count, I* diag_position, I* row_counts,
                 I* triangle_count, I* row_lists, I* fill_info) {
  constexpr I base = Base == index_base::one ? 1 : 0;
  const I count = *entry_count;
  *triangle_count = 0;
  scratch selected(bytes_of<I>(count), block_alignment);
  if (!selected) {
    *fill_info = 1;
    return false;
  }
  I* sel = selected.as<I>();
  I listed = 0;
  bool repeated = false;
  for (I p = 1; p <= count; ++p) {
    const I r = load(rows, p - 1), c = load(cols, p - 1);
    const i64 rho = static_cast<i64>(r) - base;
    if (csr::strictly_inside<U>(c, r)) {
      row_counts[rho] += 1;
      sel[listed++] = p;
    } else if constexpr (!is_unit(D)) {
      if (c == r) {
        if constexpr (R == repeats::report) repeated |= diag_position[rho] != 0;
        diag_position[rho] = p;
      }
    }
  }
  *triangle_count = listed;
  const I rows_n = *m;
  scratch cursors(bytes_of<I>(rows_n), block_alignment);
  if (!cursors) {
    *fill_info = 1;
    return false;
  }
  // Exclusive running sum of the counts: the start of every row's group.
  I* cur = cursors.as<I>();
  I start = 0;
  for (I i = 0; i < rows_n; ++i) {
    cur[i] = start;
    start += row_counts[i];
  }
  // Stable placement: the selected positions are in storage order.
  for (I j = 0; j < listed; ++j) {
    const I p = sel[j];
    const i64 rho = static_cast<i64>(load(rows, p - 1)) - base;
    row_lists[cur[rho]++] = p;
  }
  cursors.release();
  selected.release();
  return repeated;
}

// -0 in every part: the start of a divisor sum, which the first copy replaces bit for bit.
template <class T>
VEK_INLINE T sum_start() {
  return neg(zero_of<T>());
}

// ---------------------------------------------------------------------------------------------
// The solves
// ---------------------------------------------------------------------------------------------
//
// One column of the right-hand sides: element e (rows counted from zero) at col + sx(e).
template <class T, class SX>
struct column {
  T* col;
  SX sx;
  VEK_INLINE T at(i64 e) const { return load(col, sx(e)); }
  VEK_INLINE void set(i64 e, T v) const { store(col, sx(e), v); }
};

template <class T, class I, index_base Base, entries E, uplo U, diag D, sum_rule S>
struct triangle_solve {
  using entries_t = coo_entries<T, I, Base>;
  entries_t A;
  I m;
  I count;

  // The fast path on one column, over the index of a successful fill; sums (or null) holds the
  // divisors of a matrix with repeated diagonal entries.
  struct index {
    const I* diag_position;
    const I* row_counts;
    const I* row_lists;
    I triangle_count;
    const T* sums;
  };

  VEK_INLINE T divisor(const index& ix, i64 rho) const {
    if (ix.sums != nullptr) return ix.sums[rho];
    const I q = ix.diag_position[rho];
    return q == 0 ? zero_of<T>() : A.template value<E>(q - 1);
  }

  template <class SX>
  void fast(const index& ix, column<T, SX> x) const {
    const auto finish = [&](i64 rho, I p0, I n, bool forward) VEK_INLINE_LAMBDA {
      const T s = row_sum<S, T>(n, [&](I t) VEK_INLINE_LAMBDA {
        const I q = forward ? ix.row_lists[p0 + t] : ix.row_lists[p0 - 1 - t];
        return mul(A.template value<E>(q - 1), x.at(entries_t::element(A.col(q - 1))));
      });
      const T r = sub(x.at(rho), s);
      if constexpr (is_unit(D))
        x.set(rho, r);
      else
        x.set(rho, csr::sv::quotient(r, divisor(ix, rho)));
    };
    if constexpr (is_lower(U)) {
      I p = 0;
      for (I rho = 0; rho < m; ++rho) {
        const I n = ix.row_counts[rho];
        finish(rho, p, n, true);
        p += n;
      }
    } else {
      I p = ix.triangle_count;
      for (I rho = m - 1; rho >= 0; --rho) {
        const I n = ix.row_counts[rho];
        finish(rho, p, n, false);
        p -= n;
      }
    }
  }

  // The fallback on one column: every entry scanned for every row, one running sum in storage
  // order, the divisor the sum of the row's diagonal values met (+0 when none).
  template <class SX>
  void scan(column<T, SX> x) const {
    const auto row = [&](I rho) VEK_INLINE_LAMBDA {
      const I i = static_cast<I>(rho + entries_t::base);
      T s = zero_of<T>();
      T d = sum_start<T>();
      bool met = false;
      for (I p = 0; p < count; ++p) {
        if (A.row(p) != i) continue;
        const I c = A.col(p);
        if (csr::strictly_inside<U>(c, i)) {
          s = add(s, mul(A.template value<E>(p), x.at(entries_t::element(c))));
        } else if constexpr (!is_unit(D)) {
          if (c == i) d = add(d, A.template value<E>(p)), met = true;
        }
      }
      const T r = sub(x.at(rho), s);
      if constexpr (is_unit(D))
        x.set(rho, r);
      else
        x.set(rho, csr::sv::quotient(r, met ? d : zero_of<T>()));
    };
    if constexpr (is_lower(U))
      for (I rho = 0; rho < m; ++rho) row(rho);
    else
      for (I rho = m - 1; rho >= 0; --rho) row(rho);
  }
};

// One call of a triangular kind on the columns that each(solver, on_column) visits: the blocks, the
// fill, the divisor sums when the fill met a repeat, then the fast path or the fallback.
template <class T, class I, index_base Base, entries E, uplo U, diag D, sum_rule S, class EachColumn>
inline void solve_triangle(const I* m, const T* values, const I* rows, const I* cols, const I* entry_count,
                           EachColumn&& each_column) {
  using solver = triangle_solve<T, I, Base, E, U, D, S>;
  const solver sv{{values, rows, cols}, *m, *entry_count};
  const I mm = sv.m;
  scratch diag_block;
  if constexpr (!is_unit(D)) diag_block.adopt(vek_serv_allocate(bytes_of<I>(mm), block_alignment));
  scratch counts_block(bytes_of<I>(mm), block_alignment);
  scratch lists_block(bytes_of<I>(sv.count), block_alignment);
  scratch sums_block;
  bool indexed = (is_unit(D) || bool(diag_block)) && counts_block && lists_block;
  typename solver::index ix{diag_block.as<I>(), counts_block.as<I>(), lists_block.as<I>(), 0, nullptr};
  if (indexed) {
    I* counts = counts_block.as<I>();
    I* dpos = diag_block.as<I>();
    for (I i = 0; i < mm; ++i) counts[i] = 0;
    if constexpr (!is_unit(D))
      for (I i = 0; i < mm; ++i) dpos[i] = 0;
    I fill_info = 0;
    I listed = 0;
    const bool repeated = fill<I, Base, U, D, repeats::report>(m, rows, cols, entry_count, dpos, counts, &listed,
                                                                lists_block.as<I>(), &fill_info);
    indexed = fill_info == 0;
    ix.triangle_count = listed;
    if constexpr (!is_unit(D)) {
      if (indexed && repeated) {
        sums_block.adopt(vek_serv_allocate(bytes_of<T>(mm), block_alignment));
        indexed = bool(sums_block);
        if (indexed) {
          T* sums = sums_block.as<T>();
          for (I i = 0; i < mm; ++i) sums[i] = dpos[i] != 0 ? sum_start<T>() : zero_of<T>();
          for (I p = 0; p < sv.count; ++p) {
            const I r = sv.A.row(p);
            if (sv.A.col(p) == r) {
              const i64 rho = solver::entries_t::element(r);
              sums[rho] = add(sums[rho], sv.A.template value<E>(p));
            }
          }
          ix.sums = sums;
        }
      }
    }
  }
  if (indexed) {
    each_column([&](auto x) { sv.fast(ix, x); });
  } else {
    sums_block.release();
    lists_block.release();
    counts_block.release();
    diag_block.release();
    each_column([&](auto x) { sv.scan(x); });
  }
}

// A diagonal kind on the columns that each_column visits: every row that holds diagonal entries
// divided once by their sum in storage order (conjugated in the s kinds).
template <class T, class I, index_base Base, entries E, class EachColumn>
inline void solve_diagonal(const T* values, const I* rows, const I* cols, const I* entry_count,
                           EachColumn&& each_column) {
  using entries_t = coo_entries<T, I, Base>;
  const entries_t A{values, rows, cols};
  const I count = *entry_count;
  if (count <= 0) return;
  // Do the diagonal rows rise strictly in storage order? Then every row has one copy.
  bool rising = true, any = false;
  i64 last = 0, largest = -1;
  for (I p = 0; p < count; ++p) {
    const I r = A.row(p);
    if (A.col(p) != r) continue;
    const i64 e = entries_t::element(r);
    if (any && e <= last) rising = false;
    if (e > largest) largest = e;
    last = e, any = true;
  }
  if (!any) return;
  if (rising) {
    each_column([&](auto x) {
      for (I p = 0; p < count; ++p) {
        const I r = A.row(p);
        if (A.col(p) != r) continue;
        const i64 e = entries_t::element(r);
        x.set(e, csr::sv::quotient(x.at(e), A.template value<E>(p)));
      }
    });
    return;
  }
  struct row_sum_of {
    T sum;
    bool met;
  };
  scratch sums_block(bytes_of<row_sum_of>(largest + 1), block_alignment);
  if (sums_block) {
    row_sum_of* sums = sums_block.as<row_sum_of>();
    for (i64 e = 0; e <= largest; ++e) sums[e] = {sum_start<T>(), false};
    for (I p = 0; p < count; ++p) {
      const I r = A.row(p);
      if (A.col(p) != r) continue;
      row_sum_of& s = sums[entries_t::element(r)];
      s.sum = add(s.sum, A.template value<E>(p));
      s.met = true;
    }
    each_column([&](auto x) {
      for (i64 e = 0; e <= largest; ++e)
        if (sums[e].met) x.set(e, csr::sv::quotient(x.at(e), sums[e].sum));
    });
    return;
  }
  // Without the block: the first copy of each row sums the copies after it.
  each_column([&](auto x) {
    for (I p = 0; p < count; ++p) {
      const I r = A.row(p);
      if (A.col(p) != r) continue;
      bool first = true;
      for (I q = 0; q < p && first; ++q) first = !(A.row(q) == r && A.col(q) == r);
      if (!first) continue;
      T d = sum_start<T>();
      for (I q = p; q < count; ++q)
        if (A.row(q) == r && A.col(q) == r) d = add(d, A.template value<E>(q));
      const i64 e = entries_t::element(r);
      x.set(e, csr::sv::quotient(x.at(e), d));
    }
  });
}

// ---------------------------------------------------------------------------------------------
// One right-hand side
// ---------------------------------------------------------------------------------------------

// m, two arguments nobody reads, values, row_indices, column_indices, entry_count, one argument
// nobody reads, x; all by address.
#define COO_SV_SEQ_PARAMS(T, I)                                                                         \
  const I *m, [[maybe_unused]] const void *unused2, [[maybe_unused]] const void *unused3, const T *values, \
      const I *row_indices, const I *column_indices, const I *entry_count, [[maybe_unused]] const void *unused8, T *x

enum class shape : std::uint8_t { diagonal, triangular };

template <class T, class I, index_base Base, shape K, entries E, uplo U, diag D, sum_rule S>
inline void one_vector(const I* m, const T* values, const I* rows, const I* cols, const I* entry_count, T* x) {
  const auto each_column = [&](auto&& f) VEK_INLINE_LAMBDA { f(column<T, unit_stride>{x, {}}); };
  if constexpr (K == shape::diagonal)
    solve_diagonal<T, I, Base, E>(values, rows, cols, entry_count, each_column);
  else
    solve_triangle<T, I, Base, E, U, D, S>(m, values, rows, cols, entry_count, each_column);
}

// The row sums of each member: four partial sums, except the even and odd sums of the single-complex
// one-vector kinds of the 64-bit-integer build and of the zero-based conjugated triangular
// one-vector kinds of the 32-bit-integer build.
template <class T, class B, index_base Base, shape K, entries E>
inline constexpr sum_rule one_vector_sums =
    !std::is_same_v<T, vek_complex8> ? sum_rule::quad
    : std::is_same_v<typename B::index, std::int64_t>
        ? sum_rule::even_odd
        : (Base == index_base::zero && conjugated(E) && K == shape::triangular ? sum_rule::even_odd : sum_rule::quad);


// ---------------------------------------------------------------------------------------------
// Many right-hand sides
// ---------------------------------------------------------------------------------------------

// range_first, range_last (one-based, inclusive columns of B), m, two arguments nobody reads,
// values, row_indices, column_indices, entry_count, b, ldb; all by address.
#define COO_SM_PAR_PARAMS(T, I)                                                                                 \
  const I *range_first, const I *range_last, const I *m, [[maybe_unused]] const void *unused4,                   \
      [[maybe_unused]] const void *unused5, const T *values, const I *row_indices, const I *column_indices,      \
      const I *entry_count, T *b, const I *ldb

// Column j (one-based) of B: zero-based kinds row-major, element (i, j) at i*ldb + j - 1; one-based
// kinds column-major, at (j - 1)*ldb + i. Offsets in 64 bits. Every column of the range is solved
// whole before the next one starts.
template <class T, class I, index_base Base, shape K, entries E, uplo U, diag D, sum_rule S>
inline void many_vectors(const I* range_first, const I* range_last, const I* m, const T* values, const I* rows,
                         const I* cols, const I* entry_count, T* b, const I* ldb) {
  const i64 first = *range_first, last = *range_last, ld = *ldb;
  const auto each_column = [&](auto&& f) VEK_INLINE_LAMBDA {
    for (i64 j = first; j <= last; ++j) {
      if constexpr (Base == index_base::zero)
        f(column<T, row_stride>{b + (j - 1), row_stride{ld}});
      else
        f(column<T, unit_stride>{b + (j - 1) * ld, {}});
    }
  };
  if constexpr (K == shape::diagonal) {
    if (last < first) return;
    solve_diagonal<T, I, Base, E>(values, rows, cols, entry_count, each_column);
  } else {
    solve_triangle<T, I, Base, E, U, D, S>(m, values, rows, cols, entry_count, each_column);
  }
}

// The row sums of each many-right-hand-side member: four partial sums, except the even and odd
// sums of the one-based single-complex kinds of the 64-bit-integer build.
template <class T, class B, index_base Base>
inline constexpr sum_rule many_vector_sums =
    std::is_same_v<T, vek_complex8> && std::is_same_v<typename B::index, std::int64_t> && Base == index_base::one
        ? sum_rule::even_odd
        : sum_rule::quad;

}  // namespace vek::sparse::coosv

// ---------------------------------------------------------------------------------------------
// Export macros
// ---------------------------------------------------------------------------------------------
#define VEK_COOSV_SHAPE_d ::vek::sparse::coosv::shape::diagonal
#define VEK_COOSV_SHAPE_t ::vek::sparse::coosv::shape::triangular
#define VEK_COOSV_LAYOUT_0 c
#define VEK_COOSV_LAYOUT_1 f
#define VEK_COOSV_FILLBASE_0 0coo2csr
#define VEK_COOSV_FILLBASE_1 coo2csr

#define VEK_COOSV_PASTE(prefix, t, b, op, k, tri, dia, layout, form) prefix##t##coo##b##op##k##tri##dia##layout##__##form
#define VEK_COOSV_NAME(prefix, t, b, op, k, tri, dia, layout, form) \
  VEK_COOSV_PASTE(prefix, t, b, op, k, tri, dia, layout, form)

#define VEK_COOSV_SV_ONE(prefix, B, t, b, op, k, tri, dia)                                                         \
  VEK_API void VEK_COOSV_NAME(prefix, t, b, op, k, tri, dia, VEK_COOSV_LAYOUT_##b, svout_seq)(                      \
      COO_SV_SEQ_PARAMS(VEK_CSR_VALUE_##t, B::index)) {                                                             \
    using namespace ::vek::sparse::coosv;                                                                           \
    one_vector<VEK_CSR_VALUE_##t, B::index, VEK_COO_BASE_##b, VEK_COOSV_SHAPE_##k, VEK_COO_ENTRIES_##op,            \
               VEK_COO_UPLO_##tri, VEK_COO_DIAG_##dia,                                                              \
               one_vector_sums<VEK_CSR_VALUE_##t, B, VEK_COO_BASE_##b, VEK_COOSV_SHAPE_##k, VEK_COO_ENTRIES_##op>>( \
        m, values, row_indices, column_indices, entry_count, x);                                                    \
  }
#define VEK_COOSV_SV_EXPORT(t, b, op, k, tri, dia)                                \
  VEK_COOSV_SV_ONE(vek_spblas_qj_, ::vek::sparse::build_ilp64, t, b, op, k, tri, dia) \
  VEK_COOSV_SV_ONE(vek_spblas_lp64_qj_, ::vek::sparse::build_lp64, t, b, op, k, tri, dia)

#define VEK_COOSV_SM_ONE(prefix, B, t, base, op, k, tri, dia)                                                    \
  VEK_API void VEK_COOSV_NAME(prefix, t, base, op, k, tri, dia, VEK_COOSV_LAYOUT_##base, smout_par)(                 \
      COO_SM_PAR_PARAMS(VEK_CSR_VALUE_##t, B::index)) {                                                        \
    using namespace ::vek::sparse::coosv;                                                                      \
    many_vectors<VEK_CSR_VALUE_##t, B::index, VEK_COO_BASE_##base, VEK_COOSV_SHAPE_##k, VEK_COO_ENTRIES_##op,     \
                 VEK_COO_UPLO_##tri, VEK_COO_DIAG_##dia, many_vector_sums<VEK_CSR_VALUE_##t, B, VEK_COO_BASE_##base>>( \
        range_first, range_last, m, values, row_indices, column_indices, entry_count, b, ldb);                 \
  }
#define VEK_COOSV_SM_EXPORT(t, b, op, k, tri, dia)                                \
  VEK_COOSV_SM_ONE(vek_spblas_qj_, ::vek::sparse::build_ilp64, t, b, op, k, tri, dia) \
  VEK_COOSV_SM_ONE(vek_spblas_lp64_qj_, ::vek::sparse::build_lp64, t, b, op, k, tri, dia)

// The fill routines: nine arguments with a stored diagonal, eight (no diag_position) without.
#define VEK_COOSV_FILL_PASTE(prefix, fb, tri, dia) prefix##scoofill_##fb##_data_##tri##dia
#define VEK_COOSV_FILL_NAME(prefix, fb, tri, dia) VEK_COOSV_FILL_PASTE(prefix, fb, tri, dia)
#define VEK_COOSV_FILL_PARAMS_n(I)                                                                            \
  const I *m, const I *row_indices, const I *column_indices, const I *entry_count, I *diag_position, I *row_counts, \
      I *triangle_count, I *row_lists, I *fill_info
#define VEK_COOSV_FILL_PARAMS_u(I)                                                                           \
  const I *m, const I *row_indices, const I *column_indices, const I *entry_count, I *row_counts, I *triangle_count, \
      I *row_lists, I *fill_info
#define VEK_COOSV_FILL_DIAG_n diag_position
#define VEK_COOSV_FILL_DIAG_u nullptr
#define VEK_COOSV_FILL_ONE(prefix, B, b, tri, dia)                                                              \
  VEK_API void VEK_COOSV_FILL_NAME(prefix, VEK_COOSV_FILLBASE_##b, tri, dia)(VEK_COOSV_FILL_PARAMS_##dia(B::index)) { \
    ::vek::sparse::coosv::fill<B::index, VEK_COO_BASE_##b, VEK_COO_UPLO_##tri, VEK_COO_DIAG_##dia>(                \
        m, row_indices, column_indices, entry_count, VEK_COOSV_FILL_DIAG_##dia, row_counts, triangle_count,        \
        row_lists, fill_info);                                                                                     \
  }
#define VEK_COOSV_FILL_EXPORT(b, tri, dia)                                 \
  VEK_COOSV_FILL_ONE(vek_spblas_qj_, ::vek::sparse::build_ilp64, b, tri, dia) \
  VEK_COOSV_FILL_ONE(vek_spblas_lp64_qj_, ::vek::sparse::build_lp64, b, tri, dia)
