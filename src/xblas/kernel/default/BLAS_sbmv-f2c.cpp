// The by-reference twins of the symmetric band members; each checks nothing itself.
#include "xblas/kernel/default/band_define.hpp"

VEK_XBLAS_SBMV_MEMBERS(VEK_XBLAS_TWIN_BAND)
