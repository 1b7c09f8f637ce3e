// A panel packers of the double-complex GEMM, both kernel sets (complex_pack.hpp).
#include "blas/kernel/qj/level3/r9d/complex_pack.hpp"

VEK_CPACK_DEFINE_A(z, vek_complex16)
