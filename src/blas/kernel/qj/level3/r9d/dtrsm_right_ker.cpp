// Right-side TRSM leaf: one diagonal block of order at most 32 and a chunk of rows of B. The
// whole triangle is packed with reciprocal diagonal; the rows that fill groups of four are solved
// by a register kernel and the last m mod 4 rows by the unblocked solve. A non-unit diagonal
// with a subnormal entry sends the whole piece to the unblocked solve.
#include "blas/kernel/qj/level3/r9d/dtrsm_common.hpp"

VEK_API void vek_blas_qj_dtrsm_right_ker(VEK_DTRSM_LEVEL_ARGS) {
  namespace t = vek::dtrsm;
  using vek::i64;
  const i64 M = *m, N = *n, LDA = *lda, LDB = *ldb;
  if (M <= 0 || N <= 0) return;
  const trsm_blocking_level& lv = table[level];
  const t::leaf_options o = t::start_leaf(t::side::right, upper, notrans, trans, diag, N, M, N, a, LDA, b, LDB);
  if (o.solved) return;
  const t::uplo ul = o.ul;
  const t::diag dg = o.dg;
  const bool up = o.up, nt = o.nt;
  const char* const tc = o.tc;
  const i64 nonunit = o.nonunit;

  const i64 mr = M % 4, m4 = M - mr;
  if (m4 > 0) {
    vek_blas_qj_dtrsm_copya("R", t::letter(ul), tc, t::letter(dg), n, a, lda, lv.packed_triangle);
    const bool forward = up == nt;
    const i64 stride = (up && nt) ? lv.work_stride : 4 * N;
    if (forward)
      vek_blas_qj_dtrsm_rl(&m4, n, lv.packed_triangle, lv.solve_work_area, &stride, b, ldb, &nonunit);
    else
      vek_blas_qj_dtrsm_ru(&m4, n, lv.packed_triangle, lv.solve_work_area, &stride, b + (m4 - 2) + (N - 1) * LDB, ldb,
                           &nonunit);
  }
  if (mr > 0) t::plain_solve(t::side::right, ul, tc, dg, mr, N, a, LDA, b + m4, LDB);
}
