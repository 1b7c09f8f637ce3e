// B := alpha*A + beta*B over the upper or lower part, float: scaled_triangle in
// lapack/kernel/small_updates.hpp.
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_slacpy2(const char* uplo, const vek::i64* m, const vek::i64* n, const float* a,
                                      const vek::i64* lda, const float* alpha, float* b, const vek::i64* ldb,
                                      const float* beta) {
  vek::lapack::scaled_triangle<false>(uplo, m, n, a, lda, alpha, b, *ldb, beta);
}
