// The single-precision TRMM entry: B := alpha*op(A)*B (left) or alpha*B*op(A) (right), by the
// shared multiply entry (tri_multiply_entry.hpp). Left side: B is scaled by alpha once (unless
// alpha is exactly 1) and one of the four recursions multiplies it.
#include "blas/kernel/qj/level3/r9d/strmm_right.hpp"
#include "blas/kernel/qj/level3/r9d/tri_multiply_entry.hpp"

namespace {

using vek::i64;

struct strmm_binding {
  using engine = vek::strmm::engine;
  static void zero_desc(gemm_kernel_desc* d) { vek_blas_qj_sgemm_zero_desc(d); }
  static void mscale(const i64* m, const i64* n, const float* alpha, float* b, const i64* ldb) {
    vek_blas_qj_sgemm_mscale(m, n, alpha, b, ldb);
  }
  static void left(const char*, const char*, const char*, const char* diag, const i64* m, const i64* n,
                   const float* alpha, const float* a, const i64* lda, float* b, const i64* ldb, bool upper,
                   bool trans, gemm_kernel_desc*) {
    if (!(*alpha == 1.0f)) vek_blas_qj_sgemm_mscale(m, n, alpha, b, ldb);
    auto* const recursion = upper ? (trans ? vek_blas_qj_strmm_lut_r : vek_blas_qj_strmm_lun_r)
                                  : (trans ? vek_blas_qj_strmm_llt_r : vek_blas_qj_strmm_lln_r);
    recursion(diag, m, n, a, lda, b, ldb);
  }
};

}  // namespace

VEK_API void vek_blas_qj_xstrmm(const char* side, const char* uplo, const char* transa, const char* diag,
                                const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                                const int64_t* lda, float* b, const int64_t* ldb) {
  vek::tri::multiply_entry<strmm_binding>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}
