// op(T) y = alpha x solved in place for the members of the trsv tables (a real and a complex T),
// from the row step of tri_rows.hpp.
#include "xblas/kernel/default/tri_define.hpp"

VEK_XBLAS_TRSV_MEMBERS(VEK_XBLAS_DEFINE_TRSV)

VEK_XBLAS_TRSV_COMPLEX_MEMBERS(VEK_XBLAS_DEFINE_TRSV)
