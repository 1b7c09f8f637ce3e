// Packed complex symmetric rank-1 update: cspr in lapack/kernel/small_updates.hpp.
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_cspr(const char* uplo, const vek::i64* n, const vek_complex8* alpha,
                                   const vek_complex8* x, const vek::i64* incx, vek_complex8* ap) {
  vek::lapack::cspr(uplo, n, alpha, x, incx, ap);
}
