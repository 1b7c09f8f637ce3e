// y := alpha*A*x + beta*y for a Hermitian matrix of which one triangle is stored packed: every member of the hpmv table, from the engine of symmetric_rows.hpp (its rules record,
// hpmv_rules, holds the family's checks, combination order and cases).
#include "xblas/kernel/default/symmetric_rows.hpp"

#define VEK_XBLAS_DEFINE_HPMV(name, T, A, X, forms, O) VEK_XBLAS_DEFINE_SYMMETRIC(HPMV, hpmv_rules, keep, name, T, A, X, forms, O)
VEK_XBLAS_HPMV_MEMBERS(VEK_XBLAS_DEFINE_HPMV)
