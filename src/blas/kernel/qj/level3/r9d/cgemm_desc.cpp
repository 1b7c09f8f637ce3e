// Descriptor operations of the single-complex GEMM: the shared descriptor code bound to the
// single-complex table, 8-byte elements and the single-complex block limits (complex_limits.hpp).
#include "blas/kernel/qj/level3/r9d/complex_engine.hpp"
#include "blas/kernel/qj/level3/r9d/complex_limits.hpp"

VEK_COMPLEX_DESC_EXPORTS(c, vek_complex8, vek::complex_gemm::limits_of<vek_complex8>)
