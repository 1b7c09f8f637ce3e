// COO matrix-vector products y := y + alpha*op(A)*x, every kind, both index bases, both integer
// builds. No beta: the kernels only add to y.
//
// One entry loop serves every kind. For each entry taken, in increasing position p, with value v
// (conjugated in the s kinds), row r and column c compared as stored:
//
//   - entries the kind does not admit (sparse_core.hpp: admits) are skipped after the comparison;
//     their value and the elements of x and y their indices name are never read;
//   - a diagonal entry, or any entry of a kind without mirror (general, diagonal, triangular):
//     y(r) := y(r) + (v*alpha)*x(c); the unit triangular kinds of the build with
//     coo_mv_unit_triangle_scales_x_first instead add v*(alpha*x(c));
//   - a strictly off-diagonal entry of a mirrored kind: y(r) := y(r) + T(v, x(c)), written back,
//     then y(c) := y(c) +- T(w, x(r)) with w = v (symmetric, antisymmetric, subtracted) or conj(v)
//     (Hermitian), read after that write; T(w, z) = w*(alpha*z) in the build with
//     coo_mv_mirror_scales_x_first, (w*alpha)*z otherwise, v*alpha formed once for both terms of
//     the symmetric and antisymmetric kinds.
//
// Every update reads its element of y, adds and writes it back before the next one is read, so
// repeated rows and repeated (row, column) pairs accumulate in position order. The unit kinds then
// add alpha*x[i] to y[i] for i < m in every call (the only use of m).
//
// Which entries a call takes (share_of): the one-based general kinds and the symmetric, Hermitian
// and antisymmetric kinds the positions range_first..range_last; the zero-based general, the
// diagonal and the triangular kinds all entry_count entries.
#pragma once

#include "spblas/kernel/default/sparse_core.hpp"

namespace vek::sparse::coo_mv {

// Per-thread body: range_first, range_last, m, an integer nobody reads, alpha, values,
// row_indices, column_indices, entry_count, x, y, all by address.
#define COO_MV_PAR_PARAMS(T, I)                                                                        \
  const I *range_first, const I *range_last, const I *m, [[maybe_unused]] const I *n, const T *alpha,  \
      const T *values, const I *row_indices, const I *column_indices, const I *entry_count, const T *x, \
      T *y
#define COO_MV_PAR_ARGS range_first, range_last, m, n, alpha, values, row_indices, column_indices, entry_count, x, y
// Whole-problem body: m, an integer nobody reads, alpha, values, row_indices, column_indices,
// entry_count, x, y.
#define COO_MV_SEQ_PARAMS(T, I)                                                                        \
  const I *m, [[maybe_unused]] const I *n, const T *alpha, const T *values, const I *row_indices,     \
      const I *column_indices, const I *entry_count, const T *x, T *y
#define COO_MV_SEQ_ARGS m, n, alpha, values, row_indices, column_indices, entry_count, x, y

VEK_INLINE constexpr share share_of(kind k, index_base b) {
  if (k.admitted == admit::all) return b == index_base::one ? share::positions : share::all_entries;
  return is_mirrored(k) ? share::positions : share::all_entries;
}

// The grouping of the strictly off-diagonal terms of a kind in this operation.
template <class B, kind K, diag D>
inline constexpr grouping mv_grouping =
    is_mirrored(K) ? (B::coo_mv_mirror_scales_x_first ? grouping::x_first : grouping::value_first)
    : (K.admitted == admit::triangle && is_unit(D))
        ? (B::coo_mv_unit_triangle_scales_x_first ? grouping::x_first : grouping::value_first)
        : grouping::value_first;

// The real general, diagonal and triangular loops of the build with two entries per turn.
template <class T, class B, kind K>
inline constexpr int mv_entries_per_turn = !is_complex_v<T> && !is_mirrored(K) ? B::coo_mv_real_entries_per_turn : 1;

template <class T, class B, kind K, index_base Base, entries E, uplo U, diag D>
VEK_INLINE void mv_entries(const coo_entries<T, typename B::index, Base>& A, typename B::index p0,
                           typename B::index end, T a, const T* x, T* y) {
  entry_pass<T, typename B::index, K, Base, E, U, D, mv_grouping<B, K, D>, mv_entries_per_turn<T, B, K>>(A, p0, end, a,
                                                                                                        x, y);
}

template <class T, class B, kind K, index_base Base, entries E, uplo U, diag D>
void product(COO_MV_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  const coo_entries<T, I, Base> A{values, row_indices, column_indices};
  I p0 = 0, end = 0;
  if constexpr (share_of(K, Base) == share::all_entries) {
    end = load(entry_count);
  } else {
    const I first = load(range_first), last = load(range_last);
    if (last >= first) p0 = first - 1, end = last;
  }
  if (end <= p0 && !is_unit(D)) return;
  const T a = load(alpha);
  if (p0 < end) mv_entries<T, B, K, Base, E, U, D>(A, p0, end, a, x, y);
  if constexpr (is_unit(D)) unit_term(load(m), a, x, y);
}

// nd_n, sd_n: the diagonal entries of all entry_count; nd_u: the core's axpy over m elements.
template <class T, class B, kind K, index_base Base, entries E, uplo U, diag D>
void whole_product(COO_MV_SEQ_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  static_assert(K.admitted == admit::diagonal);
  if constexpr (is_unit(D)) {
    const I one = 1;
    core_axpy(m, alpha, x, &one, y);
  } else {
    const I end = load(entry_count);
    if (end <= 0) return;
    const coo_entries<T, I, Base> A{values, row_indices, column_indices};
    mv_entries<T, B, K, Base, E, U, D>(A, I{0}, end, load(alpha), x, y);
  }
}

}  // namespace vek::sparse::coo_mv

// ---------------------------------------------------------------------------------------------
// Export macros
// ---------------------------------------------------------------------------------------------
//
// VEK_COO_MV_EXPORT(t, b, op, k, tri, dia) defines one member of coo_members.hpp in both builds:
// the letters select the template arguments (sparse_core.hpp: VEK_COO_KIND_ and the like), the base
// and the kind the name's layout and mode.
#define VEK_COO_KERNEL_par ::vek::sparse::coo_mv::product
#define VEK_COO_KERNEL_seq ::vek::sparse::coo_mv::whole_product
#define VEK_COO_PARAMS_par COO_MV_PAR_PARAMS
#define VEK_COO_PARAMS_seq COO_MV_SEQ_PARAMS
#define VEK_COO_ARGS_par COO_MV_PAR_ARGS
#define VEK_COO_ARGS_seq COO_MV_SEQ_ARGS

#define VEK_COO_MV_PASTE(prefix, t, b, op, k, tri, dia, layout, mode) \
  prefix##t##coo##b##op##k##tri##dia##layout##__mvout_##mode
#define VEK_COO_MV_NAME(prefix, t, b, op, k, tri, dia, layout, mode) \
  VEK_COO_MV_PASTE(prefix, t, b, op, k, tri, dia, layout, mode)
#define VEK_COO_MV_CAT(a, b) VEK_COO_MV_CAT_(a, b)
#define VEK_COO_MV_CAT_(a, b) a##b

#define VEK_COO_MV_ONE(prefix, B, t, b, op, k, tri, dia, mode)                                              \
  VEK_API void VEK_COO_MV_NAME(prefix, t, b, op, k, tri, dia, VEK_COO_LAYOUT_##b, mode)(                    \
      VEK_COO_MV_CAT(VEK_COO_PARAMS_, mode)(VEK_CSR_VALUE_##t, B::index)) {                                 \
    VEK_COO_MV_CAT(VEK_COO_KERNEL_, mode)<VEK_CSR_VALUE_##t, B, VEK_COO_KIND_##k, VEK_COO_BASE_##b,         \
                                          VEK_COO_ENTRIES_##op, VEK_COO_UPLO_##tri, VEK_COO_DIAG_##dia>(    \
        VEK_COO_MV_CAT(VEK_COO_ARGS_, mode));                                                               \
  }
#define VEK_COO_MV_MODE(t, b, op, k, tri, dia, mode)                                          \
  VEK_COO_MV_ONE(vek_spblas_qj_, ::vek::sparse::build_ilp64, t, b, op, k, tri, dia, mode)      \
  VEK_COO_MV_ONE(vek_spblas_lp64_qj_, ::vek::sparse::build_lp64, t, b, op, k, tri, dia, mode)
#define VEK_COO_MV_MODE_(t, b, op, k, tri, dia, mode) VEK_COO_MV_MODE(t, b, op, k, tri, dia, mode)
#define VEK_COO_MV_EXPORT(t, b, op, k, tri, dia) VEK_COO_MV_MODE_(t, b, op, k, tri, dia, VEK_COO_MODE_##k)
