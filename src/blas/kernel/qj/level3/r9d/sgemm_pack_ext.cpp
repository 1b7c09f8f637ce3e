// Single-precision packing entries for external callers: the packed A (8-row panels, natural order
// in the plain set, vyr lane order in the vyr set) and packed B layouts filled from complex or
// real operands, with the op codes, orientations and walks of copy_a_ext and copy_b_ext in
// real_pack.hpp. The vyr set refuses op 256 (its strategies lack the one that needs it).
#include "blas/kernel/qj/level3/r9d/real_pack.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm.h"

using namespace vek::real_pack;

// Arguments 3 to 5 are reserved and never read; the A entries never read alpha.
// clang-format off
VEK_API VEK_SGEMM_COPY_EXT(vek_blas_qj_sgemm_copya_ext)     { return copy_a_ext<a8_widths, true>(op, trans, count1, count2, src, ld, dst, ldp); }
VEK_API VEK_SGEMM_COPY_EXT(vek_blas_qj_sgemm_copya_ext_vyr) { return copy_a_ext<a8_vyr_widths, false>(op, trans, count1, count2, src, ld, dst, ldp); }
VEK_API VEK_SGEMM_COPY_EXT(vek_blas_qj_sgemm_copyb_ext)     { return copy_b_ext<plain_b_widths, true>(op, trans, count1, count2, src, ld, dst, ldp, alpha); }
VEK_API VEK_SGEMM_COPY_EXT(vek_blas_qj_sgemm_copyb_ext_vyr) { return copy_b_ext<vyr_b_widths, false>(op, trans, count1, count2, src, ld, dst, ldp, alpha); }
// clang-format on
