// B panel packers of the single-complex GEMM, both kernel sets (complex_pack.hpp).
#include "blas/kernel/qj/level3/r9d/complex_pack.hpp"

VEK_CPACK_DEFINE_B(c, vek_complex8)
