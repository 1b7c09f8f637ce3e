// The diagonal CSR matrix-vector kinds nd_n, cd_n and nd_u of every value type, in both integer
// builds.
#include "spblas/kernel/default/mv/csr_mv_diagonal.hpp"

using vek::csr::diagonal::stored_diagonal;
using vek::csr::diagonal::unit_diagonal;

VEK_CSR_MV_SEQ(s, nd_nf, stored_diagonal, false)
VEK_CSR_MV_SEQ(d, nd_nf, stored_diagonal, false)
VEK_CSR_MV_SEQ(c, nd_nf, stored_diagonal, false)
VEK_CSR_MV_SEQ(z, nd_nf, stored_diagonal, false)
VEK_CSR_MV_SEQ(c, cd_nf, stored_diagonal, true)
VEK_CSR_MV_SEQ(z, cd_nf, stored_diagonal, true)

VEK_CSR_MV_SEQ(s, nd_uf, unit_diagonal)
VEK_CSR_MV_SEQ(d, nd_uf, unit_diagonal)
VEK_CSR_MV_SEQ(c, nd_uf, unit_diagonal)
VEK_CSR_MV_SEQ(z, nd_uf, unit_diagonal)
