// The left-side recursions of the double multiply, alpha already in B: B := op(A)*B by the
// left-side recursion (tri_left_recursion.hpp) in multiply order (the rest first, then the
// coupling GEMM with alpha 1 through xdgemm while the split rows still hold their inputs, then
// the split part), with the split 64 up to 128 rows and 128 beyond, leaves of at most 64 rows
// and chunks of 1000 columns. The split part is the top rows for an effectively lower op(A), the
// bottom rows for an effectively upper one.
//
// A leaf of m rows and nc columns: the aligned block of m4 = 4*floor(m/4) rows (the trailing
// rows of an effectively lower op(A), the leading ones of an upper) is packed and multiplied on
// its first nc4 = 4*floor(nc/4) columns by the register kernel; the mr = m - m4 other rows add
// their contribution to it by dgemm_pst while still unchanged and are then multiplied by
// dtrmm_pst; the last nc - nc4 columns go to dtrmm_pst whole. A leaf of fewer than 4 rows goes to
// dtrmm_pst whole.
//
// The recursion hands every leaf the call's context: the diag letter and the work areas.
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "blas/kernel/qj/level3/r9d/tri_left_recursion.hpp"
#include "common/options.hpp"

namespace {

using vek::i64;

struct leaf_context {
  const char* diag;
  double* a_buf;
  void* scratch_buf;
};

constexpr double one = 1.0;

void dgemm_update(const char* ta, i64 m, i64 n, i64 k, const double* alpha, const double* a, i64 lda,
                  const double* b, i64 ldb, double* c, i64 ldc) {
  vek_blas_qj_xdgemm(ta, "N", &m, &n, &k, alpha, a, &lda, b, &ldb, &one, c, &ldc);
}

void plain(const char* uplo, const char* ta, const char* diag, i64 m, i64 n, const double* a, i64 lda, double* b,
           i64 ldb) {
  vek_blas_qj_dtrmm_pst("L", uplo, ta, diag, &m, &n, a, &lda, b, &ldb, 1, 1, 1, 1);
}

// uplo "U" or "L", transposed or not; effectively lower when (lower, N) or (upper, T).
template <bool Upper, bool Transposed>
struct dtrmm_left_rule {
  using value = double;
  using context = leaf_context;
  static constexpr bool effective_lower = Upper == Transposed;
  static constexpr bool split_top = effective_lower, transposed = Transposed;
  static constexpr vek::tri::left_order order = vek::tri::left_order::multiply;
  static constexpr i64 leaf_rows = 64, chunk_cols = 1000;
  static i64 split(i64 m) { return m <= 128 ? 64 : 128; }
  static constexpr auto gemm = dgemm_update;

  static void leaf(const leaf_context& ctx, i64 m, i64 nc, const double* a, i64 lda, double* b, i64 ldb) {
    const char* const diag = ctx.diag;
    const char* const ul = Upper ? "U" : "L";
    const char* const ta = Transposed ? "T" : "N";
    const i64 m4 = m / 4 * 4, mr = m - m4, nc4 = nc / 4 * 4, ncr = nc - nc4;
    if (m4 == 0) {
      plain(ul, ta, diag, m, nc, a, lda, b, ldb);
      return;
    }
    const i64 unit_flag = vek::opt::decode_diag(diag) == vek::opt::diag::unit ? 1 : 0;
    if constexpr (effective_lower) {
      vek_blas_qj_dtrmm_copya(ul, ta, diag, &m4, a + mr * (lda + 1), &lda, ctx.a_buf, 1, 1, 1);
      vek_blas_qj_dtrmm_ll(&m4, &nc4, ctx.a_buf, ctx.scratch_buf, b + (m - 1), &ldb, &unit_flag);
      if (mr > 0) {
        // The coupling op(A)(mr.., 0..mr-1): A(mr.., 0..) as stored, or A(0.., mr..) transposed.
        const double* const coupling = Transposed ? a + mr * lda : a + mr;
        vek_blas_qj_dgemm_pst(ta, "N", &m4, &nc4, &mr, &one, coupling, &lda, b, &ldb, &one, b + mr, &ldb);
        plain(ul, ta, diag, mr, nc4, a, lda, b, ldb);
      }
    } else {
      vek_blas_qj_dtrmm_copya(ul, ta, diag, &m4, a, &lda, ctx.a_buf, 1, 1, 1);
      vek_blas_qj_dtrmm_lu(&m4, &nc4, ctx.a_buf, ctx.scratch_buf, b, &ldb, &unit_flag);
      if (mr > 0) {
        const double* const coupling = Transposed ? a + m4 : a + m4 * lda;
        vek_blas_qj_dgemm_pst(ta, "N", &m4, &nc4, &mr, &one, coupling, &lda, b + m4, &ldb, &one, b, &ldb);
        plain(ul, ta, diag, mr, nc4, a + m4 * (lda + 1), lda, b + m4, ldb);
      }
    }
    if (ncr > 0) plain(ul, ta, diag, m, ncr, a, lda, b + nc4 * ldb, ldb);
  }
};

template <bool Upper, bool Transposed>
void run_left(const char* diag, const int64_t* m, const int64_t* n, const double* a, const int64_t* lda, double* b,
              const int64_t* ldb, double* a_buf, void* scratch_buf) {
  const leaf_context ctx{diag, a_buf, scratch_buf};
  vek::tri::left_recursion<dtrmm_left_rule<Upper, Transposed>>::run(ctx, *m, *n, a, *lda, b, *ldb);
}

}  // namespace

VEK_API void vek_blas_qj_dtrmm_lln_r(VEK_DTRMM_LEFT_ARGS) {
  run_left<false, false>(diag, m, n, a, lda, b, ldb, a_buf, scratch_buf);
}
VEK_API void vek_blas_qj_dtrmm_llt_r(VEK_DTRMM_LEFT_ARGS) {
  run_left<false, true>(diag, m, n, a, lda, b, ldb, a_buf, scratch_buf);
}
VEK_API void vek_blas_qj_dtrmm_lun_r(VEK_DTRMM_LEFT_ARGS) {
  run_left<true, false>(diag, m, n, a, lda, b, ldb, a_buf, scratch_buf);
}
VEK_API void vek_blas_qj_dtrmm_lut_r(VEK_DTRMM_LEFT_ARGS) {
  run_left<true, true>(diag, m, n, a, lda, b, ldb, a_buf, scratch_buf);
}
