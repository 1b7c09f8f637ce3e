// The by-reference twins of the Hermitian band members; each checks nothing itself.
#include "xblas/kernel/default/band_define.hpp"

VEK_XBLAS_HBMV_MEMBERS(VEK_XBLAS_TWIN_BAND)
