// The double-precision TRSM entry: op(A)*X = alpha*B (left) or X*op(A) = alpha*B (right), B
// overwritten by X. It makes the quick returns, applies alpha to B once, takes the two work areas,
// fills the two-level blocking table and hands the whole solve to the left or right recursion.
//
// The packed-triangle area holds one packed triangle of order 32; the kernels' work area is sized
// for the largest leaf of this call. When either area cannot be had the whole solve is made by the
// unblocked routine, which needs no memory: B is always solved.
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/dtrsm_common.hpp"
#include "common/scratch.hpp"
#include "common/serv.h"

namespace {

using vek::i64;
namespace t = vek::dtrsm;

constexpr int area_alignment = 128;

// Everything the entry decides about the blocking of one call, from the side, transa, the sizes
// and the processor's answer to vek_serv_cpuhaskql. One place holds the rules; the entry only
// copies the choice into the table it hands down.
struct blocking_choice {
  i64 row_chunk;         // rows of B per chunk on the right: 1000 when the processor says yes, else 512
  i64 col_chunk;         // columns of B per chunk on the left: 512 below M = 500, else 1000
  i64 block_rows[2];     // left: rows per diagonal block, by level; right: the row chunk at both
  i64 block_cols[2];     // left: the column chunk at both; right: columns per diagonal block
  i64 update_order;      // 1: updates read a block row of the stored triangle, 0: a block column
  i64 work_stride;       // right side: stride of the kernels' work slices (upper no-transpose)
  i64 start_level;       // first level the problem reaches, 0 when none does
  std::int32_t strategy;  // loop strategy of every update of the recursion (GEMM_STRATEGY_*)
};

// The rules. Start level: the first level whose block the problem reaches (left: m >= block_rows)
// or exceeds (right: n > block_cols); 0 when none does, where the recursion goes straight to its
// leaf. Every update runs the loop engine with B packed once per column and depth block (strategy
// 2): its kernel streams the packed panels instead of gathering B where it lies (strategy 4) and is
// 2 to 6 per cent faster on the update shapes of the solve. Both keep the order of every element's
// sum, and both fall back to the plain GEMM when their buffers cannot be had, so C is always
// delivered.
constexpr blocking_choice choose_blocking(bool left, bool notrans, i64 M, i64 N, bool haskql) {
  const i64 row_chunk = haskql ? 1000 : 512;
  const i64 col_chunk = M < 500 ? 512 : 1000;
  if (left) {
    blocking_choice c{
        .row_chunk = row_chunk,
        .col_chunk = col_chunk,
        .block_rows = {128, 32},
        .block_cols = {col_chunk, col_chunk},
        .update_order = notrans ? 0 : 1,
        .work_stride = 0,
        .start_level = 0,
        .strategy = GEMM_STRATEGY_2,
    };
    if (M < c.block_rows[0] && M >= c.block_rows[1]) c.start_level = 1;
    return c;
  }
  blocking_choice c{
      .row_chunk = row_chunk,
      .col_chunk = col_chunk,
      .block_rows = {row_chunk, row_chunk},
      .block_cols = {N < 2000 ? 128 : 256, 32},
      .update_order = notrans ? 1 : 0,
      .work_stride = 1024,
      .start_level = 0,
      .strategy = GEMM_STRATEGY_2,
  };
  if (N <= c.block_cols[0] && N > c.block_cols[1]) c.start_level = 1;
  return c;
}

// Doubles of the kernels' work area for the largest leaf of the call. On the left, lower
// no-transpose keeps one panel of 4*m4 doubles per group of four columns of a chunk and the
// other cases reuse one panel; on the right every group of four rows of a row chunk has a slice
// of 4n doubles, work_stride (upper no-transpose) or 4n doubles apart.
i64 work_doubles(bool left, bool upper, bool notrans, i64 m, i64 n, const blocking_choice& c) {
  const i64 panel = 4 * 32;  // one panel or slice of a leaf of order 32
  if (left) {
    if (upper || !notrans) return panel;
    const i64 nc = n < c.col_chunk ? n : c.col_chunk;
    const i64 groups = nc / 4;
    return groups > 1 ? groups * panel : panel;
  }
  const i64 h = m < c.row_chunk ? m : c.row_chunk;
  const i64 groups = h / 4;
  if (groups <= 1) return panel;
  const i64 stride = (upper && notrans) ? c.work_stride : panel;
  return (groups - 1) * stride + panel;
}

}  // namespace

VEK_API void vek_blas_qj_xdtrsm(const char* side, const char* uplo, const char* transa, const char* diag,
                                const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                                const int64_t* lda, double* b, const int64_t* ldb) {
  const i64 M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  if (*alpha == 0.0) {
    vek_blas_qj_dgemm_mscale(m, n, alpha, b, ldb);
    return;
  }
  const bool haskql = vek_serv_cpuhaskql() != 0;

  gemm_kernel_desc desc;
  vek_blas_qj_dgemm_zero_desc(&desc);
  vek_blas_qj_dgemm_get_optimal_kernel(&desc);

  // The letters, read once.
  const bool left = vek::opt::decode_side(side) == t::side::left;
  const bool up = t::is_upper(vek::opt::decode_uplo(uplo));
  const t::trans tr = t::decode_transa(transa);
  const bool nt = t::is_notrans(tr);
  const uint8_t upper = up ? 1 : 0;
  const uint8_t notrans = nt ? 1 : 0;
  const uint8_t trans = tr == t::trans::t ? 1 : 0;
  const blocking_choice choice = choose_blocking(left, nt, M, N, haskql);

  // Both areas or none: without them the unblocked routine solves everything, alpha included.
  // The packed area is asked for first and, on every path, given back first.
  vek::scratch packed(VEK_DTRSM_PACKED_BYTES, area_alignment, "xtrsm");
  if (!packed) {
    packed.release();
    vek_blas_qj_dtrsm_pst(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  const i64 work_bytes = 8 * work_doubles(left, up, nt, M, N, choice);
  vek::scratch work(static_cast<size_t>(work_bytes), area_alignment, "xtrsm");
  if (!work) {
    work.release();
    packed.release();
    vek_blas_qj_dtrsm_pst(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }

  if (!(*alpha == 1.0)) vek_blas_qj_dgemm_mscale(m, n, alpha, b, ldb);

  trsm_blocking_level table[2] = {};
  for (int l = 0; l < 2; ++l) {
    trsm_blocking_level& lv = table[l];
    lv.packed_triangle = packed.as<double>();
    lv.solve_work_area = work.as<double>();
    lv.block_rows = choice.block_rows[l];
    lv.block_cols = choice.block_cols[l];
    lv.update_order = choice.update_order;
    lv.work_stride = choice.work_stride;
  }
  desc.preset_strategy = choice.strategy;

  const i64 start = choice.start_level;
  const i64 last_level = 1;
  if (left)
    vek_blas_qj_dtrsm_left(&upper, &notrans, &trans, diag, m, n, &t::one, a, lda, b, ldb, start, &last_level, table,
                           &desc);
  else
    vek_blas_qj_dtrsm_right(&upper, &notrans, &trans, diag, m, n, &t::one, a, lda, b, ldb, start, &last_level, table,
                            &desc);

  packed.release();
  work.release();
}
