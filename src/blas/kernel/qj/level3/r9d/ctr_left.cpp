// The left side of the single-complex multiply and solve, alpha already in B: the column kernels
// ctrmm_l?? and ctrsm_l?? (complex_tri_left.hpp, two-lane sums) and the recursions over them,
// ctrmm_l??_r and ctrsm_l??_r (tri_left_recursion.hpp). A multiply takes the rest first, then the
// coupling GEMM with alpha 1 reading the split rows while they still hold their inputs, then the
// split part; a solve takes the split part first, then the coupling GEMM with alpha -1, then the
// rest.
#include "blas/kernel/qj/level3/r9d/complex_tri_engine.hpp"
#include "blas/kernel/qj/level3/r9d/complex_tri_left.hpp"

VEK_CTRI_LEFT_SET(c, vek_complex8, two_lane, trmm, multiply)
VEK_CTRI_LEFT_SET(c, vek_complex8, two_lane, trsm, solve)
