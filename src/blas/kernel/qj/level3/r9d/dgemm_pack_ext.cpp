// Packing entries for external callers: the packed A and B layouts (without alpha on A) filled
// from complex or real operands for products built out of several real products. The op codes,
// the orientations and the walks are those of copy_a_ext and copy_b_ext in real_pack.hpp; the
// double sets differ only in their B partial widths and in the vyr set's refusal of op 256.
#include "blas/kernel/qj/level3/r9d/real_pack.hpp"

using namespace vek::real_pack;

// Arguments 3 to 5 are reserved and never read; the A entries never read alpha.
// clang-format off
VEK_API VEK_DGEMM_COPY_EXT(vek_blas_qj_dgemm_copya_ext)     { return copy_a_ext<a_widths, true>(op, trans, count1, count2, src, ld, dst, ldp); }
VEK_API VEK_DGEMM_COPY_EXT(vek_blas_qj_dgemm_copya_ext_vyr) { return copy_a_ext<a_widths, false>(op, trans, count1, count2, src, ld, dst, ldp); }
VEK_API VEK_DGEMM_COPY_EXT(vek_blas_qj_dgemm_copyb_ext)     { return copy_b_ext<plain_b_widths, true>(op, trans, count1, count2, src, ld, dst, ldp, alpha); }
VEK_API VEK_DGEMM_COPY_EXT(vek_blas_qj_dgemm_copyb_ext_vyr) { return copy_b_ext<vyr_b_widths, false>(op, trans, count1, count2, src, ld, dst, ldp, alpha); }
// clang-format on
