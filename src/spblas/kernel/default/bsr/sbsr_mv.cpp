// The BSR matrix-vector per-thread bodies of value letter s, one-based and zero-based, general
// and symmetric, both integer builds.
#include "spblas/kernel/default/bsr/bsr_members.hpp"

VEK_BSR_MV_MEMBERS_OF(VEK_BSR_PAR, s)
