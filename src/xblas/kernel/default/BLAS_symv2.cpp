// y := alpha*A*(head_x + tail_x) + beta*y for a symmetric matrix of which one full triangle is stored: every member of the symv2 table, from the engine of symmetric_rows.hpp (its rules record,
// symv2_rules, holds the family's checks, combination order and cases).
#include "xblas/kernel/default/symmetric_rows.hpp"

#define VEK_XBLAS_DEFINE_SYMV2(name, T, A, X, forms, O) VEK_XBLAS_DEFINE_SYMMETRIC(SYMV2, symv2_rules, keep, name, T, A, X, forms, O)
VEK_XBLAS_SYMV2_MEMBERS(VEK_XBLAS_DEFINE_SYMV2)
