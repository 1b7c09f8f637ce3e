// op(T) y = alpha x solved in place for a triangular band T, the members of the tbsv tables (a
// real and a complex T), from the band row step of tri_rows.hpp.
#include "xblas/kernel/default/tri_define.hpp"

VEK_XBLAS_TBSV_MEMBERS(VEK_XBLAS_DEFINE_TBSV)

VEK_XBLAS_TBSV_COMPLEX_MEMBERS(VEK_XBLAS_DEFINE_TBSV)
