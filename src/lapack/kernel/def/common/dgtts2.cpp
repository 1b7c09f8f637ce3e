// Solve with the LU factors of a general tridiagonal matrix of type double: gtts2 in
// lapack/kernel/tridiagonal_solves.hpp.
#include "lapack/kernel/tridiagonal_solves.hpp"

VEK_API void vek_lapack_ps_qj_dgtts2(const vek::i64* itrans, const vek::i64* n, const vek::i64* nrhs, const double* dl,
                                     const double* d, const double* du, const double* du2, const vek::i64* ipiv,
                                     double* b, const vek::i64* ldb) {
  vek::lapack::gtts2(itrans, n, nrhs, dl, d, du, du2, ipiv, b, ldb);
}
