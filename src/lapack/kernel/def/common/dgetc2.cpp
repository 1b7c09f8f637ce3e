// LU with complete pivoting of type double: getc2 in lapack/kernel/getc2.hpp.
#include "lapack/kernel/getc2.hpp"

VEK_API void vek_lapack_ps_qj_dgetc2(const vek::i64* n, double* a, const vek::i64* lda, vek::i64* ipiv, vek::i64* jpiv,
                                     vek::i64* info) {
  vek::lapack::getc2(n, a, lda, ipiv, jpiv, info);
}
