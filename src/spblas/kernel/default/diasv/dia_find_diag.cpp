// The DIA diagonal searches, lower and upper, non-unit and unit, both integer builds.
#include "spblas/kernel/default/diasv/dia_solve.hpp"
#include "spblas/kernel/default/diasv/diasv_members.hpp"

VEK_DIASV_SEARCHES(VEK_DIASV_SEARCH_EXPORT)
