// The triangular CSR matrix-vector kernels of both integer builds: the row kinds nt (all value
// types) and st (complex), the sequential kinds tt (all value types) and ct (complex), each with
// the triangle letter l/u and the diagonal letter n/u. Algorithms in csr_mv_triangular.hpp.
#include "spblas/kernel/default/mv/csr_mv_triangular.hpp"

using namespace vek::csr::flags;
using vek::csr::tri::row_kernel;
using vek::csr::tri::scatter_kernel;

// Instantiates two kernel templates once per value type and flag set, and exports each instance
// under a C name for the 64-bit and the 32-bit integer build. The first line, for example, yields
// vek_spblas_qj_scsr1ntlnf__mvout_par and vek_spblas_lp64_qj_scsr1ntlnf__mvout_par, both calling
// row_kernel with as_stored, lower and non_unit. The five-letter code only forms the name, while
// the flags after the kernel select the arithmetic, so the two must be kept in agreement by hand.
// The PAR entries take a row range ahead of the arguments that the SEQ entries take. Conjugated
// kinds exist only for c and z, since conjugation leaves real values unchanged.
VEK_CSR_PAR(mv, s, ntlnf, row_kernel, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, s, ntluf, row_kernel, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, s, ntunf, row_kernel, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, s, ntuuf, row_kernel, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_PAR(mv, d, ntlnf, row_kernel, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, d, ntluf, row_kernel, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, d, ntunf, row_kernel, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, d, ntuuf, row_kernel, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_PAR(mv, c, ntlnf, row_kernel, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, c, ntluf, row_kernel, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, c, ntunf, row_kernel, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, c, ntuuf, row_kernel, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_PAR(mv, z, ntlnf, row_kernel, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, z, ntluf, row_kernel, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, z, ntunf, row_kernel, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, z, ntuuf, row_kernel, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_PAR(mv, c, stlnf, row_kernel, entries::conjugated, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, c, stluf, row_kernel, entries::conjugated, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, c, stunf, row_kernel, entries::conjugated, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, c, stuuf, row_kernel, entries::conjugated, uplo::upper, diag::unit)

VEK_CSR_PAR(mv, z, stlnf, row_kernel, entries::conjugated, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mv, z, stluf, row_kernel, entries::conjugated, uplo::lower, diag::unit)
VEK_CSR_PAR(mv, z, stunf, row_kernel, entries::conjugated, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mv, z, stuuf, row_kernel, entries::conjugated, uplo::upper, diag::unit)

VEK_CSR_SEQ(mv, s, ttlnf, scatter_kernel, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_SEQ(mv, s, ttluf, scatter_kernel, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_SEQ(mv, s, ttunf, scatter_kernel, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_SEQ(mv, s, ttuuf, scatter_kernel, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_SEQ(mv, d, ttlnf, scatter_kernel, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_SEQ(mv, d, ttluf, scatter_kernel, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_SEQ(mv, d, ttunf, scatter_kernel, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_SEQ(mv, d, ttuuf, scatter_kernel, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_SEQ(mv, c, ttlnf, scatter_kernel, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_SEQ(mv, c, ttluf, scatter_kernel, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_SEQ(mv, c, ttunf, scatter_kernel, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_SEQ(mv, c, ttuuf, scatter_kernel, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_SEQ(mv, z, ttlnf, scatter_kernel, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_SEQ(mv, z, ttluf, scatter_kernel, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_SEQ(mv, z, ttunf, scatter_kernel, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_SEQ(mv, z, ttuuf, scatter_kernel, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_SEQ(mv, c, ctlnf, scatter_kernel, entries::conjugated, uplo::lower, diag::non_unit)
VEK_CSR_SEQ(mv, c, ctluf, scatter_kernel, entries::conjugated, uplo::lower, diag::unit)
VEK_CSR_SEQ(mv, c, ctunf, scatter_kernel, entries::conjugated, uplo::upper, diag::non_unit)
VEK_CSR_SEQ(mv, c, ctuuf, scatter_kernel, entries::conjugated, uplo::upper, diag::unit)

VEK_CSR_SEQ(mv, z, ctlnf, scatter_kernel, entries::conjugated, uplo::lower, diag::non_unit)
VEK_CSR_SEQ(mv, z, ctluf, scatter_kernel, entries::conjugated, uplo::lower, diag::unit)
VEK_CSR_SEQ(mv, z, ctunf, scatter_kernel, entries::conjugated, uplo::upper, diag::non_unit)
VEK_CSR_SEQ(mv, z, ctuuf, scatter_kernel, entries::conjugated, uplo::upper, diag::unit)
