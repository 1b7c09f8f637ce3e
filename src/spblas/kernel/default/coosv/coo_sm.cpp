// The many-right-hand-side COO triangular and diagonal solves (per-thread bodies over a column
// range) of every value type, both index bases, both integer builds.
#include "spblas/kernel/default/coosv/coo_sv.hpp"
#include "spblas/kernel/default/coosv/coosv_members.hpp"

VEK_COOSV_SM_MEMBERS(VEK_COOSV_SM_EXPORT)
