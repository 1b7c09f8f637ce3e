// The one-vector COO triangular and diagonal solves of every value type, both index bases, both
// integer builds.
#include "spblas/kernel/default/coosv/coo_sv.hpp"
#include "spblas/kernel/default/coosv/coosv_members.hpp"

VEK_COOSV_SV_MEMBERS(VEK_COOSV_SV_EXPORT)
