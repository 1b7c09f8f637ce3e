// The diagonal CSR matrix-vector kinds nd_n, cd_n and nd_u of every value type, in both integer
// builds.
#include "spblas/kernel/default/mv/csr_mv_diagonal.hpp"

using namespace vek::csr::flags;
using vek::csr::diagonal::stored_diagonal;
using vek::csr::diagonal::unit_diagonal;

VEK_CSR_SEQ(mv, s, nd_nf, stored_diagonal, entries::as_stored)
VEK_CSR_SEQ(mv, d, nd_nf, stored_diagonal, entries::as_stored)
VEK_CSR_SEQ(mv, c, nd_nf, stored_diagonal, entries::as_stored)
VEK_CSR_SEQ(mv, z, nd_nf, stored_diagonal, entries::as_stored)
VEK_CSR_SEQ(mv, c, cd_nf, stored_diagonal, entries::conjugated)
VEK_CSR_SEQ(mv, z, cd_nf, stored_diagonal, entries::conjugated)

VEK_CSR_SEQ(mv, s, nd_uf, unit_diagonal)
VEK_CSR_SEQ(mv, d, nd_uf, unit_diagonal)
VEK_CSR_SEQ(mv, c, nd_uf, unit_diagonal)
VEK_CSR_SEQ(mv, z, nd_uf, unit_diagonal)
