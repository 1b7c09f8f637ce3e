// y := alpha*A*x + beta*y for a symmetric matrix of which one full triangle is stored: every member of the symv table, from the engine of symmetric_rows.hpp (its rules record,
// symv_rules, holds the family's checks, combination order and cases).
#include "xblas/kernel/default/symmetric_rows.hpp"

#define VEK_XBLAS_DEFINE_SYMV(name, T, A, X, forms, O) VEK_XBLAS_DEFINE_SYMMETRIC(SYMV, symv_rules, keep, name, T, A, X, forms, O)
VEK_XBLAS_SYMV_MEMBERS(VEK_XBLAS_DEFINE_SYMV)
