// y := alpha*A*x + beta*y for a symmetric band matrix, every member of the sbmv table, from the
// band engine of band_rows.hpp (no conjugation anywhere; the diagonal is an ordinary term).
#include "xblas/kernel/default/band_define.hpp"

#define VEK_XBLAS_DEFINE_SBMV(...) VEK_XBLAS_DEFINE_BAND(symmetric, __VA_ARGS__)
VEK_XBLAS_SBMV_MEMBERS(VEK_XBLAS_DEFINE_SBMV)
