// The BSR matrix-matrix kernels of value letter z, one-based and zero-based, both integer builds.
#include "spblas/kernel/default/bsr/bsr_members.hpp"

VEK_BSR_MM_MEMBERS_OF(VEK_BSR_MM, z)
