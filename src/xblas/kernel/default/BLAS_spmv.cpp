// y := alpha*A*x + beta*y for a symmetric matrix of which one triangle is stored packed: every member of the spmv table, from the engine of symmetric_rows.hpp (its rules record,
// spmv_rules, holds the family's checks, combination order and cases).
#include "xblas/kernel/default/symmetric_rows.hpp"

#define VEK_XBLAS_DEFINE_SPMV(name, T, A, X, forms, O) VEK_XBLAS_DEFINE_SYMMETRIC(SPMV, spmv_rules, keep, name, T, A, X, forms, O)
VEK_XBLAS_SPMV_MEMBERS(VEK_XBLAS_DEFINE_SPMV)
