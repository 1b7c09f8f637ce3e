// The by-reference twins of the symv2 members (symmetric_rows.hpp): column-major order, every other
// argument read from its address or handed on.
#include "xblas/kernel/default/symmetric_rows.hpp"

#define VEK_XBLAS_TWIN_SYMV2(name, T, A, X, forms, O) VEK_XBLAS_TWIN_SYMMETRIC(SYMV2, name, T, A, X, forms)
VEK_XBLAS_SYMV2_MEMBERS(VEK_XBLAS_TWIN_SYMV2)
