// The double real CSR matrix-matrix kinds of both integer builds: tg, the symmetric, triangular,
// transposed triangular and anti-symmetric per-thread kernels, and the two diagonal sequential
// kernels. Algorithms in csr_mm_real_kinds.hpp (nd_u in csr_mm_common.hpp).
#include "spblas/kernel/default/mm/csr_mm_real_kinds.hpp"

using namespace vek::csr::flags;
using vek::csr::unit_diagonal;
using vek::csr::mm_kinds::antisymmetric_kernel;
using vek::csr::mm_kinds::stored_diagonal;
using vek::csr::mm_kinds::symmetric_kernel;
using vek::csr::mm_kinds::transposed_general;
using vek::csr::mm_kinds::transposed_triangular;
using vek::csr::mm_kinds::triangular_kernel;

VEK_CSR_PAR(mm, d, tg__f, transposed_general)

VEK_CSR_PAR(mm, d, nslnf, symmetric_kernel, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mm, d, nsluf, symmetric_kernel, uplo::lower, diag::unit)
VEK_CSR_PAR(mm, d, nsunf, symmetric_kernel, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mm, d, nsuuf, symmetric_kernel, uplo::upper, diag::unit)

VEK_CSR_PAR(mm, d, ntlnf, triangular_kernel, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mm, d, ntluf, triangular_kernel, uplo::lower, diag::unit)
VEK_CSR_PAR(mm, d, ntunf, triangular_kernel, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mm, d, ntuuf, triangular_kernel, uplo::upper, diag::unit)

VEK_CSR_PAR(mm, d, ttlnf, transposed_triangular, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mm, d, ttluf, transposed_triangular, uplo::lower, diag::unit)
VEK_CSR_PAR(mm, d, ttunf, transposed_triangular, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mm, d, ttuuf, transposed_triangular, uplo::upper, diag::unit)

VEK_CSR_PAR(mm, d, nal_f, antisymmetric_kernel, uplo::lower)
VEK_CSR_PAR(mm, d, nau_f, antisymmetric_kernel, uplo::upper)

VEK_CSR_SEQ(mm, d, nd_nf, stored_diagonal)
VEK_CSR_SEQ(mm, d, nd_uf, unit_diagonal)
