// Exported symmetric CSR per-thread products of both builds: ns for s, d, c, z and cs for c, z,
// each for the lower and upper triangle with a stored or a unit diagonal.
#include "spblas/kernel/default/mv/csr_mv_symmetric.hpp"

using namespace vek::csr::flags;
using vek::csr::mirrored::symmetric_rows;

// Instantiates one template, symmetric_rows, for every symmetric kernel name, so the kinds differ
// only in value type and three flags. The flags follow the name letter by letter: ns or cs picks
// the entries flag, the next letter l or u the stored triangle, the one after it n or u the
// diagonal. For example, csunf is conjugated, upper, non_unit, and nsluf is as_stored, lower,
// unit. Name and flags are separate macro arguments, so an edit to one must be matched in the
// other. The zero-based table passes the same template its flags in this order, so reordering them
// affects both.
VEK_CSR_PAR(mv, s, nslnf, symmetric_rows, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, s, nsluf, symmetric_rows, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, s, nsunf, symmetric_rows, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, s, nsuuf, symmetric_rows, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_PAR(mv, d, nslnf, symmetric_rows, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, d, nsluf, symmetric_rows, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, d, nsunf, symmetric_rows, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, d, nsuuf, symmetric_rows, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_PAR(mv, c, nslnf, symmetric_rows, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, c, nsluf, symmetric_rows, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, c, nsunf, symmetric_rows, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, c, nsuuf, symmetric_rows, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_PAR(mv, z, nslnf, symmetric_rows, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, z, nsluf, symmetric_rows, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, z, nsunf, symmetric_rows, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, z, nsuuf, symmetric_rows, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_PAR(mv, c, cslnf, symmetric_rows, entries::conjugated, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, c, csluf, symmetric_rows, entries::conjugated, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, c, csunf, symmetric_rows, entries::conjugated, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, c, csuuf, symmetric_rows, entries::conjugated, uplo::upper, diag::unit)

VEK_CSR_PAR(mv, z, cslnf, symmetric_rows, entries::conjugated, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, z, csluf, symmetric_rows, entries::conjugated, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, z, csunf, symmetric_rows, entries::conjugated, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, z, csuuf, symmetric_rows, entries::conjugated, uplo::upper, diag::unit)
