// Right-side TRSM recursion: X*op(A) = B, B overwritten by X (alpha already applied by the entry).
// One level of the two-level blocking table: the triangle is cut into diagonal blocks of columns
// in solve order and B into chunks of rows; every (row chunk, diagonal block) piece is solved one
// level down (or in the leaf), with one update GEMM per piece that carries its contribution to
// the columns not yet solved ("after") or brings the solved columns in first ("before").
//
// The recursions never apply alpha: every update computes C := C - product (beta 1), whatever
// alpha pointer they are handed.
#include "blas/kernel/qj/level3/r9d/dtrsm_common.hpp"

VEK_API void vek_blas_qj_dtrsm_right(VEK_DTRSM_LEVEL_ARGS) {
  namespace t = vek::dtrsm;
  using vek::i64;
  const i64 M = *m, N = *n, LDA = *lda, LDB = *ldb, last = *last_level;
  if (N <= 0) return;

  const bool leaf = level == last || N <= table[last].block_cols;
  auto* const solve = leaf ? vek_blas_qj_dtrsm_right_ker : vek_blas_qj_dtrsm_right;
  const i64 next = leaf ? last : level + 1;

  const bool up = *upper != 0, nt = *notrans != 0;
  const bool forward = up == nt;
  const bool after = (table[level].update_order == 1) == nt;
  const char* const tb = nt ? "N" : (*trans != 0 ? "T" : "C");
  const i64 o = table[level].block_cols;
  const i64 rows = table[level].block_rows < 0 ? M : table[level].block_rows;
  if (o <= 0 || M <= 0) return;
  if (rows <= 0) return;

  const i64 blocks = (N + o - 1) / o;
  for (i64 q = 0; q < blocks; ++q) {
    i64 s, w;
    if (forward) {
      s = q * o;
      w = o < N - s ? o : N - s;
    } else {
      const i64 end = N - q * o;
      s = end > o ? end - o : 0;
      w = end - s;
    }
    const i64 done0 = forward ? 0 : s + w, done_n = forward ? s : N - s - w;
    const i64 rest0 = forward ? s + w : 0, rest_n = forward ? N - s - w : s;
    const double* const akk = a + s + s * LDA;
    for (i64 r = 0; r < M; r += rows) {
      const i64 h = rows < M - r ? rows : M - r;
      double* const br = b + r;
      if (!after && done_n > 0)
        t::update("N", tb, h, w, done_n, br + done0 * LDB, LDB, t::op_at(a, LDA, nt, done0, s), LDA, br + s * LDB,
                  LDB, desc);
      solve(upper, notrans, trans, diag, &h, &w, &t::one, akk, lda, br + s * LDB, ldb, next, last_level, table, desc);
      if (after && rest_n > 0)
        t::update("N", tb, h, rest_n, w, br + s * LDB, LDB, t::op_at(a, LDA, nt, s, rest0), LDA, br + rest0 * LDB,
                  LDB, desc);
    }
  }
}
