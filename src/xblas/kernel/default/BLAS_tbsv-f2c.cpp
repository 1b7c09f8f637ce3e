// The by-reference twins of the tbsv members; each checks nothing itself.
#include "xblas/kernel/default/tri_define.hpp"

VEK_XBLAS_TBSV_MEMBERS(VEK_XBLAS_TWIN_TBSV)

VEK_XBLAS_TBSV_COMPLEX_MEMBERS(VEK_XBLAS_TWIN_TBSV)
