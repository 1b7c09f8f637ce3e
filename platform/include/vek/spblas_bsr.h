/* The threading layer's runners of the BSR kernels.

   vek_core_spblas_bsr_mv_run: y := alpha*A*x + beta*y with a BSR per-thread body (`bsr1...out_par`,
   `bsr0...out_par`, 11 arguments: range_first, range_last, unused, block_size, alpha or unused,
   block_values, block_columns, block_row_begin, block_row_end, x, y). A has m block rows of
   block_size x block_size blocks; y has m*block_size elements. The block rows 1..m are cut into
   thread_count contiguous, disjoint ranges (ranges.hpp), one call of the body per range on real
   threads (vek_thr_run):

   - VEK_SPBLAS_BSR_GENERAL: the general bodies, which overwrite the range's block rows of y with
     A*x and take no alpha. Every range writes a work vector of m*block_size elements, and the same
     thread then sets its own rows of y to alpha*t + beta*y (the products rounded apart, then their
     sum; beta = 0 stores alpha*t without reading y). Every element gets the bits of one call.
   - VEK_SPBLAS_BSR_LOWER and VEK_SPBLAS_BSR_UPPER: the symmetric bodies, which add alpha*A*x
     (alpha passed on) into rows other than their own. y is first scaled by beta on the caller's
     thread (beta = 0 sets it to zero without reading it, beta = 1 leaves it). The first range
     works on the caller's y; every other range on a private zeroed output: for the lower bodies
     block rows 1..range_last with x and y from block row 1, for the upper bodies block rows
     range_first..m with x and the output advanced to block row range_first. The private outputs
     are added into y in range order (at block row range_first for the upper bodies).

   vek_core_spblas_bsr_mm_run: the BSR matrix-matrix kernels, on the caller's thread. flags points
   to the kernel's flag_count leading flag arguments (1: 13 arguments, 2: 14, 3: 15), passed on as
   they are; the other arguments are the kernels' own.

   - VEK_SPBLAS_BSR_MM_WHOLE: one call covers every column.
   - VEK_SPBLAS_BSR_MM_ONE_COLUMN: the one-based kernels that serve one column per call (diagonal,
     skew-symmetric, triangular): a call per column j = 0..n-1 with b + j*ldb and c + j*ldc.
   - VEK_SPBLAS_BSR_MM_ROW_MAJOR: the zero-based kernels, whose n = 1 path reads B and C as
     contiguous vectors: with n = 1 and ldb or ldc other than 1, column 0 of B (b_rows elements,
     stride ldb) and of C (c_rows elements, stride ldc) is copied into contiguous vectors, the
     kernel is called on them and C's is copied back. A product of n > 1 columns is one call, never
     cut into one-column calls (their path rounds differently). b_rows and c_rows are read only
     for that copy.

   value is the value letter ('s', 'd', 'c', 'z'); index_bits is 64 for the vek_spblas_qj_ build
   and 32 for the vek_spblas_lp64_qj_ build; the integer and value arguments point to the build's
   and the value type's representation. thread_count < 1 takes vek_thr_max_threads(); there are
   never more ranges than block rows. Both answer 0, or -1 for an unknown kind, layout, letter,
   width or flag count (nothing is called). */
#ifndef VEK_CORE_SPBLAS_BSR_H
#define VEK_CORE_SPBLAS_BSR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { VEK_SPBLAS_BSR_GENERAL = 0, VEK_SPBLAS_BSR_LOWER = 1, VEK_SPBLAS_BSR_UPPER = 2 };

int vek_core_spblas_bsr_mv_run(void* kernel, int kind, char value, int index_bits, int thread_count,
                               const void* m, const void* block_size, const void* alpha, const void* block_values,
                               const void* block_columns, const void* block_row_begin, const void* block_row_end,
                               const void* x, void* y, const void* beta);

enum { VEK_SPBLAS_BSR_MM_WHOLE = 0, VEK_SPBLAS_BSR_MM_ONE_COLUMN = 1, VEK_SPBLAS_BSR_MM_ROW_MAJOR = 2 };

int vek_core_spblas_bsr_mm_run(void* kernel, int layout, char value, int index_bits, int flag_count,
                               const void* const* flags, const void* m, const void* n, const void* block_size,
                               const void* alpha, const void* block_values, const void* block_columns,
                               const void* block_row_begin, const void* block_row_end, const void* b,
                               const void* ldb, int64_t b_rows, void* c, const void* ldc, int64_t c_rows);

#ifdef __cplusplus
}
#endif

#endif
