/* The threading layer's runner of the sparse CSR triangular solves with many right-hand sides
   (`__smout_par`, 11 arguments: range_first, range_last, m, n, alpha, values, column_indices,
   row_begin, row_end, C, ldc). It splits the right-hand sides 1..n (the columns of C in the
   one-based build, its rows in the zero-based one: the body knows which) into thread_count
   contiguous, disjoint ranges and runs one call of the body per range on real threads
   (vek_thr_run), all on the caller's one C.

   refused_thread >= 0 names the thread (0 the first range) on which every vek_serv_allocate call
   is refused while its body runs, so that the body's path without a work vector runs on exactly
   that range; -1 refuses nothing.

   value is the value letter ('s', 'd', 'c', 'z'); index_bits is 64 for the vek_spblas_qj_ build
   and 32 for the vek_spblas_lp64_qj_ build; the integer and value arguments point to the build's
   and the value type's representation. thread_count < 1 takes vek_thr_max_threads(); it is never
   more than n. With n < 1 one call with the empty range 1..0 is made. Answers 0, or -1 for an
   unknown letter or width (nothing is called).

   vek_core_spblas_sv_seq calls a one-vector body (`__svout_seq`: m, alpha, values,
   column_indices, row_begin, row_end, x) once on the caller's thread.

   vek_core_spblas_coo_sm_run does the same for the COO solves with many right-hand sides
   (`__smout_par`, 11 arguments: range_first, range_last, m, two unused, values, row_indices,
   column_indices, entry_count, B, ldb): right-hand sides 1..nrhs in thread_count disjoint ranges,
   one body per range on real threads, each taking its own scratch concurrently.

   vek_core_spblas_dia_sm_run drives the DIA triangular solves with many right-hand sides
   (`__smout_par`, 13 arguments): it runs the matching diagonal search (`find_diag_par_<tri><dia>`,
   given as search) on the offsets, then one body per range of the right-hand sides 1..nrhs on real
   threads with the search's four position outputs as their last four arguments. unit is nonzero
   for the unit-diagonal kinds. Answers 0; 1 when a non-unit search reports the main diagonal
   missing (no body is called, B is untouched); -1 for an unknown letter or width. Single precision
   cuts its ranges at multiples of four columns, so the result does not depend on the thread
   count. */
#ifndef VEK_CORE_SPBLAS_SV_H
#define VEK_CORE_SPBLAS_SV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int vek_core_spblas_sm_run(void* kernel, char value, int index_bits, int thread_count, int refused_thread,
                           const void* m, const void* n, const void* alpha, const void* values,
                           const void* column_indices, const void* row_begin, const void* row_end, void* c,
                           const void* ldc);

int vek_core_spblas_coo_sm_run(void* kernel, char value, int index_bits, int thread_count, int refused_thread,
                               int64_t nrhs, const void* m, const void* values, const void* row_indices,
                               const void* column_indices, const void* entry_count, void* b, const void* ldb);

int vek_core_spblas_dia_sm_run(void* search, void* kernel, char value, int index_bits, int thread_count, int unit,
                               const void* m, const void* nrhs, const void* values, const void* diagonal_stride,
                               const void* diagonal_offsets, const void* diagonal_count, void* b, const void* ldb);

int vek_core_spblas_sv_seq(void* kernel, char value, int index_bits, const void* m, const void* alpha,
                           const void* values, const void* column_indices, const void* row_begin,
                           const void* row_end, void* x);

#ifdef __cplusplus
}
#endif

#endif
