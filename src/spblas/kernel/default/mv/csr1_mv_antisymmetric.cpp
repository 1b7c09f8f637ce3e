// Exported anti-symmetric CSR per-thread products of both builds: na for s, d, c, z and ca for
// c, z, each for the lower and the upper strict triangle.
#include "spblas/kernel/default/mv/csr_mv_antisymmetric.hpp"

using namespace vek::csr::flags;
using vek::csr::mirrored::antisymmetric_rows;

VEK_CSR_PAR(mv, s, nal_f, antisymmetric_rows, entries::as_stored, uplo::lower)
VEK_CSR_PAR(mv, s, nau_f, antisymmetric_rows, entries::as_stored, uplo::upper)
VEK_CSR_PAR(mv, d, nal_f, antisymmetric_rows, entries::as_stored, uplo::lower)
VEK_CSR_PAR(mv, d, nau_f, antisymmetric_rows, entries::as_stored, uplo::upper)
VEK_CSR_PAR(mv, c, nal_f, antisymmetric_rows, entries::as_stored, uplo::lower)
VEK_CSR_PAR(mv, c, nau_f, antisymmetric_rows, entries::as_stored, uplo::upper)
VEK_CSR_PAR(mv, z, nal_f, antisymmetric_rows, entries::as_stored, uplo::lower)
VEK_CSR_PAR(mv, z, nau_f, antisymmetric_rows, entries::as_stored, uplo::upper)
VEK_CSR_PAR(mv, c, cal_f, antisymmetric_rows, entries::conjugated, uplo::lower)
VEK_CSR_PAR(mv, c, cau_f, antisymmetric_rows, entries::conjugated, uplo::upper)
VEK_CSR_PAR(mv, z, cal_f, antisymmetric_rows, entries::conjugated, uplo::lower)
VEK_CSR_PAR(mv, z, cau_f, antisymmetric_rows, entries::conjugated, uplo::upper)
