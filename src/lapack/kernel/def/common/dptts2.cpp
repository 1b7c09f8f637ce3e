// Solve with the L*D*L**T factors of a positive definite tridiagonal matrix of type double: ptts2 in
// lapack/kernel/tridiagonal_solves.hpp.
#include "lapack/kernel/tridiagonal_solves.hpp"

VEK_API void vek_lapack_ps_qj_dptts2(const vek::i64* n, const vek::i64* nrhs, const double* d, const double* e,
                                     double* b, const vek::i64* ldb) {
  vek::lapack::ptts2<vek::lapack::pt_form::real>(n, nrhs, d, e, b, ldb);
}
