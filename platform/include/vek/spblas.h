/* The threading layer's runner of the sparse CSR matrix-vector per-thread bodies. It splits rows
   1..m into thread_count contiguous, disjoint ranges (as equal in rows as they come), runs one call
   of the body per range on real threads (vek_thr_run) and combines the outputs by the body's
   output class:

   - VEK_SPBLAS_MV_GATHER: row kinds; every call writes only its own rows of the one y.
   - VEK_SPBLAS_MV_GATHER3: the three-array general product (row_pointers in the place of
     row_begin; row_end, alpha and beta unused); gather like the row kinds.
   - VEK_SPBLAS_MV_SCATTER: kinds that scale all of y and add at any column. The call of the first
     range works on the caller's y with the caller's beta; every other call gets a private vector of
     n elements and beta 0. The private vectors are then added into y in range order.
   - VEK_SPBLAS_MV_SCATTER_WINDOW: like SCATTER for the kinds that take x and y as windows starting
     at element range_first (the symmetric upper non-unit kinds): the call of range [f, l] gets
     x + (f-1), a window of n - f + 1 elements and n - f + 1 as its n; the first range's window is
     the caller's whole y. The private windows are added into y from element f on.

   value is the value letter ('s', 'd', 'c', 'z'); index_bits is 64 for the vek_spblas_qj_ build
   and 32 for the vek_spblas_lp64_qj_ build; the integer and value arguments point to the build's
   and the value type's representation. thread_count < 1 takes vek_thr_max_threads(); it is never
   more than m. Answers 0, or -1 for an unknown class, letter or width (nothing is called).

   VEK_SPBLAS_MV_SQUARE may be or-ed into the class of the kinds that write y for every row
   (triangular, diagonal, symmetric, Hermitian, anti-symmetric): the runner then calls nothing and
   answers -2 unless m = n, so no such kind ever writes past an n-element y.

   vek_core_spblas_mv_seq calls a sequential body (m, n, alpha, values, column_indices, row_begin,
   row_end, x, y, beta) once, on the caller's thread; flags is 0 or VEK_SPBLAS_MV_SQUARE, with the
   same check. */
#ifndef VEK_CORE_SPBLAS_H
#define VEK_CORE_SPBLAS_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
  VEK_SPBLAS_MV_GATHER = 0,
  VEK_SPBLAS_MV_GATHER3 = 1,
  VEK_SPBLAS_MV_SCATTER = 2,
  VEK_SPBLAS_MV_SCATTER_WINDOW = 3,
  VEK_SPBLAS_MV_SQUARE = 0x100
};

int vek_core_spblas_mv_run(void* kernel, int output_class, char value, int index_bits, int thread_count,
                           const void* m, const void* n, const void* alpha, const void* values,
                           const void* column_indices, const void* row_begin, const void* row_end,
                           const void* x, void* y, const void* beta);

int vek_core_spblas_mv_seq(void* kernel, int flags, char value, int index_bits, const void* m, const void* n,
                           const void* alpha, const void* values, const void* column_indices,
                           const void* row_begin, const void* row_end, const void* x, void* y,
                           const void* beta);

/* The runner of the zero-based family's per-thread products and reductions (the arrangements are
   described at vek_core_spblas_mv0_run in platform/threading/spblas_par.cpp): calls products on
   real threads, then completes y with the library's reduction. VEK_SPBLAS_MV_SQUARE may be or-ed
   into the arrangement. */
enum {
  VEK_SPBLAS_MV0_GATHER = 0,
  VEK_SPBLAS_MV0_WHOLE = 1,
  VEK_SPBLAS_MV0_LOWER = 2,
  VEK_SPBLAS_MV0_UPPER = 3,
  VEK_SPBLAS_MV0_UPPER_RELATIVE = 4
};
int vek_core_spblas_mv0_run(void* kernel, void* reduction, int arrangement, char value, int index_bits, int calls,
                            int64_t block_length, const void* m, const void* k, const void* alpha,
                            const void* values, const void* column_indices, const void* row_begin,
                            const void* row_end, const void* x, void* y, const void* beta);

#ifdef __cplusplus
}
#endif

#endif
