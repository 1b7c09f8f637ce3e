// The members of the BSR matrix-vector families: one X-macro line per exported pair of names, the
// member record each one instantiates, and the export macro family of the BSR names. The exports
// (?bsr_mv.cpp), tests/exports/expected/spblas_bsr_mv.txt and the tests' member lists all come
// from here.
//
//   VEK_BSR_MV_MEMBERS(M) calls M(t, base, code, op, kernel, record) for every member: t the value
//   letter, base the index base letter of the name (1: one-based column-major blocks, 0:
//   zero-based row-major blocks), code the kind code (ng__f, nslnf, nsunf, ng__c, nslnc, nsunc),
//   op the operation of the name (gemv or mv), kernel the template (general_product or
//   symmetric_product) and record the member record below.
//
//   VEK_BSR_PAR(t, base, code, op, kernel, record) defines <prefix><t>bsr<base><code>__<op>out_par
//   for both builds (vek_spblas_qj_ with 64-bit integers, vek_spblas_lp64_qj_ with 32-bit ones).
#pragma once

#define VEK_BSR_MV_MEMBERS_OF(M, t)                                                  \
  M(t, 1, ng__f, gemv, general_product, t##_general_1)                               \
  M(t, 1, nslnf, mv, symmetric_product, t##_lower_1)                                 \
  M(t, 1, nsunf, mv, symmetric_product, t##_upper_1)                                 \
  M(t, 0, ng__c, gemv, general_product, t##_general_0)                               \
  M(t, 0, nslnc, mv, symmetric_product, t##_lower_0)                                 \
  M(t, 0, nsunc, mv, symmetric_product, t##_upper_0)
#define VEK_BSR_MV_MEMBERS(M) \
  VEK_BSR_MV_MEMBERS_OF(M, s) VEK_BSR_MV_MEMBERS_OF(M, d) VEK_BSR_MV_MEMBERS_OF(M, c) VEK_BSR_MV_MEMBERS_OF(M, z)

// The matrix-matrix members: VEK_BSR_MM_MEMBERS(M) calls M(t, base, kind, kernel, record), the
// name <prefix><t>bsrmm<kind> (base 1) or <prefix>cspblas_<t>bsrmm<kind> (base 0).
#define VEK_BSR_MM_MEMBERS_OF(M, t)                    \
  M(t, 1, gen, general_mm, t##_general_mm_1)           \
  M(t, 0, gen, general_mm, t##_general_mm_0)           \
  M(t, 1, diag, diagonal_mm, diagonal_1)                \
  M(t, 0, diag, diagonal_mm, diagonal_0)                \
  M(t, 1, sym, symmetric_mm, t##_symmetric_mm_1)        \
  M(t, 1, skew, skew_mm, t##_skew_mm_1)                \
  M(t, 1, tr, triangular_mm, t##_triangular_mm_1)               \
  M(t, 0, sym, symmetric_rows_mm, t##_symmetric_mm_0)           \
  M(t, 0, skew, skew_rows_mm, t##_skew_mm_0)                    \
  M(t, 0, tr, triangular_rows_mm, t##_triangular_mm_0)
#define VEK_BSR_MM_MEMBERS(M) \
  VEK_BSR_MM_MEMBERS_OF(M, s) VEK_BSR_MM_MEMBERS_OF(M, d) VEK_BSR_MM_MEMBERS_OF(M, c) VEK_BSR_MM_MEMBERS_OF(M, z)

#ifdef __cplusplus
#include "spblas/kernel/default/bsr/bsr_mm.hpp"
#include "spblas/kernel/default/bsr/bsr_mv.hpp"
#include "spblas/kernel/default/csr_common.hpp"

namespace vek::sparse::bsr::members {

using es = entry_scheme;
using ls = line_split;
using opt::uplo;

// The general products: the one-based ones add a block row's block terms in one running sum; the
// zero-based d and c members take two blocks a step (even and odd sums), s and z one.
inline constexpr general_member s_general_1{one_based, block_sum::running};
inline constexpr general_member d_general_1{one_based, block_sum::running};
inline constexpr general_member c_general_1{one_based, block_sum::running};
inline constexpr general_member z_general_1{one_based, block_sum::running};
inline constexpr general_member s_general_0{zero_based, block_sum::running};
inline constexpr general_member d_general_0{zero_based, block_sum::even_odd};
inline constexpr general_member c_general_0{zero_based, block_sum::even_odd};
inline constexpr general_member z_general_0{zero_based, block_sum::running};

// The one-based symmetric products: every sum in order, except the single-complex members' gather
// (even and odd rows, lb >= 8) and diagonal lines (two sums from 4 entries on). The real members
// add a diagonal line's empty sum; the complex ones skip it. Upper members address x and y from
// block row range_first.
#define VEK_BSR1_SYM(name, tri, from_range, gather, split, empty)                                       \
  inline constexpr symmetric_member name{one_based, tri,    from_range,  gather, gather, gather, \
                                         es::one_at_a_time, es::one_at_a_time, split, true, empty};
VEK_BSR1_SYM(s_lower_1, uplo::lower, false, es::one_at_a_time, ls::in_order, true)
VEK_BSR1_SYM(d_lower_1, uplo::lower, false, es::one_at_a_time, ls::in_order, true)
VEK_BSR1_SYM(c_lower_1, uplo::lower, false, es::even_odd_onto, ls::two_of_4, false)
VEK_BSR1_SYM(z_lower_1, uplo::lower, false, es::one_at_a_time, ls::in_order, false)
VEK_BSR1_SYM(s_upper_1, uplo::upper, true, es::one_at_a_time, ls::in_order, true)
VEK_BSR1_SYM(d_upper_1, uplo::upper, true, es::one_at_a_time, ls::in_order, true)
VEK_BSR1_SYM(c_upper_1, uplo::upper, true, es::even_odd_onto, ls::two_of_4, false)
VEK_BSR1_SYM(z_upper_1, uplo::upper, true, es::one_at_a_time, ls::in_order, false)
#undef VEK_BSR1_SYM

// The zero-based symmetric products: gather schemes for lb = 5, 6 and the generic path, scatter
// schemes for lb = 5 and 6, the diagonal split and whether lb = 5 and 6 split it too.
// clang-format off
//                                                     gather 5            gather 6            gather generic      scatter 5           scatter 6           diagonal        sized
inline constexpr symmetric_member d_lower_0{zero_based, uplo::lower, false, es::split_5,       es::tree_6,         es::one_at_a_time,  es::split_5,        es::tree_6,         ls::four_of_8,  false, false};
inline constexpr symmetric_member s_lower_0{zero_based, uplo::lower, false, es::split_5,       es::split_6_pair,   es::alpha_pairs,    es::one_at_a_time,  es::one_at_a_time,  ls::eight_of_8, false, false};
inline constexpr symmetric_member c_lower_0{zero_based, uplo::lower, false, es::split_5,       es::tree_6,         es::one_at_a_time,  es::split_5,        es::tree_6,         ls::two_of_4,   false, false};
inline constexpr symmetric_member z_lower_0{zero_based, uplo::lower, false, es::one_at_a_time, es::one_at_a_time,  es::alpha_pairs,    es::one_at_a_time,  es::one_at_a_time,  ls::in_order,   false, false};
inline constexpr symmetric_member d_upper_0{zero_based, uplo::upper, true,  es::one_at_a_time, es::one_at_a_time,  es::one_at_a_time,  es::one_at_a_time,  es::one_at_a_time,  ls::four_of_8,  true,  false};
inline constexpr symmetric_member s_upper_0{zero_based, uplo::upper, true,  es::alpha_pairs,   es::one_at_a_time,  es::alpha_pairs,    es::one_at_a_time,  es::one_at_a_time,  ls::eight_of_8, true,  false};
inline constexpr symmetric_member c_upper_0{zero_based, uplo::upper, true,  es::one_at_a_time, es::one_at_a_time,  es::one_at_a_time,  es::one_at_a_time,  es::one_at_a_time,  ls::two_of_4,   true,  false};
inline constexpr symmetric_member z_upper_0{zero_based, uplo::upper, true,  es::alpha_pairs,   es::alpha_pairs,    es::alpha_pairs,    es::one_at_a_time,  es::one_at_a_time,  ls::in_order,   true,  false};
// clang-format on

// The general matrix-matrix kernels. One-based: lb = 2 and 3 add block sums; otherwise A*B scales
// the element of B, A^T*B adds alpha times pair sums (real) or scales the block entry (complex).
// Zero-based: the block entry is scaled on every path but two: n = 1 with A*B takes pairs in the s
// and z members, and n = 1 with A^T*B scales the element of B.
using tf = term_form;
inline constexpr mm_member s_general_mm_1{one_based, false, true, tf::scaled_x, tf::alpha_pairs, tf::scaled_x, tf::alpha_pairs};
inline constexpr mm_member d_general_mm_1{one_based, false, true, tf::scaled_x, tf::alpha_pairs, tf::scaled_x, tf::alpha_pairs};
inline constexpr mm_member c_general_mm_1{one_based, false, true, tf::scaled_x, tf::scaled_a, tf::scaled_x, tf::scaled_a};
inline constexpr mm_member z_general_mm_1{one_based, false, true, tf::scaled_x, tf::scaled_a, tf::scaled_x, tf::scaled_a};
inline constexpr mm_member s_general_mm_0{zero_based, true, false, tf::scaled_a, tf::scaled_a, tf::alpha_pairs, tf::scaled_x};
inline constexpr mm_member d_general_mm_0{zero_based, true, false, tf::scaled_a, tf::scaled_a, tf::scaled_a, tf::scaled_x};
inline constexpr mm_member c_general_mm_0{zero_based, true, false, tf::scaled_a, tf::scaled_a, tf::scaled_a, tf::scaled_x};
inline constexpr mm_member z_general_mm_0{zero_based, true, false, tf::scaled_a, tf::scaled_a, tf::alpha_pairs, tf::scaled_x};

// The diagonal kernels: one column per call (one-based), n row-major columns (zero-based).
inline constexpr diagonal_member diagonal_1{one_based, false};
inline constexpr diagonal_member diagonal_0{zero_based, true};

// The one-based symmetric kernels: the split of a single column's mirrored sums (step B) and of
// its diagonal-block column sums (step C).
inline constexpr symmetric_mm_member s_symmetric_mm_1{one_based, ls::eight_of_8, ls::eight_of_8};
inline constexpr symmetric_mm_member d_symmetric_mm_1{one_based, ls::eight_of_8_adj, ls::four_of_8};
inline constexpr symmetric_mm_member c_symmetric_mm_1{one_based, ls::two_of_8, ls::two_of_4};
inline constexpr symmetric_mm_member z_symmetric_mm_1{one_based, ls::in_order, ls::in_order};

// The one-based skew-symmetric kernels: the split of the mirrored subtractions.
inline constexpr skew_mm_member s_skew_mm_1{one_based, ls::eight_of_8};
inline constexpr skew_mm_member d_skew_mm_1{one_based, ls::eight_of_8_adj};
inline constexpr skew_mm_member c_skew_mm_1{one_based, ls::two_of_8};
inline constexpr skew_mm_member z_skew_mm_1{one_based, ls::in_order};

// The one-based triangular kernels: the split of the transposed sums.
inline constexpr triangular_mm_member s_triangular_mm_1{one_based, ls::eight_of_8};
inline constexpr triangular_mm_member d_triangular_mm_1{one_based, ls::eight_of_8_adj};
inline constexpr triangular_mm_member c_triangular_mm_1{one_based, ls::two_of_8};
inline constexpr triangular_mm_member z_triangular_mm_1{one_based, ls::in_order};

// The zero-based symmetric and skew-symmetric kernels: the single column's direct form of an
// off-diagonal block (s and z pairs) and the split of a diagonal-block row's direct sum.
inline constexpr mirrored_mm_member s_symmetric_mm_0{false, tf::alpha_pairs, ls::eight_of_8};
inline constexpr mirrored_mm_member d_symmetric_mm_0{false, tf::scaled_a, ls::four_of_8};
inline constexpr mirrored_mm_member c_symmetric_mm_0{false, tf::scaled_a, ls::two_of_4};
inline constexpr mirrored_mm_member z_symmetric_mm_0{false, tf::alpha_pairs, ls::in_order};
inline constexpr mirrored_mm_member s_skew_mm_0{true, tf::alpha_pairs, ls::eight_of_8};
inline constexpr mirrored_mm_member d_skew_mm_0{true, tf::scaled_a, ls::four_of_8};
inline constexpr mirrored_mm_member c_skew_mm_0{true, tf::scaled_a, ls::two_of_4};
inline constexpr mirrored_mm_member z_skew_mm_0{true, tf::alpha_pairs, ls::in_order};

// The zero-based triangular kernels: the single column's direct form of an off-diagonal block
// with T (s and z pairs) and the split of a diagonal-block row's sum onto the old element.
inline constexpr triangular_rows_member s_triangular_mm_0{tf::alpha_pairs, ls::eight_of_8};
inline constexpr triangular_rows_member d_triangular_mm_0{tf::scaled_a, ls::eight_of_8_adj};
inline constexpr triangular_rows_member c_triangular_mm_0{tf::scaled_a, ls::two_of_8};
inline constexpr triangular_rows_member z_triangular_mm_0{tf::alpha_pairs, ls::in_order};

}  // namespace vek::sparse::bsr::members

#define VEK_BSR_VALUE_s float
#define VEK_BSR_VALUE_d double
#define VEK_BSR_VALUE_c vek_complex8
#define VEK_BSR_VALUE_z vek_complex16
// The fifth argument: not read by the general products, alpha in the symmetric ones.
#define VEK_BSR_FIFTH_general_product(T) const void*
#define VEK_BSR_FIFTH_symmetric_product(T) const T*

#define VEK_BSR_NAME(prefix, t, base, code, op) prefix##t##bsr##base##code##__##op##out_par
#define VEK_BSR_ONE(prefix, B, t, base, code, op, kernel, record)                                             \
  VEK_API void VEK_BSR_NAME(prefix, t, base, code, op)(                                                      \
      const B::index* range_first, const B::index* range_last, const void* unused, const B::index* block_size, \
      VEK_BSR_FIFTH_##kernel(VEK_BSR_VALUE_##t) fifth, const VEK_BSR_VALUE_##t* block_values,                  \
      const B::index* block_columns, const B::index* block_row_begin, const B::index* block_row_end,         \
      const VEK_BSR_VALUE_##t* x, VEK_BSR_VALUE_##t* y) {                                                      \
    ::vek::sparse::bsr::kernel<VEK_BSR_VALUE_##t, B, ::vek::sparse::bsr::members::record>(                  \
        range_first, range_last, unused, block_size, fifth, block_values, block_columns, block_row_begin,   \
        block_row_end, x, y);                                                                               \
  }
#define VEK_BSR_PAR(t, base, code, op, kernel, record)                                      \
  VEK_BSR_ONE(vek_spblas_qj_, ::vek::csr::build_ilp64, t, base, code, op, kernel, record)   \
  VEK_BSR_ONE(vek_spblas_lp64_qj_, ::vek::csr::build_lp64, t, base, code, op, kernel, record)

// The matrix-matrix names: <prefix><t>bsrmm<kind> and <prefix>cspblas_<t>bsrmm<kind>.
#define VEK_BSR_MM_NAME_1(prefix, t, kind) prefix##t##bsrmm##kind
#define VEK_BSR_MM_NAME_0(prefix, t, kind) prefix##cspblas_##t##bsrmm##kind
#define VEK_BSR_MM_ONE(prefix, B, t, base, kind, kernel, record)                                                 \
  VEK_API void VEK_BSR_MM_NAME_##base(prefix, t, kind)(                                                         \
      const B::index* flag, const B::index* block_rows, const B::index* dense_columns,                         \
      const B::index* block_size, const VEK_BSR_VALUE_##t* alpha, const VEK_BSR_VALUE_##t* block_values,       \
      const B::index* block_columns, const B::index* block_row_begin, const B::index* block_row_end,           \
      const VEK_BSR_VALUE_##t* b, const B::index* ldb, VEK_BSR_VALUE_##t* c, const B::index* ldc) {            \
    ::vek::sparse::bsr::kernel<VEK_BSR_VALUE_##t, B, ::vek::sparse::bsr::members::record>(                     \
        flag, block_rows, dense_columns, block_size, alpha, block_values, block_columns,                       \
        block_row_begin, block_row_end, b, ldb, c, ldc);                                                       \
  }
// The symmetric kernels take a second flag (diagonal_blocks_flag) before block_rows.
#define VEK_BSR_MM14_ONE(prefix, B, t, base, kind, kernel, record)                                              \
  VEK_API void VEK_BSR_MM_NAME_##base(prefix, t, kind)(                                                         \
      const B::index* triangle_flag, const B::index* diagonal_blocks_flag, const B::index* block_rows,         \
      const B::index* dense_columns, const B::index* block_size, const VEK_BSR_VALUE_##t* alpha,              \
      const VEK_BSR_VALUE_##t* block_values, const B::index* block_columns, const B::index* block_row_begin,   \
      const B::index* block_row_end, const VEK_BSR_VALUE_##t* b, const B::index* ldb, VEK_BSR_VALUE_##t* c,    \
      const B::index* ldc) {                                                                                   \
    ::vek::sparse::bsr::kernel<VEK_BSR_VALUE_##t, B, ::vek::sparse::bsr::members::record>(                     \
        triangle_flag, diagonal_blocks_flag, block_rows, dense_columns, block_size, alpha, block_values,       \
        block_columns, block_row_begin, block_row_end, b, ldb, c, ldc);                                        \
  }
// The triangular kernels take three flags (operation, triangle, diagonal) before block_rows.
#define VEK_BSR_MM15_ONE(prefix, B, t, base, kind, kernel, record)                                              \
  VEK_API void VEK_BSR_MM_NAME_##base(prefix, t, kind)(                                                         \
      const B::index* op_flag, const B::index* triangle_flag, const B::index* diagonal_flag,                  \
      const B::index* block_rows, const B::index* dense_columns, const B::index* block_size,                  \
      const VEK_BSR_VALUE_##t* alpha, const VEK_BSR_VALUE_##t* block_values, const B::index* block_columns,   \
      const B::index* block_row_begin, const B::index* block_row_end, const VEK_BSR_VALUE_##t* b,             \
      const B::index* ldb, VEK_BSR_VALUE_##t* c, const B::index* ldc) {                                        \
    ::vek::sparse::bsr::kernel<VEK_BSR_VALUE_##t, B, ::vek::sparse::bsr::members::record>(                     \
        op_flag, triangle_flag, diagonal_flag, block_rows, dense_columns, block_size, alpha, block_values,     \
        block_columns, block_row_begin, block_row_end, b, ldb, c, ldc);                                        \
  }
#define VEK_BSR_MM_ONE_gen VEK_BSR_MM_ONE
#define VEK_BSR_MM_ONE_diag VEK_BSR_MM_ONE
#define VEK_BSR_MM_ONE_sym VEK_BSR_MM14_ONE
#define VEK_BSR_MM_ONE_skew VEK_BSR_MM_ONE
#define VEK_BSR_MM_ONE_tr VEK_BSR_MM15_ONE
#define VEK_BSR_MM(t, base, kind, kernel, record)                                         \
  VEK_BSR_MM_ONE_##kind(vek_spblas_qj_, ::vek::csr::build_ilp64, t, base, kind, kernel, record)  \
  VEK_BSR_MM_ONE_##kind(vek_spblas_lp64_qj_, ::vek::csr::build_lp64, t, base, kind, kernel, record)
#endif
