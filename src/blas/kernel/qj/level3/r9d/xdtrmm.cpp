// The double-precision TRMM entry: B := alpha*op(A)*B (left) or alpha*B*op(A) (right), by the
// shared multiply entry (tri_multiply_entry.hpp) over the double right-side multiply.
//
// Left side: up to 8 rows go to the small-size routine, which applies alpha itself. Wider
// problems take one work block through a descriptor loaded with the processor's kernel set
// (blocks 512, 1000, 128; the A buffer for the leaves' packed blocks and the kernels' scratch
// strip; the B buffer, which nothing here reads, is not taken), scale B by alpha once (not for
// alpha exactly 1) and run one of the four left-side recursions. When the block cannot be had (or
// the descriptor interface is missing), B is scaled the same way and the plain routine multiplies
// it without buffers, so B always receives its product.
#include "blas/kernel/qj/level3/r9d/dtrmm_right.hpp"
#include "blas/kernel/qj/level3/r9d/tri_multiply_entry.hpp"

namespace {

using vek::i64;

constexpr i64 left_mb = 512, left_nb = 1000, left_kb = 128;

// The left side's work block, held by `work`; false when none usable came (a refused block that
// is not null is still released by the guard).
bool take_left_block(gemm_kernel_desc* d, vek::scratch& work) {
  if (vek_blas_qj_dgemm_api_support() == 0) return false;
  vek_blas_qj_dgemm_get_optimal_kernel(d);
  vek_blas_qj_dgemm_set_blks_size(left_mb, left_nb, left_kb, d);
  d->get_bufs_size(GEMM_BUFS_A_SCRATCH, GEMM_SIZE_FULL, &d->mb, &d->nb, &d->kb, d);
  void* block = nullptr;
  d->get_bufs(GEMM_BUFS_A_SCRATCH, &block, d);
  work.adopt(block);
  return vek_serv_check_ptr(block, "xtrmm") == 0 && d->a_buf != nullptr && d->scratch_buf != nullptr;
}

struct dtrmm_binding {
  using engine = vek::dtrmm::engine;
  static void zero_desc(gemm_kernel_desc* d) { vek_blas_qj_dgemm_zero_desc(d); }
  static void mscale(const i64* m, const i64* n, const double* alpha, double* b, const i64* ldb) {
    vek_blas_qj_dgemm_mscale(m, n, alpha, b, ldb);
  }
  static void left(const char* side, const char* uplo, const char* transa, const char* diag, const i64* m,
                   const i64* n, const double* alpha, const double* a, const i64* lda, double* b, const i64* ldb,
                   bool upper, bool trans, gemm_kernel_desc* d) {
    if (*m <= 8) {
      vek_blas_qj_dtrmm_sm_01_08(side, uplo, transa, diag, m, n, alpha, *lda, a, *ldb, b);
      return;
    }
    vek::scratch work;
    const bool blocked = take_left_block(d, work);
    if (!(*alpha == 1.0)) vek_blas_qj_dgemm_mscale(m, n, alpha, b, ldb);
    if (!blocked) {
      vek_blas_qj_dtrmm_pst("L", uplo, transa, diag, m, n, a, lda, b, ldb, 1, 1, 1, 1);
      return;
    }
    auto* const recursion = upper ? (trans ? vek_blas_qj_dtrmm_lut_r : vek_blas_qj_dtrmm_lun_r)
                                  : (trans ? vek_blas_qj_dtrmm_llt_r : vek_blas_qj_dtrmm_lln_r);
    recursion(diag, m, n, a, lda, b, ldb, static_cast<double*>(d->a_buf), d->b_buf, d->scratch_buf, 1);
  }
};

}  // namespace

VEK_API void vek_blas_qj_xdtrmm(const char* side, const char* uplo, const char* transa, const char* diag,
                                const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                                const int64_t* lda, double* b, const int64_t* ldb) {
  vek::tri::multiply_entry<dtrmm_binding>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}
