// Descriptor operations of the double-complex GEMM: the shared descriptor code bound to the
// double-complex table, 16-byte elements and the double-complex block limits (complex_limits.hpp).
#include "blas/kernel/qj/level3/r9d/complex_engine.hpp"
#include "blas/kernel/qj/level3/r9d/complex_limits.hpp"

VEK_COMPLEX_DESC_EXPORTS(z, vek_complex16, vek::complex_gemm::limits_of<vek_complex16>)
