/* The exported kernel tables of the real GEMM engines and their index tables, one line per type.

   Outside callers read these objects by byte offset (160 bytes per entry), so they are plain
   read-only data: the function addresses are relocations that the dynamic loader fills once when
   the library is loaded, with no constructor code. They are written in C because C accepts the
   casts of the typed routines to the untyped operation slots in a static initialiser.

   Entry 0 is the plain kernel set, entry 1 the vyr set. Both sets of a type use register blocks
   of mr rows by 4 columns and depths padded to multiples of 4 and share the buffer operations;
   the 'C' packers of a real type are its 'T' packers. The minimum sizes of the plain set are
   (plain_min_m, 2, 2), those of the vyr set (vyr_min_m, 4, 4). The scratch multiplier says how
   many copies of every B value the set's kernels lay out in the scratch. */
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/sgemm.h"

#define VEK_EXPORT_DATA __attribute__((visibility("default")))

/* Loop strategies the plain set supports: every strategy but 128. The vyr set lacks 256 too. */
#define REAL_PLAIN_STRATEGIES                                                                       \
  (GEMM_STRATEGY_2 | GEMM_STRATEGY_4 | GEMM_STRATEGY_8 | GEMM_STRATEGY_16 | GEMM_STRATEGY_32 | \
   GEMM_STRATEGY_64 | GEMM_STRATEGY_256)
#define REAL_VYR_STRATEGIES                                                                         \
  (GEMM_STRATEGY_2 | GEMM_STRATEGY_4 | GEMM_STRATEGY_8 | GEMM_STRATEGY_16 | GEMM_STRATEGY_32 | \
   GEMM_STRATEGY_64)

#define AS_COPY(f) ((gemm_copy_fn)(f))
#define AS_MICRO(f) ((gemm_micro_fn)(f))
#define AS_EXT(f) ((gemm_ext_fn)(f))

/* One set's entry; s is the set's suffix on the names (empty or _vyr). */
#define REAL_ENTRY(p, s, MR, MULT, MIN_M, MIN_NK, STRATEGIES)                 \
  {                                                                           \
      .mr = MR, .nr = 4, .kr = 4, .scratch_mult = MULT,                       \
      .min_m = MIN_M, .min_n = MIN_NK, .min_k = MIN_NK,                       \
      .strategies = STRATEGIES,                                               \
      .get_blks_size = vek_blas_qj_##p##gemm_get_blks_size##s,                \
      .get_bufs_size = vek_blas_qj_##p##gemm_get_bufs_size,                   \
      .get_bufs = vek_blas_qj_##p##gemm_get_bufs,                             \
      .copy_a_n = AS_COPY(vek_blas_qj_##p##gemm_copyan##s),                   \
      .copy_a_t = AS_COPY(vek_blas_qj_##p##gemm_copyat##s),                   \
      .copy_a_c = AS_COPY(vek_blas_qj_##p##gemm_copyat##s),                   \
      .copy_b_n = AS_COPY(vek_blas_qj_##p##gemm_copybn##s),                   \
      .copy_b_t = AS_COPY(vek_blas_qj_##p##gemm_copybt##s),                   \
      .copy_b_c = AS_COPY(vek_blas_qj_##p##gemm_copybt##s),                   \
      .micro_kernel = AS_MICRO(vek_blas_qj_##p##gemm_ker0##s),                \
      .copy_a_ext = AS_EXT(vek_blas_qj_##p##gemm_copya_ext##s),               \
      .copy_b_ext = AS_EXT(vek_blas_qj_##p##gemm_copyb_ext##s),               \
  }

/* The kernel table vek_qj_<p>_all_gemm_ker and the index table vek_qj_<p>_opt_gemm_ker of type p. */
#define REAL_TABLES(p, MR, PLAIN_MULT, PLAIN_MIN_M, VYR_MULT, VYR_MIN_M)                          \
  VEK_EXPORT_DATA const gemm_kernel_entry vek_qj_##p##_all_gemm_ker[2] = {                        \
      REAL_ENTRY(p, , MR, PLAIN_MULT, PLAIN_MIN_M, 2, REAL_PLAIN_STRATEGIES),                     \
      REAL_ENTRY(p, _vyr, MR, VYR_MULT, VYR_MIN_M, 4, REAL_VYR_STRATEGIES),                       \
  };                                                                                              \
  VEK_EXPORT_DATA const int32_t vek_qj_##p##_opt_gemm_ker[2] = GEMM_PREFERRED_ENTRIES;

/* The double kernels spread every B value over two lanes of the scratch in the plain set (the
   copy of the caller's B takes half of it) and one in the vyr set; the single kernels over four
   lanes (plain) or two duplicated pairs (vyr). */
/*          type  mr  plain: mult  min_m   vyr: mult  min_m */
REAL_TABLES(d,    4,         2,    2,           1,    4)
REAL_TABLES(s,    8,         4,    8,           2,    8)
