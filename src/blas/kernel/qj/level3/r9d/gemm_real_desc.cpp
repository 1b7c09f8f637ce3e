// Descriptor operations of the real GEMM engines: the shared descriptor code of gemm_desc_ops.hpp
// bound to each type's kernel table, element size and block limits, one line per type; and the
// entry points that other editions fill with work of their own.
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/gemm_desc_ops.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "common/vek_types.hpp"

namespace {

// Double: 512 rows per block in the plain set; the vyr set takes 448 with a cache of at most 3 MiB
// and 1000 otherwise; at most 10000 columns.
constexpr vek::gemm_desc::block_limits double_limits{
    .mb_plain = 512, .mb_small_cache = 448, .mb_large_cache = 1000, .nb_max = 10000};
// Single: 1024 rows per block in the plain set; the vyr set takes 1024 with a cache of at most
// 3 MiB and 2000 otherwise; at most 5000 columns. With depth blocks of at most 256 one packed B
// block stays within 5,120,000 bytes.
constexpr vek::gemm_desc::block_limits single_limits{
    .mb_plain = 1024, .mb_small_cache = 1024, .mb_large_cache = 2000, .nb_max = 5000};

}  // namespace

VEK_REAL_DESC_EXPORTS(d, double, double_limits)
VEK_REAL_DESC_EXPORTS(s, float, single_limits)

// Entry points of other editions: in this edition they read nothing, do nothing and return at once.
// clang-format off
VEK_API void vek_blas_qj_dgemm_blk_info_0_zuf(void) {}
VEK_API void vek_blas_qj_dgemm_blk_info_1_zuf(void) {}
VEK_API void vek_blas_qj_xdgemm0_1_zuf(void) {}
VEK_API void vek_blas_qj_xdgemm1_1_zuf(void) {}
VEK_API void vek_blas_qj_xdgemm0_zuf(void) {}
VEK_API void vek_blas_qj_dgemm_mscale_zuf(void) {}
VEK_API void vek_blas_qj_xsgemm0_zuf(void) {}
VEK_API void vek_blas_qj_dgemm_getbufs(void) {}
VEK_API void vek_blas_qj_dgemm_freebufs(void) {}
VEK_API void vek_blas_qj_xdgemm_oxm(void) {}
VEK_API void vek_blas_qj_xdgemm_hi_thr_oxm(void) {}
VEK_API void vek_blas_qj_dgemm_blk_info_oxm(void) {}
VEK_API void vek_blas_qj_dgemm_blk_info_hi_thr_oxm(void) {}
// clang-format on
