// The by-reference twins of the hemv2 members (symmetric_rows.hpp): column-major order, every other
// argument read from its address or handed on.
#include "xblas/kernel/default/symmetric_rows.hpp"

#define VEK_XBLAS_TWIN_HEMV2(name, T, A, X, forms, O) VEK_XBLAS_TWIN_SYMMETRIC(HEMV2, name, T, A, X, forms)
VEK_XBLAS_HEMV2_MEMBERS(VEK_XBLAS_TWIN_HEMV2)
