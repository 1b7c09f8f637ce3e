// Solve with the LU factors of a general tridiagonal matrix of type float: gtts2 in
// lapack/kernel/tridiagonal_solves.hpp.
#include "lapack/kernel/tridiagonal_solves.hpp"

VEK_API void vek_lapack_ps_qj_sgtts2(const vek::i64* itrans, const vek::i64* n, const vek::i64* nrhs, const float* dl,
                                     const float* d, const float* du, const float* du2, const vek::i64* ipiv, float* b,
                                     const vek::i64* ldb) {
  vek::lapack::gtts2(itrans, n, nrhs, dl, d, du, du2, ipiv, b, ldb);
}
