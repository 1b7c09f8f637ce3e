// Left-side TRSM recursion: op(A)*X = B, B overwritten by X (alpha already applied by the entry).
// One level of the two-level blocking table: B is cut into column chunks, the triangle into
// diagonal blocks taken in solve order; each block is solved one level down (or in the leaf) and
// one update GEMM per block carries its contribution to the rows not yet solved ("after") or
// brings the solved rows into the block before it is solved ("before").
#include "blas/kernel/qj/level3/r9d/dtrsm_common.hpp"

VEK_API void vek_blas_qj_dtrsm_left(VEK_DTRSM_LEVEL_ARGS) {
  namespace t = vek::dtrsm;
  using vek::i64;
  const i64 M = *m, N = *n, LDA = *lda, LDB = *ldb, last = *last_level;
  if (N <= 0) return;

  // The block solver, chosen once: the leaf when this is the last level or one block of the
  // last level covers the triangle, else the next level.
  const bool leaf = level == last || M <= table[last].block_rows;
  auto* const solve = leaf ? vek_blas_qj_dtrsm_left_ker : vek_blas_qj_dtrsm_left;
  const i64 next = leaf ? last : level + 1;

  const bool up = *upper != 0, nt = *notrans != 0;
  const bool forward = up != nt;
  // The update follows a block when the ordering reads the block row of op(A) that lies in the
  // unsolved rows; either way every row not yet solved receives each solved block once.
  const bool after = (table[level].update_order == 1) != nt;
  const char* const ta = nt ? "N" : (*trans != 0 ? "T" : "C");
  const i64 l = table[level].block_rows, cw = table[level].block_cols;
  if (l <= 0 || cw <= 0) return;

  for (i64 c = 0; c < N; c += cw) {
    const i64 nc = cw < N - c ? cw : N - c;
    double* const bc = b + c * LDB;
    const i64 blocks = (M + l - 1) / l;
    for (i64 q = 0; q < blocks; ++q) {
      i64 s, w;
      if (forward) {
        s = q * l;
        w = l < M - s ? l : M - s;
      } else {
        const i64 end = M - q * l;
        s = end > l ? end - l : 0;
        w = end - s;
      }
      // Rows solved before this block and rows still to solve after it.
      const i64 done0 = forward ? 0 : s + w, done_n = forward ? s : M - s - w;
      const i64 rest0 = forward ? s + w : 0, rest_n = forward ? M - s - w : s;
      if (!after && done_n > 0)
        t::update(ta, "N", w, nc, done_n, t::op_at(a, LDA, nt, s, done0), LDA, bc + done0, LDB, bc + s, LDB, desc);
      const i64 wm = w;
      solve(upper, notrans, trans, diag, &wm, &nc, alpha, a + s + s * LDA, lda, bc + s, ldb, next, last_level, table,
            desc);
      if (after && rest_n > 0)
        t::update(ta, "N", rest_n, nc, w, t::op_at(a, LDA, nt, rest0, s), LDA, bc + s, LDB, bc + rest0, LDB, desc);
    }
  }
}
