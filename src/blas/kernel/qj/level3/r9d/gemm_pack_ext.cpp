// Packing entries for external callers, both real types: the packed A layouts (without alpha) and
// packed B layouts filled from complex or real operands for products built out of several real
// products. The op codes, the orientations and the walks are those of copy_a_ext and copy_b_ext in
// real_pack.hpp; a type's sets differ only in the shape of their A panels (double: 4 rows in
// natural order in both; single: 8 rows, natural order in the plain set, the vyr lane order in
// the vyr set), in their B partial widths and in the vyr sets' refusal of op 256 (their strategies
// lack the one that needs it). Arguments 3 to 5 are reserved and never read; the A entries never
// read alpha.
#include "blas/kernel/qj/level3/r9d/real_pack.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm.h"

using namespace vek::real_pack;

#define EXT_A(P, name, shape, split) \
  VEK_API VEK_##P##GEMM_COPY_EXT(name) { return copy_a_ext<shape, split>(op, trans, count1, count2, src, ld, dst, ldp); }
#define EXT_B(P, name, shape, split)                                                                 \
  VEK_API VEK_##P##GEMM_COPY_EXT(name) {                                                             \
    return copy_b_ext<shape, split>(op, trans, count1, count2, src, ld, dst, ldp, alpha);            \
  }

// clang-format off
/*     type  exported name                          shape           op 256 served */
EXT_A(D,     vek_blas_qj_dgemm_copya_ext,           a_widths,       true)
EXT_A(D,     vek_blas_qj_dgemm_copya_ext_vyr,       a_widths,       false)
EXT_B(D,     vek_blas_qj_dgemm_copyb_ext,           plain_b_widths, true)
EXT_B(D,     vek_blas_qj_dgemm_copyb_ext_vyr,       vyr_b_widths,   false)
EXT_A(S,     vek_blas_qj_sgemm_copya_ext,           a8_widths,      true)
EXT_A(S,     vek_blas_qj_sgemm_copya_ext_vyr,       a8_vyr_widths,  false)
EXT_B(S,     vek_blas_qj_sgemm_copyb_ext,           plain_b_widths, true)
EXT_B(S,     vek_blas_qj_sgemm_copyb_ext_vyr,       vyr_b_widths,   false)
// clang-format on

#undef EXT_B
#undef EXT_A
