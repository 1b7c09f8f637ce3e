// Exported Hermitian CSR per-thread products of both builds: nh and th for c and z, each for the
// lower and upper triangle with a stored or a unit diagonal.
#include "spblas/kernel/default/mv/csr_mv_hermitian.hpp"

// hermitian_rows<T, B, Trans, Lower, Unit>
#define VEK_CSR_HERMITIAN(t, op, trans)                                                           \
  VEK_CSR_MV_PAR(t, op##hlnf, ::vek::csr::mirrored::hermitian_rows, trans, true, false)           \
  VEK_CSR_MV_PAR(t, op##hluf, ::vek::csr::mirrored::hermitian_rows, trans, true, true)            \
  VEK_CSR_MV_PAR(t, op##hunf, ::vek::csr::mirrored::hermitian_rows, trans, false, false)          \
  VEK_CSR_MV_PAR(t, op##huuf, ::vek::csr::mirrored::hermitian_rows, trans, false, true)

VEK_CSR_HERMITIAN(c, n, false)
VEK_CSR_HERMITIAN(z, n, false)
VEK_CSR_HERMITIAN(c, t, true)
VEK_CSR_HERMITIAN(z, t, true)
