// The members of the BSR block solve family: one X-macro line per exported routine and value
// letter, the name macros, and the export macros. The exports (one generated unit per member and
// integer build, VEK_BSRSV_UNIT(t, kind, base, build), written by src/CMakeLists.txt: each routine's
// fixed-block-size instances are compiled alone), tests/exports/expected/spblas_bsrsv.txt and the
// tests' member lists all come from here.
//
//   VEK_BSRSV_MEMBERS(M) calls M(t, kind, base) for every member: t the value letter, kind one of
//     bv   the block-times-vector kernel    <prefix><t>bsrbv          <prefix>cspblas_<t>bsrbv
//     row  A X = B by block rows            <prefix><t>bsr_gauss      <prefix><t>bsr_cspblas_gauss
//     col  A^T X = B by block columns       <prefix><t>bsc_gauss      <prefix><t>bsc_cspblas_gauss
//     inv  division by the block diagonal   <prefix><t>bsr_invdiag    <prefix><t>bsr_cspblas_invdiag
//   and base 1 (the one-based form, column-major blocks: the left name) or 0 (the zero-based form,
//   row-major blocks: the right name); each in both builds (prefix vek_spblas_qj_ with 64-bit
//   integers, vek_spblas_lp64_qj_ with 32-bit ones).
//
//   VEK_BSRSV_NAME(prefix, t, kind, base) is the exported name; VEK_BSRSV_NAME_STRING the same as
//   a string literal (the tests' lists). Regenerate the export list with
//     printf '#include "spblas/kernel/default/bsrsv/bsrsv_members.hpp"\nVEK_BSRSV_LIST\n' |
//       gcc -E -P -Isrc -x c - | tr -d '" ' | tr ',' '\n' | grep . | sort
//   into tests/exports/expected/spblas_bsrsv.txt.
#pragma once

#define VEK_BSRSV_MEMBERS_OF(M, t) \
  M(t, bv, 1) M(t, bv, 0) M(t, row, 1) M(t, row, 0) M(t, col, 1) M(t, col, 0) M(t, inv, 1) M(t, inv, 0)
#define VEK_BSRSV_MEMBERS(M) \
  VEK_BSRSV_MEMBERS_OF(M, s) VEK_BSRSV_MEMBERS_OF(M, d) VEK_BSRSV_MEMBERS_OF(M, c) VEK_BSRSV_MEMBERS_OF(M, z)

#define VEK_BSRSV_NAME_bv1(prefix, t) prefix##t##bsrbv
#define VEK_BSRSV_NAME_bv0(prefix, t) prefix##cspblas_##t##bsrbv
#define VEK_BSRSV_NAME_row1(prefix, t) prefix##t##bsr_gauss
#define VEK_BSRSV_NAME_row0(prefix, t) prefix##t##bsr_cspblas_gauss
#define VEK_BSRSV_NAME_col1(prefix, t) prefix##t##bsc_gauss
#define VEK_BSRSV_NAME_col0(prefix, t) prefix##t##bsc_cspblas_gauss
#define VEK_BSRSV_NAME_inv1(prefix, t) prefix##t##bsr_invdiag
#define VEK_BSRSV_NAME_inv0(prefix, t) prefix##t##bsr_cspblas_invdiag
#define VEK_BSRSV_NAME(prefix, t, kind, base) VEK_BSRSV_NAME_##kind##base(prefix, t)
#define VEK_BSRSV_STRING_(x) #x
#define VEK_BSRSV_STRING(x) VEK_BSRSV_STRING_(x)
#define VEK_BSRSV_NAME_STRING(prefix, t, kind, base) VEK_BSRSV_STRING(VEK_BSRSV_NAME(prefix, t, kind, base))
#define VEK_BSRSV_LIST_ONE(t, kind, base) \
  VEK_BSRSV_NAME_STRING(vek_spblas_qj_, t, kind, base), VEK_BSRSV_NAME_STRING(vek_spblas_lp64_qj_, t, kind, base),
#define VEK_BSRSV_LIST VEK_BSRSV_MEMBERS(VEK_BSRSV_LIST_ONE)

#ifdef __cplusplus
#include "spblas/kernel/default/bsrsv/bsr_solve.hpp"
#include "spblas/kernel/default/csr_common.hpp"

#define VEK_BSRSV_LAYOUT_1 ::vek::sparse::block_layout::column_major
#define VEK_BSRSV_LAYOUT_0 ::vek::sparse::block_layout::row_major

// One exported routine of one build: the argument lists of the four kinds.
#define VEK_BSRSV_ONE_bv(prefix, B, t, base)                                                                  \
  VEK_API void VEK_BSRSV_NAME(prefix, t, bv, base)(const B::index* block_size, const B::index* block_offset, \
                                                  const B::index* x_offset, const VEK_CSR_VALUE_##t* values, \
                                                  const VEK_CSR_VALUE_##t* x, VEK_CSR_VALUE_##t* accumulator) { \
    ::vek::sparse::bsrsv::block_times_vector<VEK_CSR_VALUE_##t, B::index, VEK_BSRSV_LAYOUT_##base>(          \
        block_size, block_offset, x_offset, values, x, accumulator);                                        \
  }
#define VEK_BSRSV_SOLVE(prefix, B, t, kind, base, solver)                                                        \
  VEK_API void VEK_BSRSV_NAME(prefix, t, kind, base)(                                                          \
      const B::index* triangle_flag, const B::index* nonunit_flag, const B::index* block_row_count,            \
      const B::index* column_count, const B::index* block_size, const VEK_CSR_VALUE_##t* block_values,         \
      const B::index* block_columns, const B::index* block_row_begin, const B::index* block_row_end,           \
      VEK_CSR_VALUE_##t* x, const B::index* ldx) {                                                             \
    ::vek::sparse::bsrsv::solver<VEK_CSR_VALUE_##t, B::index, VEK_BSRSV_LAYOUT_##base>(                        \
        triangle_flag, nonunit_flag, block_row_count, column_count, block_size, block_values, block_columns,   \
        block_row_begin, block_row_end, x, ldx);                                                               \
  }
#define VEK_BSRSV_ONE_row(prefix, B, t, base) VEK_BSRSV_SOLVE(prefix, B, t, row, base, row_solve)
#define VEK_BSRSV_ONE_col(prefix, B, t, base) VEK_BSRSV_SOLVE(prefix, B, t, col, base, column_solve)
#define VEK_BSRSV_INV_1(prefix, B, t)                                                                            \
  VEK_API void VEK_BSRSV_NAME(prefix, t, inv, 1)(                                                              \
      const B::index* block_row_count, const B::index* nonunit_flag, const B::index* block_size,               \
      const VEK_CSR_VALUE_##t* block_values, const B::index* block_columns, const B::index* block_row_begin,   \
      const B::index* block_row_end, VEK_CSR_VALUE_##t* x) {                                                   \
    ::vek::sparse::bsrsv::invdiag_one_based<VEK_CSR_VALUE_##t, B::index>(                                      \
        block_row_count, nonunit_flag, block_size, block_values, block_columns, block_row_begin,               \
        block_row_end, x);                                                                                     \
  }
#define VEK_BSRSV_INV_0(prefix, B, t)                                                                            \
  VEK_API void VEK_BSRSV_NAME(prefix, t, inv, 0)(                                                              \
      const B::index* block_row_count, const B::index* column_count, const B::index* block_size,               \
      const VEK_CSR_VALUE_##t* block_values, const B::index* block_columns, const B::index* block_row_begin,   \
      const B::index* block_row_end, VEK_CSR_VALUE_##t* x, const B::index* ldx) {                              \
    ::vek::sparse::bsrsv::invdiag_zero_based<VEK_CSR_VALUE_##t, B::index>(                                     \
        block_row_count, column_count, block_size, block_values, block_columns, block_row_begin,               \
        block_row_end, x, ldx);                                                                                \
  }
#define VEK_BSRSV_ONE_inv(prefix, B, t, base) VEK_BSRSV_INV_##base(prefix, B, t)

// The exported routine of one member in one build (ilp64: 64-bit integers, lp64: 32-bit ones).
#define VEK_BSRSV_PREFIX_ilp64 vek_spblas_qj_
#define VEK_BSRSV_PREFIX_lp64 vek_spblas_lp64_qj_
#define VEK_BSRSV_UNIT(t, kind, base, build) \
  VEK_BSRSV_ONE_##kind(VEK_BSRSV_PREFIX_##build, ::vek::csr::build_##build, t, base)
#endif
