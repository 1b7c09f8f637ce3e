// Solve with the LU factors of a general tridiagonal matrix of type vek_complex8: gtts2 in
// lapack/kernel/tridiagonal_solves.hpp.
#include "lapack/kernel/tridiagonal_solves.hpp"

VEK_API void vek_lapack_ps_qj_cgtts2(const vek::i64* itrans, const vek::i64* n, const vek::i64* nrhs,
                                     const vek_complex8* dl, const vek_complex8* d, const vek_complex8* du,
                                     const vek_complex8* du2, const vek::i64* ipiv, vek_complex8* b,
                                     const vek::i64* ldb) {
  vek::lapack::gtts2(itrans, n, nrhs, dl, d, du, du2, ipiv, b, ldb);
}
