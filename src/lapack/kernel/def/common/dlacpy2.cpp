// B := alpha*A + beta*B over the upper or lower part, double: scaled_triangle in
// lapack/kernel/small_updates.hpp.
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_dlacpy2(const char* uplo, const vek::i64* m, const vek::i64* n, const double* a,
                                      const vek::i64* lda, const double* alpha, double* b, const vek::i64* ldb,
                                      const double* beta) {
  vek::lapack::scaled_triangle<false>(uplo, m, n, a, lda, alpha, b, *ldb, beta);
}
