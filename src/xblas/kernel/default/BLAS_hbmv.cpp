// y := alpha*A*x + beta*y for a Hermitian band matrix, every member of the hbmv table, from the
// band engine of band_rows.hpp (the mirror conjugated, the diagonal's real part only).
#include "xblas/kernel/default/band_define.hpp"

#define VEK_XBLAS_DEFINE_HBMV(...) VEK_XBLAS_DEFINE_BAND(hermitian, __VA_ARGS__)
VEK_XBLAS_HBMV_MEMBERS(VEK_XBLAS_DEFINE_HBMV)
