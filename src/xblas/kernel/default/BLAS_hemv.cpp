// y := alpha*A*x + beta*y for a Hermitian matrix of which one full triangle is stored: every member of the hemv table, from the engine of symmetric_rows.hpp (its rules record,
// hemv_rules, holds the family's checks, combination order and cases).
#include "xblas/kernel/default/symmetric_rows.hpp"

#define VEK_XBLAS_DEFINE_HEMV(name, T, A, X, forms, O) VEK_XBLAS_DEFINE_SYMMETRIC(HEMV, hemv_rules, drop, name, T, A, X, forms, O)
VEK_XBLAS_HEMV_MEMBERS(VEK_XBLAS_DEFINE_HEMV)
