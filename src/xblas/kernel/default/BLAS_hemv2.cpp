// y := alpha*A*(head_x + tail_x) + beta*y for a Hermitian matrix of which one full triangle is stored: every member of the hemv2 table, from the engine of symmetric_rows.hpp (its rules record,
// hemv2_rules, holds the family's checks, combination order and cases).
#include "xblas/kernel/default/symmetric_rows.hpp"

#define VEK_XBLAS_DEFINE_HEMV2(name, T, A, X, forms, O) VEK_XBLAS_DEFINE_SYMMETRIC(HEMV2, hemv2_rules, keep, name, T, A, X, forms, O)
VEK_XBLAS_HEMV2_MEMBERS(VEK_XBLAS_DEFINE_HEMV2)
