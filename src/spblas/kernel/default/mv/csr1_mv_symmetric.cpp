// Exported symmetric CSR per-thread products of both builds: ns for s, d, c, z and cs for c, z,
// each for the lower and upper triangle with a stored or a unit diagonal.
#include "spblas/kernel/default/mv/csr_mv_symmetric.hpp"

// One operation letter of one value type: the four triangle and diagonal letters.
// symmetric_rows<T, B, Conj, Lower, Unit>
#define VEK_CSR_SYMMETRIC(t, op, conj)                                                            \
  VEK_CSR_MV_PAR(t, op##slnf, ::vek::csr::mirrored::symmetric_rows, conj, true, false)            \
  VEK_CSR_MV_PAR(t, op##sluf, ::vek::csr::mirrored::symmetric_rows, conj, true, true)             \
  VEK_CSR_MV_PAR(t, op##sunf, ::vek::csr::mirrored::symmetric_rows, conj, false, false)           \
  VEK_CSR_MV_PAR(t, op##suuf, ::vek::csr::mirrored::symmetric_rows, conj, false, true)

VEK_CSR_SYMMETRIC(s, n, false)
VEK_CSR_SYMMETRIC(d, n, false)
VEK_CSR_SYMMETRIC(c, n, false)
VEK_CSR_SYMMETRIC(z, n, false)
VEK_CSR_SYMMETRIC(c, c, true)
VEK_CSR_SYMMETRIC(z, c, true)
