// BP := alpha*A + beta*BP over the upper or lower part, packed, vek_complex16: scaled_triangle in
// lapack/kernel/small_updates.hpp.
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_zlacpy3(const char* uplo, const vek::i64* m, const vek::i64* n, const vek_complex16* a,
                                      const vek::i64* lda, const vek_complex16* alpha, vek_complex16* bp,
                                      const vek_complex16* beta) {
  vek::lapack::scaled_triangle<true>(uplo, m, n, a, lda, alpha, bp, 0, beta);
}
