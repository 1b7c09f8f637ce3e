// The single-precision TRSM entry: B := alpha*inv(op(A))*B (left) or alpha*B*inv(op(A)) (right).
//
// alpha = 0 clears B without reading it or A. Left side: B is scaled by alpha once (unless alpha
// is exactly 1) and one of the four recursions solves it. Right side: up to 8 columns go to the
// small-n kernel with the caller's alpha before any work block is taken; wider problems run the
// blocked solve over kernel-table entry 0 and one work block (tri_right_solve.hpp). When the
// block cannot be had (or the engine offers no strategy 8), the small-n kernel's general column
// loop solves the whole problem in place, so B is always solved.
#include "blas/kernel/qj/level3/r9d/strsm_right.hpp"
#include "common/options.hpp"
#include "common/scratch.hpp"

namespace {

using vek::i64;
namespace o = vek::opt;

template <class Member>
void right_side(const char* diag, const i64* m, const i64* n, const float* alpha, const float* a, const i64* lda,
                float* b, const i64* ldb, gemm_kernel_desc* d) {
  if (*n <= 8) {
    Member::kernel(diag, *m, *n, alpha, a, *lda, b, *ldb);
    return;
  }
  vek::scratch work;
  if (!vek::tri::take_work_block<vek::strsm::engine>(d, work, "xtrsm")) {
    Member::kernel(diag, *m, *n, alpha, a, *lda, b, *ldb);
    return;
  }
  vek::strsm::right<Member>::blocked(diag, *m, *n, alpha, a, *lda, b, *ldb, d);
}

}  // namespace

VEK_API void vek_blas_qj_xstrsm(const char* side, const char* uplo, const char* transa, const char* diag,
                                const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                                const int64_t* lda, float* b, const int64_t* ldb) {
  gemm_kernel_desc desc;
  vek_blas_qj_sgemm_zero_desc(&desc);
  if (*n < 0) return;
  if (*alpha == 0.0f) {
    vek_blas_qj_sgemm_mscale(m, n, alpha, b, ldb);
    return;
  }
  const bool left = o::decode_side(*side) == o::side::left;
  const bool upper = o::decode_uplo(*uplo) == o::uplo::upper;
  const bool trans = o::transposes(o::decode_trans<o::trans_rule::n_else_t>(*transa));
  if (left) {
    if (!(*alpha == 1.0f)) vek_blas_qj_sgemm_mscale(m, n, alpha, b, ldb);
    auto* const recursion = upper ? (trans ? vek_blas_qj_strsm_lut_r : vek_blas_qj_strsm_lun_r)
                                  : (trans ? vek_blas_qj_strsm_llt_r : vek_blas_qj_strsm_lln_r);
    recursion(diag, m, n, a, lda, b, ldb);
    return;
  }
  namespace s = vek::strsm;
  if (upper)
    trans ? right_side<s::rut>(diag, m, n, alpha, a, lda, b, ldb, &desc)
          : right_side<s::run>(diag, m, n, alpha, a, lda, b, ldb, &desc);
  else
    trans ? right_side<s::rlt>(diag, m, n, alpha, a, lda, b, ldb, &desc)
          : right_side<s::rln>(diag, m, n, alpha, a, lda, b, ldb, &desc);
}
