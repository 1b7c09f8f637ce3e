// The older left-side TRSM routines: op(A)*X = B on the left (B already scaled by the caller),
// one routine per uplo and transa, with the packing and register kernels of the blocked solve
// but without the blocking table. Their work areas come from a descriptor the caller prepared:
// a_buf holds the packed triangle (8,448 bytes), b_buf the kernel's work panels, and for the
// lower no-transpose routine b_panel_len is the panel stride.
//
// Upper no-transpose, lower transpose (backward) and upper transpose (forward) split the rows in
// two, solve the first part recursively, update the rest through the GEMM entry and solve it
// recursively. Lower no-transpose walks 128-row blocks of 32-row sub-blocks and updates the
// rows below from the solved rows that the kernel leaves in b_buf, packed panels of four
// columns that the loop engine reads directly under loop strategy 32.
//
// As in the main leaves, a non-unit diagonal with a subnormal entry sends the leaf block to the
// unblocked solve.
#include "blas/kernel/qj/level3/r9d/dtrsm_common.hpp"

namespace {

using vek::i64;
namespace t = vek::dtrsm;

struct old_args {
  t::diag dg;  // the diagonal letter, read once by the routine
  const double* a;
  i64 lda, ldb;
  double* b;
  gemm_kernel_desc* desc;
  const double* A(i64 i, i64 j) const { return a + i + j * lda; }
  double* B(i64 i, i64 j) const { return b + i + j * ldb; }
};

constexpr i64 old_col_chunk = 1000;

// Leaf block of at most 32 rows and nc columns at B(0, c): the kernel on the 4-aligned part
// with one work panel, the remainder rows and columns by the plain routines.
template <bool Upper, bool NoTrans>
void old_leaf(const old_args& g, i64 m, i64 nc, double* b, const double* a) {
  constexpr bool forward = Upper != NoTrans;
  constexpr t::uplo tri = Upper ? t::uplo::upper : t::uplo::lower;
  const char* const tc = NoTrans ? "N" : "T";
  const i64 lda = g.lda, ldb = g.ldb;
  const i64 nonunit = g.dg == t::diag::unit ? 0 : 1;
  if (nonunit && t::subnormal_diagonal(a, lda, m)) {
    t::plain_solve(t::side::left, tri, tc, g.dg, m, nc, a, lda, b, ldb);
    return;
  }
  const i64 mr = m % 4, m4 = m - mr, nr = nc % 4, nw = nc - nr;
  double* const packed = static_cast<double*>(g.desc->a_buf);
  double* const work = static_cast<double*>(g.desc->b_buf);
  const i64 stride = 0;
  if (nw >= 4 && m4 >= 1) {
    const i64 off = forward ? 0 : mr;
    vek_blas_qj_dtrsm_copya("L", t::letter(tri), tc, t::letter(g.dg), &m4, a + off + off * lda, &lda, packed);
    if (forward) {
      vek_blas_qj_dtrsm_ll(&m4, &nw, packed, work, &stride, b, &ldb, &nonunit);
      if (mr > 0) {
        t::plain_update(tc, mr, nw, m4, t::op_at(a, lda, NoTrans, m4, 0), lda, b, ldb, b + m4, ldb);
        t::plain_solve(t::side::left, tri, tc, g.dg, mr, nw, a + m4 + m4 * lda, lda, b + m4, ldb);
      }
    } else {
      vek_blas_qj_dtrsm_lu(&m4, &nw, packed, work, &stride, b + (m - 1), &ldb, &nonunit);
      if (mr > 0) {
        t::plain_update(tc, mr, nw, m4, t::op_at(a, lda, NoTrans, 0, mr), lda, b + mr, ldb, b, ldb);
        t::plain_solve(t::side::left, tri, tc, g.dg, mr, nw, a, lda, b, ldb);
      }
    }
  } else if (nw >= 4) {
    t::plain_solve(t::side::left, tri, tc, g.dg, m, nw, a, lda, b, ldb);
  }
  if (nr >= 1) t::plain_solve(t::side::left, tri, tc, g.dg, m, nr, a, lda, b + nw * ldb, ldb);
}

// Upper no-transpose, lower transpose and upper transpose: split of m into p rows solved first
// and the rest, p = 32 up to m = 128 and 128 beyond.
template <bool Upper, bool NoTrans>
void old_split(const old_args& g, i64 m, i64 n, double* b, const double* a) {
  if (n < 1 || m <= 0) return;
  constexpr bool forward = Upper != NoTrans;
  const char* const ta = NoTrans ? "N" : "T";
  const i64 lda = g.lda, ldb = g.ldb;
  for (i64 c = 0; c < n; c += old_col_chunk) {
    const i64 nc = old_col_chunk < n - c ? old_col_chunk : n - c;
    double* const bc = b + c * ldb;
    if (m <= 32) {
      old_leaf<Upper, NoTrans>(g, m, nc, bc, a);
      continue;
    }
    const i64 p = m <= 128 ? 32 : 128, q = m - p;
    // First part: rows [f0, f0+p); rest: rows [r0, r0+q).
    const i64 f0 = forward ? 0 : q, r0 = forward ? p : 0;
    old_split<Upper, NoTrans>(g, p, nc, bc + f0, a + f0 + f0 * lda);
    vek_blas_qj_xdgemm(ta, "N", &q, &nc, &p, &t::minus_one, t::op_at(a, lda, NoTrans, r0, f0), &lda, bc + f0, &ldb,
                       &t::one, bc + r0, &ldb);
    old_split<Upper, NoTrans>(g, q, nc, bc + r0, a + r0 + r0 * lda);
  }
}

// The update of the lower no-transpose routine: rows x nc of B at c -= A(rows, h) times the
// solved h rows, read from the kernel's panels at panel (stride `panel_len`). The engine takes
// its own buffers into the descriptor, so the caller's fields are restored afterwards; should
// the engine refuse, the update is made without buffers from the solved rows in B.
void lln_update(const old_args& g, const gemm_kernel_desc& mine, i64 rows, i64 nc, i64 h, const double* a_blk,
                const double* panel, const double* solved, double* c) {
  if (rows <= 0) return;
  const i64 pl = mine.b_panel_len;
  const vek::i32 refused = vek_blas_qj_xdgemm_par("N", "N", &rows, &nc, &h, &t::minus_one, a_blk, &g.lda, panel, &pl,
                                             &t::one, c, &g.ldb, GEMM_STRATEGY_32, g.desc);
  *g.desc = mine;
  if (refused != 0) t::plain_update("N", rows, nc, h, a_blk, g.lda, solved, g.ldb, c, g.ldb);
}

// Copies h4 solved rows of nc columns from B into the kernel's panel layout: row r of column
// group q at panel + q*panel_len + 4r.
void to_panels(const double* b, i64 ldb, i64 h4, i64 nc, double* panel, i64 panel_len) {
  for (i64 q = 0; q < nc / 4; ++q)
    for (i64 r = 0; r < h4; ++r)
      for (i64 c = 0; c < 4; ++c) panel[q * panel_len + 4 * r + c] = b[r + (4 * q + c) * ldb];
}

void old_lln(const old_args& g, i64 m, i64 n) {
  const i64 lda = g.lda, ldb = g.ldb;
  const i64 nr = n % 4, nw = n - nr;
  if (nw >= 4 && m > 0) {
    const gemm_kernel_desc mine = *g.desc;  // the caller's areas, restored after every update
    double* const packed = static_cast<double*>(mine.a_buf);
    double* const work = static_cast<double*>(mine.b_buf);
    const i64 stride = mine.b_panel_len;
    const i64 nonunit = g.dg == t::diag::unit ? 0 : 1;
    const i64 chunk = m < 500 ? 256 : 1000;
    for (i64 c = 0; c < nw; c += chunk) {
      const i64 nc = chunk < nw - c ? chunk : nw - c;
      for (i64 i = 0; i < m; i += 128) {
        const i64 hb = 128 < m - i ? 128 : m - i;
        i64 e = 0;
        for (i64 j = 0; j < hb; j += 32) {
          const i64 h = 32 < hb - j ? 32 : hb - j;
          const i64 hr = h % 4, h4 = h - hr;
          const i64 r = i + j;
          double* const bs = g.B(r, c);
          const double* const as = g.A(r, r);
          if (nonunit && t::subnormal_diagonal(as, lda, h)) {
            t::plain_solve(t::side::left, t::uplo::lower, "N", g.dg, h, nc, as, lda, bs, ldb);
            to_panels(bs, ldb, h4, nc, work + e, stride);
          } else if (h4 >= 4) {
            vek_blas_qj_dtrsm_copya("L", "L", "N", t::letter(g.dg), &h4, as, &lda, packed);
            vek_blas_qj_dtrsm_ll(&h4, &nc, packed, work + e, &stride, bs, &ldb, &nonunit);
            if (hr >= 1) {
              t::plain_update("N", hr, nc, h4, g.A(r + h4, r), lda, bs, ldb, bs + h4, ldb);
              t::plain_solve(t::side::left, t::uplo::lower, "N", g.dg, hr, nc, g.A(r + h4, r + h4), lda, bs + h4, ldb);
            }
          } else if (hr >= 1) {
            t::plain_solve(t::side::left, t::uplo::lower, "N", g.dg, hr, nc, as, lda, bs, ldb);
          }
          if (j + 32 < hb) lln_update(g, mine, hb - j - 32, nc, h, g.A(r + 32, r), work + e, bs, g.B(r + 32, c));
          e += 4 * h;
        }
        if (m - i - hb > 0) lln_update(g, mine, m - i - hb, nc, hb, g.A(i + hb, i), work, g.B(i, c), g.B(i + hb, c));
      }
    }
  }
  if (nr >= 1) t::plain_solve(t::side::left, t::uplo::lower, "N", g.dg, m, nr, g.a, lda, g.B(0, nw), ldb);
}

// One routine of the family.
template <bool Upper, bool NoTrans>
void old_routine(VEK_DTRSM_OLD_ARGS) {
  const old_args g{vek::opt::decode_diag(diag), a, *lda, *ldb, b, desc};
  if (*n < 1) return;
  if constexpr (!Upper && NoTrans)
    old_lln(g, *m, *n);
  else
    old_split<Upper, NoTrans>(g, *m, *n, b, a);
}

}  // namespace

VEK_API void vek_blas_qj_dtrsm_lln_r(VEK_DTRSM_OLD_ARGS) { old_routine<false, true>(diag, m, n, a, lda, b, ldb, desc); }
VEK_API void vek_blas_qj_dtrsm_llt_r(VEK_DTRSM_OLD_ARGS) { old_routine<false, false>(diag, m, n, a, lda, b, ldb, desc); }
VEK_API void vek_blas_qj_dtrsm_lun_r(VEK_DTRSM_OLD_ARGS) { old_routine<true, true>(diag, m, n, a, lda, b, ldb, desc); }
VEK_API void vek_blas_qj_dtrsm_lut_r(VEK_DTRSM_OLD_ARGS) { old_routine<true, false>(diag, m, n, a, lda, b, ldb, desc); }
