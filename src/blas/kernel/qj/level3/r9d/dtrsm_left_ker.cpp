// Left-side TRSM leaf: one diagonal block of at most 32 rows. The 4-aligned part of the triangle
// is packed with reciprocal diagonal and solved by a register kernel on the columns in groups of
// four; the rows and columns that do not fill groups of four go to the plain routines. A non-unit
// diagonal with a subnormal entry sends the whole block to the unblocked solve.
#include "blas/kernel/qj/level3/r9d/dtrsm_common.hpp"

VEK_API void vek_blas_qj_dtrsm_left_ker(VEK_DTRSM_LEVEL_ARGS) {
  namespace t = vek::dtrsm;
  using vek::i64;
  const i64 M = *m, N = *n, LDA = *lda, LDB = *ldb;
  if (M <= 0 || N <= 0) return;
  const trsm_blocking_level& lv = table[level];
  const t::leaf_options o = t::start_leaf(t::side::left, upper, notrans, trans, diag, M, M, N, a, LDA, b, LDB);
  if (o.solved) return;
  const t::uplo ul = o.ul;
  const t::diag dg = o.dg;
  const bool up = o.up, nt = o.nt;
  const char* const tc = o.tc;
  const i64 nonunit = o.nonunit;

  const i64 mr = M % 4, m4 = M - mr, nr = N % 4, nw = N - nr;
  if (nw > 0 && m4 > 0) {
    const bool forward = up != nt;
    const i64 off = forward ? 0 : mr;  // first row and column of the packed block
    vek_blas_qj_dtrsm_copya("L", t::letter(ul), tc, t::letter(dg), &m4, a + off + off * LDA, lda, lv.packed_triangle);
    if (forward) {
      const i64 stride = up ? 0 : 4 * m4;
      vek_blas_qj_dtrsm_ll(&m4, &nw, lv.packed_triangle, lv.solve_work_area, &stride, b, ldb, &nonunit);
      if (mr > 0) {
        t::plain_update(tc, mr, nw, m4, t::op_at(a, LDA, nt, m4, 0), LDA, b, LDB, b + m4, LDB);
        t::plain_solve(t::side::left, ul, tc, dg, mr, nw, a + m4 + m4 * LDA, LDA, b + m4, LDB);
      }
    } else {
      const i64 stride = 0;
      vek_blas_qj_dtrsm_lu(&m4, &nw, lv.packed_triangle, lv.solve_work_area, &stride, b + (M - 1), ldb, &nonunit);
      if (mr > 0) {
        t::plain_update(tc, mr, nw, m4, t::op_at(a, LDA, nt, 0, mr), LDA, b + mr, LDB, b, LDB);
        t::plain_solve(t::side::left, ul, tc, dg, mr, nw, a, LDA, b, LDB);
      }
    }
  } else if (nw > 0) {
    t::plain_solve(t::side::left, ul, tc, dg, M, nw, a, LDA, b, LDB);
  }
  if (nr > 0) t::plain_solve(t::side::left, ul, tc, dg, M, nr, a, LDA, b + nw * LDB, LDB);
}
