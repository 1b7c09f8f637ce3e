// The by-reference twin of the machine-parameter query: reads both enumerations from their
// addresses and returns the C form's answer.
#include "xblas/kernel/default/xblas_api.hpp"

VEK_API vek::i64 vek_xblas_qj_blas_fpinfo_x(const int* query, const int* prec) {
  return vek_xblas_qj_BLAS_fpinfo_x(*query, *prec);
}
