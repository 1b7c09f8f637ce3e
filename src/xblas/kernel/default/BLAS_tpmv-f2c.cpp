// The by-reference twins of the tpmv members; each checks nothing itself.
#include "xblas/kernel/default/tri_define.hpp"

VEK_XBLAS_TPMV_MEMBERS(VEK_XBLAS_TWIN_TPMV)
