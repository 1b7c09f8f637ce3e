// The by-reference twins of the trsv members; each checks nothing itself.
#include "xblas/kernel/default/tri_define.hpp"

VEK_XBLAS_TRSV_MEMBERS(VEK_XBLAS_TWIN_TRSV)

VEK_XBLAS_TRSV_COMPLEX_MEMBERS(VEK_XBLAS_TWIN_TRSV)
