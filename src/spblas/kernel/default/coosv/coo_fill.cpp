// The COO-to-CSR triangle fill routines of both index bases and both integer builds.
#include "spblas/kernel/default/coosv/coo_sv.hpp"
#include "spblas/kernel/default/coosv/coosv_members.hpp"

VEK_COOSV_FILL_MEMBERS(VEK_COOSV_FILL_EXPORT)
