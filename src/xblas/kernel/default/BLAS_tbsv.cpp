// op(T) y = alpha x solved in place for a triangular band T, the real members of the tbsv table,
// from the band row step of tri_rows.hpp.
#include "xblas/kernel/default/tri_define.hpp"

VEK_XBLAS_TBSV_MEMBERS(VEK_XBLAS_DEFINE_TBSV)
