// x := alpha*op(T)*x in place, every member of the trmv table, from the walk of tri_walk.hpp.
#include "xblas/kernel/default/tri_define.hpp"

VEK_XBLAS_TRMV_MEMBERS(VEK_XBLAS_DEFINE_TRMV)
