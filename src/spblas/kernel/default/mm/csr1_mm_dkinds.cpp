// The double real CSR matrix-matrix kinds of both integer builds: tg, the symmetric, triangular,
// transposed triangular and anti-symmetric per-thread kernels, and the two diagonal sequential
// kernels. Algorithms in csr_mm_real_kinds.hpp.
#include "spblas/kernel/default/mm/csr_mm_real_kinds.hpp"

namespace {
using vek::csr::mm_kinds::antisymmetric_kernel;
using vek::csr::mm_kinds::part;
using vek::csr::mm_kinds::scatter_kernel;
using vek::csr::mm_kinds::stored_diagonal;
using vek::csr::mm_kinds::symmetric_kernel;
using vek::csr::mm_kinds::triangular_kernel;
using vek::csr::mm_kinds::unit_diagonal;
}  // namespace

VEK_CSR_MM_PAR(d, tg__f, scatter_kernel, part::all, false)

VEK_CSR_MM_PAR(d, nslnf, symmetric_kernel, true, false)
VEK_CSR_MM_PAR(d, nsluf, symmetric_kernel, true, true)
VEK_CSR_MM_PAR(d, nsunf, symmetric_kernel, false, false)
VEK_CSR_MM_PAR(d, nsuuf, symmetric_kernel, false, true)

VEK_CSR_MM_PAR(d, ntlnf, triangular_kernel, true, false)
VEK_CSR_MM_PAR(d, ntluf, triangular_kernel, true, true)
VEK_CSR_MM_PAR(d, ntunf, triangular_kernel, false, false)
VEK_CSR_MM_PAR(d, ntuuf, triangular_kernel, false, true)

VEK_CSR_MM_PAR(d, ttlnf, scatter_kernel, part::lower, false)
VEK_CSR_MM_PAR(d, ttluf, scatter_kernel, part::strict_lower, true)
VEK_CSR_MM_PAR(d, ttunf, scatter_kernel, part::upper, false)
VEK_CSR_MM_PAR(d, ttuuf, scatter_kernel, part::strict_upper, true)

VEK_CSR_MM_PAR(d, nal_f, antisymmetric_kernel, true)
VEK_CSR_MM_PAR(d, nau_f, antisymmetric_kernel, false)

VEK_CSR_MM_SEQ(d, nd_nf, stored_diagonal)
VEK_CSR_MM_SEQ(d, nd_uf, unit_diagonal)
