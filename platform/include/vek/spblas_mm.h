/* The threading layer's runner of the sparse CSR matrix-matrix per-thread bodies (`__mmout_par`,
   15 arguments: range_first, range_last, m, n, k, alpha, values, column_indices, row_begin,
   row_end, B, ldb, C, ldc, beta). It splits the dense columns 1..n into thread_count contiguous,
   disjoint ranges (as equal in columns as they come) and runs one call of the body per range on
   real threads (vek_thr_run), all on the caller's one C: a body writes only its own columns, so
   there are no private copies and nothing is added afterwards.

   value is the value letter ('d' or 'z'; 's' and 'c' are accepted too); index_bits is 64 for the
   vek_spblas_qj_ build and 32 for the vek_spblas_lp64_qj_ build; the integer and value arguments
   point to the build's and the value type's representation. thread_count < 1 takes
   vek_thr_max_threads(); it is never more than n. With n < 1 one call with the empty range 1..0
   is made. Answers 0, or -1 for an unknown letter or width (nothing is called).

   vek_core_spblas_mm_seq calls a sequential body (the same without the range, 13 arguments) once
   on the caller's thread. */
#ifndef VEK_CORE_SPBLAS_MM_H
#define VEK_CORE_SPBLAS_MM_H

#ifdef __cplusplus
extern "C" {
#endif

int vek_core_spblas_mm_run(void* kernel, char value, int index_bits, int thread_count, const void* m,
                           const void* n, const void* k, const void* alpha, const void* values,
                           const void* column_indices, const void* row_begin, const void* row_end,
                           const void* b, const void* ldb, void* c, const void* ldc, const void* beta);

/* The same with the rows 1..m of A and C cut instead of the columns, for the zero-based general
   kinds, whose per-thread bodies own whole rows of C. */
int vek_core_spblas_mm_run_rows(void* kernel, char value, int index_bits, int thread_count, const void* m,
                                const void* n, const void* k, const void* alpha, const void* values,
                                const void* column_indices, const void* row_begin, const void* row_end,
                                const void* b, const void* ldb, void* c, const void* ldc, const void* beta);

int vek_core_spblas_mm_seq(void* kernel, char value, int index_bits, const void* m, const void* n,
                           const void* k, const void* alpha, const void* values, const void* column_indices,
                           const void* row_begin, const void* row_end, const void* b, const void* ldb,
                           void* c, const void* ldc, const void* beta);

#ifdef __cplusplus
}
#endif

#endif
