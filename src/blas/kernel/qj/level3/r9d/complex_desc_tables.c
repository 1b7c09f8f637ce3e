/* The exported kernel tables of the complex GEMM engines and their index tables.

   Outside callers read these objects by byte offset (160 bytes per entry), so they are plain
   read-only data: the function addresses are relocations the dynamic loader fills once at load
   time, with no constructor code. Entry 0 is the plain kernel set, entry 1 the vyr set; both sets
   of a type share the buffer operations and the extended packers. The types differ in the
   register block (4 x 2 single, 2 x 2 double) and the scratch multiplier. */
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"

#define VEK_EXPORT_DATA __attribute__((visibility("default")))

/* Loop strategies every complex set offers: 2, 8, 32 and 64 (106). */
#define COMPLEX_STRATEGIES (GEMM_STRATEGY_2 | GEMM_STRATEGY_8 | GEMM_STRATEGY_32 | GEMM_STRATEGY_64)

#define AS_COPY(f) ((gemm_copy_fn)(f))
#define AS_MICRO(f) ((gemm_micro_fn)(f))
#define AS_EXT(f) ((gemm_ext_fn)(f))

/* The fields every entry of a type shares with the other entries of its kind: the loop
   strategies, the block-size rule and the packers and driver of the set (suffix SFX: empty for
   the plain set, _vyr for the vyr set), the buffer operations and the extended packers. */
#define COMPLEX_SET(p, BLKS, SFX)                                               \
  .strategies = COMPLEX_STRATEGIES,                                             \
  .get_blks_size = vek_blas_qj_##p##gemm_##BLKS,                                \
  .get_bufs_size = vek_blas_qj_##p##gemm_get_bufs_size,                         \
  .get_bufs = vek_blas_qj_##p##gemm_get_bufs,                                   \
  .copy_a_n = AS_COPY(vek_blas_qj_##p##gemm_copyan##SFX),                       \
  .copy_a_t = AS_COPY(vek_blas_qj_##p##gemm_copyat##SFX),                       \
  .copy_a_c = AS_COPY(vek_blas_qj_##p##gemm_copyac##SFX),                       \
  .copy_b_n = AS_COPY(vek_blas_qj_##p##gemm_copybn##SFX),                       \
  .copy_b_t = AS_COPY(vek_blas_qj_##p##gemm_copybt##SFX),                       \
  .copy_b_c = AS_COPY(vek_blas_qj_##p##gemm_copybc##SFX),                       \
  .micro_kernel = AS_MICRO(vek_blas_qj_##p##gemm_ker0##SFX),                    \
  .copy_a_ext = AS_EXT(vek_blas_qj_##p##gemm_copya_ext),                        \
  .copy_b_ext = AS_EXT(vek_blas_qj_##p##gemm_copyb_ext)

/* The tables of both types, in one place. Register blocks: 4 x 2 single complex, 2 x 2 double
   complex; depth rounded to 2 in the plain set, 4 in the vyr set; the minimum sizes are one
   register block and one depth multiple. The scratch multiplier is the scratch of a set in
   units of the B block. */
VEK_EXPORT_DATA const gemm_kernel_entry vek_qj_c_all_gemm_ker[2] = {
    {.mr = 4, .nr = 2, .kr = 2, .scratch_mult = 4, .min_m = 4, .min_n = 2, .min_k = 2,
     COMPLEX_SET(c, get_blks_size, )},
    {.mr = 4, .nr = 2, .kr = 4, .scratch_mult = 2, .min_m = 4, .min_n = 2, .min_k = 4,
     COMPLEX_SET(c, get_blks_size_vyr, _vyr)},
};
VEK_EXPORT_DATA const gemm_kernel_entry vek_qj_z_all_gemm_ker[2] = {
    {.mr = 2, .nr = 2, .kr = 2, .scratch_mult = 2, .min_m = 2, .min_n = 2, .min_k = 2,
     COMPLEX_SET(z, get_blks_size, )},
    {.mr = 2, .nr = 2, .kr = 4, .scratch_mult = 1, .min_m = 2, .min_n = 2, .min_k = 4,
     COMPLEX_SET(z, get_blks_size_vyr, _vyr)},
};

/* The entry to load when the processor-feature query answers zero (element 0) or nonzero
   (element 1): the plain set, else the vyr set. */
VEK_EXPORT_DATA const int32_t vek_qj_c_opt_gemm_ker[2] = {0, 1};
VEK_EXPORT_DATA const int32_t vek_qj_z_opt_gemm_ker[2] = {0, 1};
