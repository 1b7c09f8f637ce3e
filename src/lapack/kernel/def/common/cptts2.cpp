// Solve with the U**H*D*U (IUPLO = 1) or L*D*L**H factors of a positive definite tridiagonal
// matrix of type vek_complex8: ptts2 in lapack/kernel/tridiagonal_solves.hpp.
#include "lapack/kernel/tridiagonal_solves.hpp"

VEK_API void vek_lapack_ps_qj_cptts2(const vek::i64* iuplo, const vek::i64* n, const vek::i64* nrhs, const float* d,
                                     const vek_complex8* e, vek_complex8* b, const vek::i64* ldb) {
  if (*iuplo == 1)
    vek::lapack::ptts2<vek::lapack::pt_form::upper>(n, nrhs, d, e, b, ldb);
  else
    vek::lapack::ptts2<vek::lapack::pt_form::lower>(n, nrhs, d, e, b, ldb);
}
