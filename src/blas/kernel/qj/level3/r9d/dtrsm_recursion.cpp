// The left- and right-side TRSM recursions.
//
// Left side: op(A)*X = B, B overwritten by X (alpha already applied by the entry).
// One level of the two-level blocking table: B is cut into column chunks, the triangle into
// diagonal blocks taken in solve order; each block is solved one level down (or in the leaf) and
// one update GEMM per block carries its contribution to the rows not yet solved ("after") or
// brings the solved rows into the block before it is solved ("before").
//
// Right-side TRSM recursion: X*op(A) = B, B overwritten by X (alpha already applied by the entry).
// One level of the two-level blocking table: the triangle is cut into diagonal blocks of columns
// in solve order and B into chunks of rows; every (row chunk, diagonal block) piece is solved one
// level down (or in the leaf), with one update GEMM per piece that carries its contribution to
// the columns not yet solved ("after") or brings the solved columns in first ("before").
//
// The recursions never apply alpha: every update computes C := C - product (beta 1), whatever
// alpha pointer they are handed.
#include "blas/kernel/qj/level3/r9d/dtrsm_common.hpp"
#include "blas/kernel/qj/level3/r9d/tri_span.hpp"

namespace vek::dtrsm {
using tri::span_of_block;
}  // namespace vek::dtrsm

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

  const t::trans tr = t::trans_of_flags(*notrans, *trans);
  const bool up = t::is_upper(t::uplo_of_flag(*upper)), nt = t::is_notrans(tr);
  const bool forward = up != nt;
  // The update follows a block when the ordering reads the block row of op(A) that lies in the
  // unsolved rows; either way every row not yet solved receives each solved block once.
  const bool after = (table[level].update_order == 1) != nt;
  const char* const ta = t::letter(tr);
  const i64 l = table[level].block_rows, cw = table[level].block_cols;
  if (l <= 0 || cw <= 0) return;

  for (i64 c = 0; c < N; c += cw) {
    const i64 nc = cw < N - c ? cw : N - c;
    double* const bc = b + c * LDB;
    const i64 blocks = (M + l - 1) / l;
    for (i64 q = 0; q < blocks; ++q) {
      // Rows solved before this block and rows still to solve after it.
      const auto [s, w, done0, done_n, rest0, rest_n] = t::span_of_block(q, l, M, forward);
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

VEK_API void vek_blas_qj_dtrsm_right(VEK_DTRSM_LEVEL_ARGS) {
  namespace t = vek::dtrsm;
  using vek::i64;
  const i64 M = *m, N = *n, LDA = *lda, LDB = *ldb, last = *last_level;
  if (N <= 0) return;

  const bool leaf = level == last || N <= table[last].block_cols;
  auto* const solve = leaf ? vek_blas_qj_dtrsm_right_ker : vek_blas_qj_dtrsm_right;
  const i64 next = leaf ? last : level + 1;

  const t::trans tr = t::trans_of_flags(*notrans, *trans);
  const bool up = t::is_upper(t::uplo_of_flag(*upper)), nt = t::is_notrans(tr);
  const bool forward = up == nt;
  const bool after = (table[level].update_order == 1) == nt;
  const char* const tb = t::letter(tr);
  const i64 o = table[level].block_cols;
  const i64 rows = table[level].block_rows < 0 ? M : table[level].block_rows;
  if (o <= 0 || M <= 0) return;
  if (rows <= 0) return;

  const i64 blocks = (N + o - 1) / o;
  for (i64 q = 0; q < blocks; ++q) {
    const auto [s, w, done0, done_n, rest0, rest_n] = t::span_of_block(q, o, N, forward);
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
