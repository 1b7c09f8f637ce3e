// The left side of the double-complex multiply and solve, alpha already in B: the column kernels
// ztrmm_l?? and ztrsm_l?? (complex_tri_left.hpp, sums in order: pair sums in the multiply's
// update groups, four partial sums in the single row of the transposed single-column solve) and
// the recursions over them, ztrmm_l??_r and ztrsm_l??_r (tri_left_recursion.hpp), with the
// steps of the single-complex side.
#include "blas/kernel/qj/level3/r9d/complex_tri_engine.hpp"
#include "blas/kernel/qj/level3/r9d/complex_tri_left.hpp"

VEK_CTRI_LEFT_SET(z, vek_complex16, in_order, trmm, multiply)
VEK_CTRI_LEFT_SET(z, vek_complex16, in_order, trsm, solve)
