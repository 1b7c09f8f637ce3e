/* The exported kernel tables of the complex GEMM engines and their index tables.

   Outside callers read these objects by byte offset (160 bytes per entry), so they are plain
   read-only data: the function addresses are relocations the dynamic loader fills once at load
   time, with no constructor code. Entry 0 is the plain kernel set, entry 1 the vyr set; both sets
   of a type share the buffer operations and the extended packers. Both types come from one
   macro; they differ in the register block (4 x 2 single, 2 x 2 double) and scratch multiplier. */
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"

#define VEK_EXPORT_DATA __attribute__((visibility("default")))

/* Loop strategies every complex set offers: 2, 8, 32 and 64 (106). */
#define COMPLEX_STRATEGIES (GEMM_STRATEGY_2 | GEMM_STRATEGY_8 | GEMM_STRATEGY_32 | GEMM_STRATEGY_64)

#define AS_COPY(f) ((gemm_copy_fn)(f))
#define AS_MICRO(f) ((gemm_micro_fn)(f))
#define AS_EXT(f) ((gemm_ext_fn)(f))

/* One entry: register block (MR x 2, depth rounded to KR), scratch multiplier, minimum sizes
   (MR, 2, KR), the block-size rule and the packers and driver of the set (suffix SFX). */
#define COMPLEX_ENTRY(p, MR, KR, MULT, BLKS, SFX)                              \
  {                                                                             \
    .mr = MR, .nr = 2, .kr = KR, .scratch_mult = MULT,                          \
    .min_m = MR, .min_n = 2, .min_k = KR,                                       \
    .strategies = COMPLEX_STRATEGIES,                                           \
    .get_blks_size = vek_blas_qj_##p##gemm_##BLKS,                              \
    .get_bufs_size = vek_blas_qj_##p##gemm_get_bufs_size,                       \
    .get_bufs = vek_blas_qj_##p##gemm_get_bufs,                                 \
    .copy_a_n = AS_COPY(vek_blas_qj_##p##gemm_copyan##SFX),                     \
    .copy_a_t = AS_COPY(vek_blas_qj_##p##gemm_copyat##SFX),                     \
    .copy_a_c = AS_COPY(vek_blas_qj_##p##gemm_copyac##SFX),                     \
    .copy_b_n = AS_COPY(vek_blas_qj_##p##gemm_copybn##SFX),                     \
    .copy_b_t = AS_COPY(vek_blas_qj_##p##gemm_copybt##SFX),                     \
    .copy_b_c = AS_COPY(vek_blas_qj_##p##gemm_copybc##SFX),                     \
    .micro_kernel = AS_MICRO(vek_blas_qj_##p##gemm_ker0##SFX),                  \
    .copy_a_ext = AS_EXT(vek_blas_qj_##p##gemm_copya_ext),                      \
    .copy_b_ext = AS_EXT(vek_blas_qj_##p##gemm_copyb_ext),                      \
  }

#define COMPLEX_TABLES(p, MR, MULT_PLAIN, MULT_VYR)                                       \
  VEK_EXPORT_DATA const gemm_kernel_entry vek_qj_##p##_all_gemm_ker[2] = {               \
      COMPLEX_ENTRY(p, MR, 2, MULT_PLAIN, get_blks_size, ),                               \
      COMPLEX_ENTRY(p, MR, 4, MULT_VYR, get_blks_size_vyr, _vyr),                         \
  };                                                                                      \
  /* Entry to load when the processor-feature query answers zero (element 0) or nonzero   \
     (element 1). */                                                                      \
  VEK_EXPORT_DATA const int32_t vek_qj_##p##_opt_gemm_ker[2] = {0, 1};

COMPLEX_TABLES(c, 4, 4, 2)
COMPLEX_TABLES(z, 2, 2, 1)
