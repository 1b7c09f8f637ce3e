// The skyline products and solve of value letter c (single complex), both integer builds.
#include "spblas/kernel/default/skyline/skyline.hpp"
#include "spblas/kernel/default/skyline/skyline_members.hpp"

VEK_SKYLINE_MEMBERS(VEK_SKYLINE_EXPORT, c)
