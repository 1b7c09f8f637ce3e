// The by-reference twins of the symv members (symmetric_rows.hpp): column-major order, every other
// argument read from its address or handed on.
#include "xblas/kernel/default/symmetric_rows.hpp"

#define VEK_XBLAS_TWIN_SYMV(name, T, A, X, forms, O) VEK_XBLAS_TWIN_SYMMETRIC(SYMV, name, T, A, X, forms)
VEK_XBLAS_SYMV_MEMBERS(VEK_XBLAS_TWIN_SYMV)
