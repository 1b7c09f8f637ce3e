// Solve with the LU factors of a general tridiagonal matrix of type vek_complex16: gtts2 in
// lapack/kernel/tridiagonal_solves.hpp.
#include "lapack/kernel/tridiagonal_solves.hpp"

VEK_API void vek_lapack_ps_qj_zgtts2(const vek::i64* itrans, const vek::i64* n, const vek::i64* nrhs,
                                     const vek_complex16* dl, const vek_complex16* d, const vek_complex16* du,
                                     const vek_complex16* du2, const vek::i64* ipiv, vek_complex16* b,
                                     const vek::i64* ldb) {
  vek::lapack::gtts2(itrans, n, nrhs, dl, d, du, du2, ipiv, b, ldb);
}
