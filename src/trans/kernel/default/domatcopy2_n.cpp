// Kernel B(i, j) = alpha·A(i, j), double-precision.
#include "trans/kernel/default/omatcopy.hpp"

// Registers are used only when both strides are 1; otherwise element j moves singly from j·stridea
// to j·strideb.
VEK_API void vek_trans_qj_vek_domatcopy2_n(uint64_t m, uint64_t n, double alpha, const double* a, uint64_t lda, uint64_t stridea, double* b, uint64_t ldb, uint64_t strideb) {
  vek::trans::omatcopy_n<double, false>(m, n, alpha, a, lda, stridea, b, ldb, strideb);
}
