// The by-reference twins of the spmv members (symmetric_rows.hpp): column-major order, every other
// argument read from its address or handed on.
#include "xblas/kernel/default/symmetric_rows.hpp"

#define VEK_XBLAS_TWIN_SPMV(name, T, A, X, forms, O) VEK_XBLAS_TWIN_SYMMETRIC(SPMV, name, T, A, X, forms)
VEK_XBLAS_SPMV_MEMBERS(VEK_XBLAS_TWIN_SPMV)
