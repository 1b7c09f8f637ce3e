// BP := alpha*A + beta*BP over the upper or lower part, packed, vek_complex8: scaled_triangle in
// lapack/kernel/small_updates.hpp.
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_clacpy3(const char* uplo, const vek::i64* m, const vek::i64* n, const vek_complex8* a,
                                      const vek::i64* lda, const vek_complex8* alpha, vek_complex8* bp,
                                      const vek_complex8* beta) {
  vek::lapack::scaled_triangle<true>(uplo, m, n, a, lda, alpha, bp, 0, beta);
}
