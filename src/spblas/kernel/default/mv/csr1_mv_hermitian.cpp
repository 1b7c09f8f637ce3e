// Exported Hermitian CSR per-thread products of both builds: nh and th for c and z, each for the
// lower and upper triangle with a stored or a unit diagonal.
#include "spblas/kernel/default/mv/csr_mv_hermitian.hpp"

using namespace vek::csr::flags;
using vek::csr::mirrored::hermitian_rows;

VEK_CSR_PAR(mv, c, nhlnf, hermitian_rows, trans::n, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, c, nhluf, hermitian_rows, trans::n, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, c, nhunf, hermitian_rows, trans::n, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, c, nhuuf, hermitian_rows, trans::n, uplo::upper, diag::unit)

VEK_CSR_PAR(mv, z, nhlnf, hermitian_rows, trans::n, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, z, nhluf, hermitian_rows, trans::n, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, z, nhunf, hermitian_rows, trans::n, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, z, nhuuf, hermitian_rows, trans::n, uplo::upper, diag::unit)

VEK_CSR_PAR(mv, c, thlnf, hermitian_rows, trans::t, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, c, thluf, hermitian_rows, trans::t, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, c, thunf, hermitian_rows, trans::t, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, c, thuuf, hermitian_rows, trans::t, uplo::upper, diag::unit)

VEK_CSR_PAR(mv, z, thlnf, hermitian_rows, trans::t, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, z, thluf, hermitian_rows, trans::t, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, z, thunf, hermitian_rows, trans::t, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, z, thuuf, hermitian_rows, trans::t, uplo::upper, diag::unit)
