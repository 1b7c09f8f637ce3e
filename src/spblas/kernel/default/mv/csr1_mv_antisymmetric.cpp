// Exported anti-symmetric CSR per-thread products of both builds: na for s, d, c, z and ca for
// c, z, each for the lower and the upper strict triangle.
#include "spblas/kernel/default/mv/csr_mv_antisymmetric.hpp"

// antisymmetric_rows<T, B, Conj, Lower>
#define VEK_CSR_ANTISYMMETRIC(t, op, conj)                                                        \
  VEK_CSR_MV_PAR(t, op##al_f, ::vek::csr::mirrored::antisymmetric_rows, conj, true)               \
  VEK_CSR_MV_PAR(t, op##au_f, ::vek::csr::mirrored::antisymmetric_rows, conj, false)

VEK_CSR_ANTISYMMETRIC(s, n, false)
VEK_CSR_ANTISYMMETRIC(d, n, false)
VEK_CSR_ANTISYMMETRIC(c, n, false)
VEK_CSR_ANTISYMMETRIC(z, n, false)
VEK_CSR_ANTISYMMETRIC(c, c, true)
VEK_CSR_ANTISYMMETRIC(z, c, true)
