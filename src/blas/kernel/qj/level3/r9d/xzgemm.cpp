// The double-complex GEMM entry.
#include "blas/kernel/qj/level3/r9d/complex_engine.hpp"

VEK_COMPLEX_ENTRY_EXPORT(z, vek_complex16)
