// op(T) y = alpha x solved in place for the real members of the trsv table, from the row step of
// tri_rows.hpp.
#include "xblas/kernel/default/tri_define.hpp"

VEK_XBLAS_TRSV_MEMBERS(VEK_XBLAS_DEFINE_TRSV)
