// The triangular CSR matrix-vector kernels of both integer builds: the row kinds nt (all value
// types) and st (complex), the sequential kinds tt (all value types) and ct (complex), each with
// the triangle letter l/u and the diagonal letter n/u. Algorithms in csr_mv_triangular.hpp.
#include "spblas/kernel/default/mv/csr_mv_triangular.hpp"

namespace {
using vek::csr::tri::row_kernel;
using vek::csr::tri::scatter_kernel;
}  // namespace

// The four triangle/diagonal members of one operation: op is the operation letter, C whether the
// stored values are conjugated.
#define VEK_CSR_TRI_PAR(t, op, C)                                   \
  VEK_CSR_MV_PAR(t, op##tlnf, row_kernel, true, false, C)           \
  VEK_CSR_MV_PAR(t, op##tluf, row_kernel, true, true, C)            \
  VEK_CSR_MV_PAR(t, op##tunf, row_kernel, false, false, C)          \
  VEK_CSR_MV_PAR(t, op##tuuf, row_kernel, false, true, C)
#define VEK_CSR_TRI_SEQ(t, op, C)                                   \
  VEK_CSR_MV_SEQ(t, op##tlnf, scatter_kernel, true, false, C)       \
  VEK_CSR_MV_SEQ(t, op##tluf, scatter_kernel, true, true, C)        \
  VEK_CSR_MV_SEQ(t, op##tunf, scatter_kernel, false, false, C)      \
  VEK_CSR_MV_SEQ(t, op##tuuf, scatter_kernel, false, true, C)

VEK_CSR_TRI_PAR(s, n, false)
VEK_CSR_TRI_PAR(d, n, false)
VEK_CSR_TRI_PAR(c, n, false)
VEK_CSR_TRI_PAR(z, n, false)
VEK_CSR_TRI_PAR(c, s, true)
VEK_CSR_TRI_PAR(z, s, true)

VEK_CSR_TRI_SEQ(s, t, false)
VEK_CSR_TRI_SEQ(d, t, false)
VEK_CSR_TRI_SEQ(c, t, false)
VEK_CSR_TRI_SEQ(z, t, false)
VEK_CSR_TRI_SEQ(c, c, true)
VEK_CSR_TRI_SEQ(z, c, true)
