// The double-precision TRSM entry: op(A)*X = alpha*B (left) or X*op(A) = alpha*B (right), B
// overwritten by X. It makes the quick returns, applies alpha to B once, takes the two work areas,
// fills the two-level blocking table and hands the whole solve to the left or right recursion.
//
// The packed-triangle area holds one packed triangle of order 32; the kernels' work area is sized
// for the largest leaf of this call. When either area cannot be had the whole solve is made by the
// unblocked routine, which needs no memory: B is always solved.
#include "blas/kernel/qj/level3/r9d/dtrsm_common.hpp"
#include "common/serv.h"

namespace {

using vek::i64;

constexpr int area_alignment = 128;
constexpr i64 left_rows[2] = {128, 32};
constexpr i64 right_cols_inner = 32;
constexpr i64 right_work_stride = 1024;

// Doubles of the kernels' work area for the largest leaf of the call. On the left, lower
// no-transpose keeps one panel of 4*m4 doubles per group of four columns of a chunk and the
// other cases reuse one panel; on the right every group of four rows of a row chunk has a slice
// of 4n doubles, work_stride (upper no-transpose) or 4n doubles apart.
i64 work_doubles(bool left, bool upper, bool notrans, i64 m, i64 n, i64 col_chunk, i64 row_chunk) {
  const i64 panel = 4 * 32;  // one panel or slice of a leaf of order 32
  if (left) {
    if (upper || !notrans) return panel;
    const i64 nc = n < col_chunk ? n : col_chunk;
    const i64 groups = nc / 4;
    return groups > 1 ? groups * panel : panel;
  }
  const i64 h = m < row_chunk ? m : row_chunk;
  const i64 groups = h / 4;
  if (groups <= 1) return panel;
  const i64 stride = (upper && notrans) ? right_work_stride : panel;
  return (groups - 1) * stride + panel;
}

}  // namespace

VEK_API void vek_blas_qj_xdtrsm(const char* side, const char* uplo, const char* transa, const char* diag,
                                const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                                const int64_t* lda, double* b, const int64_t* ldb) {
  namespace t = vek::dtrsm;
  const i64 M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  if (*alpha == 0.0) {
    vek_blas_qj_dgemm_mscale(m, n, alpha, b, ldb);
    return;
  }
  const i64 row_chunk = vek_serv_cpuhaskql() != 0 ? 1000 : 512;

  gemm_kernel_desc desc;
  vek_blas_qj_dgemm_zero_desc(&desc);
  vek_blas_qj_dgemm_get_optimal_kernel(&desc);

  const uint8_t upper = t::is_upper(uplo) ? 1 : 0;
  const uint8_t notrans = t::is_notrans(transa) ? 1 : 0;
  const uint8_t trans = t::letter_is(transa, 'T') ? 1 : 0;
  const bool left = t::is_left(side);
  const i64 col_chunk = M < 500 ? 512 : 1000;

  // Both areas or none: without them the unblocked routine solves everything, alpha included.
  void* const packed = vek_serv_allocate(VEK_DTRSM_PACKED_BYTES, area_alignment);
  if (vek_serv_check_ptr(packed, "xtrsm") != 0) {
    if (packed != nullptr) vek_serv_deallocate(packed);
    vek_blas_qj_dtrsm_pst(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  const i64 work_bytes = 8 * work_doubles(left, upper, notrans, M, N, col_chunk, row_chunk);
  void* const work = vek_serv_allocate(static_cast<size_t>(work_bytes), area_alignment);
  if (vek_serv_check_ptr(work, "xtrsm") != 0) {
    if (work != nullptr) vek_serv_deallocate(work);
    vek_serv_deallocate(packed);
    vek_blas_qj_dtrsm_pst(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }

  if (!(*alpha == 1.0)) vek_blas_qj_dgemm_mscale(m, n, alpha, b, ldb);

  trsm_blocking_level table[2] = {};
  for (int l = 0; l < 2; ++l) {
    trsm_blocking_level& lv = table[l];
    lv.packed_triangle = static_cast<double*>(packed);
    lv.solve_work_area = static_cast<double*>(work);
    if (left) {
      lv.block_rows = left_rows[l];
      lv.block_cols = col_chunk;
      lv.update_order = notrans ? 0 : 1;
    } else {
      lv.block_rows = row_chunk;
      lv.block_cols = l == 0 ? (N < 2000 ? 128 : 256) : right_cols_inner;
      lv.update_order = notrans ? 1 : 0;
      lv.work_stride = right_work_stride;
    }
  }
  // Every update of the recursion runs the loop engine with B packed once per column and depth
  // block (strategy 2): its kernel streams the packed panels instead of gathering B where it lies
  // (strategy 4) and is 2 to 6 per cent faster on the update shapes of the solve. Both keep the
  // order of every element's sum, and both fall back to the plain GEMM when their buffers cannot
  // be had, so C is always delivered.
  desc.preset_strategy = GEMM_STRATEGY_2;

  // Start level: the first level whose block the problem reaches (left: m >= block_rows) or
  // exceeds (right: n > block_cols); 0 when none does, where the recursion goes straight to its
  // leaf.
  i64 start = 0;
  if (left) {
    if (M < table[0].block_rows && M >= table[1].block_rows) start = 1;
  } else {
    if (N <= table[0].block_cols && N > table[1].block_cols) start = 1;
  }
  const i64 last_level = 1;
  if (left)
    vek_blas_qj_dtrsm_left(&upper, &notrans, &trans, diag, m, n, &t::one, a, lda, b, ldb, start, &last_level, table,
                           &desc);
  else
    vek_blas_qj_dtrsm_right(&upper, &notrans, &trans, diag, m, n, &t::one, a, lda, b, ldb, start, &last_level, table,
                            &desc);

  vek_serv_deallocate(packed);
  vek_serv_deallocate(work);
}
