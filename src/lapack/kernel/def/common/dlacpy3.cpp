// BP := alpha*A + beta*BP over the upper or lower part, packed, double: scaled_triangle in
// lapack/kernel/small_updates.hpp.
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_dlacpy3(const char* uplo, const vek::i64* m, const vek::i64* n, const double* a,
                                      const vek::i64* lda, const double* alpha, double* bp, const double* beta) {
  vek::lapack::scaled_triangle<true>(uplo, m, n, a, lda, alpha, bp, 0, beta);
}
