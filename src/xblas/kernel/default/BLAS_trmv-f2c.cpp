// The by-reference twins of the trmv members; each checks nothing itself.
#include "xblas/kernel/default/tri_define.hpp"

VEK_XBLAS_TRMV_MEMBERS(VEK_XBLAS_TWIN_TRMV)
