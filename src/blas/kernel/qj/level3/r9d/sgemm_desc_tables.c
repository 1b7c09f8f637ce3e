/* The exported kernel table of the single-precision GEMM engine and its index table.

   Outside callers read these objects by byte offset (160 bytes per entry), so they are plain
   read-only data: the function addresses are relocations that the dynamic loader fills once when
   the library is loaded, with no constructor code. They are written in C because C accepts the
   casts of the single-precision routines to the untyped operation slots in a static initialiser.

   Entry 0 is the plain kernel set, entry 1 the vyr set. Both sets use register blocks of 8 rows
   by 4 columns and depths padded to multiples of 4, and share the buffer operations; the 'C'
   packers of the real type are the 'T' packers. The plain kernels spread every B value over
   four lanes of the scratch (multiplier 4), the vyr kernels over two duplicated pairs (2). */
#include "blas/kernel/qj/level3/r9d/sgemm.h"

#define VEK_EXPORT_DATA __attribute__((visibility("default")))

/* Loop strategies the plain set supports: every strategy but 128. The vyr set lacks 256 too. */
#define S_PLAIN_STRATEGIES                                                                          \
  (GEMM_STRATEGY_2 | GEMM_STRATEGY_4 | GEMM_STRATEGY_8 | GEMM_STRATEGY_16 | GEMM_STRATEGY_32 | \
   GEMM_STRATEGY_64 | GEMM_STRATEGY_256)
#define S_VYR_STRATEGIES                                                                            \
  (GEMM_STRATEGY_2 | GEMM_STRATEGY_4 | GEMM_STRATEGY_8 | GEMM_STRATEGY_16 | GEMM_STRATEGY_32 | \
   GEMM_STRATEGY_64)

#define AS_COPY(f) ((gemm_copy_fn)(f))
#define AS_MICRO(f) ((gemm_micro_fn)(f))
#define AS_EXT(f) ((gemm_ext_fn)(f))

VEK_EXPORT_DATA const gemm_kernel_entry vek_qj_s_all_gemm_ker[2] = {
    {
        .mr = 8, .nr = 4, .kr = 4, .scratch_mult = 4,
        .min_m = 8, .min_n = 2, .min_k = 2,
        .strategies = S_PLAIN_STRATEGIES,
        .get_blks_size = vek_blas_qj_sgemm_get_blks_size,
        .get_bufs_size = vek_blas_qj_sgemm_get_bufs_size,
        .get_bufs = vek_blas_qj_sgemm_get_bufs,
        .copy_a_n = AS_COPY(vek_blas_qj_sgemm_copyan),
        .copy_a_t = AS_COPY(vek_blas_qj_sgemm_copyat),
        .copy_a_c = AS_COPY(vek_blas_qj_sgemm_copyat),
        .copy_b_n = AS_COPY(vek_blas_qj_sgemm_copybn),
        .copy_b_t = AS_COPY(vek_blas_qj_sgemm_copybt),
        .copy_b_c = AS_COPY(vek_blas_qj_sgemm_copybt),
        .micro_kernel = AS_MICRO(vek_blas_qj_sgemm_ker0),
        .copy_a_ext = AS_EXT(vek_blas_qj_sgemm_copya_ext),
        .copy_b_ext = AS_EXT(vek_blas_qj_sgemm_copyb_ext),
    },
    {
        .mr = 8, .nr = 4, .kr = 4, .scratch_mult = 2,
        .min_m = 8, .min_n = 4, .min_k = 4,
        .strategies = S_VYR_STRATEGIES,
        .get_blks_size = vek_blas_qj_sgemm_get_blks_size_vyr,
        .get_bufs_size = vek_blas_qj_sgemm_get_bufs_size,
        .get_bufs = vek_blas_qj_sgemm_get_bufs,
        .copy_a_n = AS_COPY(vek_blas_qj_sgemm_copyan_vyr),
        .copy_a_t = AS_COPY(vek_blas_qj_sgemm_copyat_vyr),
        .copy_a_c = AS_COPY(vek_blas_qj_sgemm_copyat_vyr),
        .copy_b_n = AS_COPY(vek_blas_qj_sgemm_copybn_vyr),
        .copy_b_t = AS_COPY(vek_blas_qj_sgemm_copybt_vyr),
        .copy_b_c = AS_COPY(vek_blas_qj_sgemm_copybt_vyr),
        .micro_kernel = AS_MICRO(vek_blas_qj_sgemm_ker0_vyr),
        .copy_a_ext = AS_EXT(vek_blas_qj_sgemm_copya_ext_vyr),
        .copy_b_ext = AS_EXT(vek_blas_qj_sgemm_copyb_ext_vyr),
    },
};

/* Entry to load when the processor-feature query answers zero (element 0) or nonzero (element 1). */
VEK_EXPORT_DATA const int32_t vek_qj_s_opt_gemm_ker[2] = {0, 1};
