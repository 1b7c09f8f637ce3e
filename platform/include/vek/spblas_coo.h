/* The threading layer's runner of the sparse COO matrix-vector per-thread bodies (eleven
   arguments: range_first, range_last, m, n, alpha, values, row_indices, column_indices,
   entry_count, x, y). The kernels have no beta: the runner first makes y := beta*y over its n
   elements (zeros stored without reading y when beta is zero), then runs the body by its share
   class:

   - VEK_SPBLAS_COO_POSITIONS: bodies that take the entry positions range_first..range_last (the
     one-based general kinds; the symmetric, Hermitian and antisymmetric kinds with a stored
     diagonal). Positions 1..entry_count are cut into thread_count contiguous ranges; the first
     range's call adds into y, every later one into its own zeroed vector of n elements, and those
     are added into y in range order.
   - VEK_SPBLAS_COO_POSITIONS_UNIT: the same for the unit-diagonal symmetric and Hermitian kinds,
     whose unit term covers the first m elements in every call: every call but the first gets
     m = 0, so the unit term is added once.
   - VEK_SPBLAS_COO_ONCE: bodies that take every entry in every call (the zero-based general kinds
     and all triangular kinds): one call on the caller's thread.

   thread_count < 1 takes vek_thr_max_threads(); it is never more than entry_count (at least one).
   value is the value letter, index_bits 64 (vek_spblas_qj_) or 32 (vek_spblas_lp64_qj_); the
   integer and value arguments point to the build's and the value type's representation. Answers
   0, or -1 for an unknown class, letter or width (nothing is called). */
#ifndef VEK_CORE_SPBLAS_COO_H
#define VEK_CORE_SPBLAS_COO_H

#ifdef __cplusplus
extern "C" {
#endif

enum { VEK_SPBLAS_COO_POSITIONS = 0, VEK_SPBLAS_COO_POSITIONS_UNIT = 1, VEK_SPBLAS_COO_ONCE = 2 };

int vek_core_spblas_coo_mv_run(void* kernel, int share_class, char value, int index_bits, int thread_count,
                               const void* m, const void* n, const void* alpha, const void* values,
                               const void* row_indices, const void* column_indices, const void* entry_count,
                               const void* x, void* y, const void* beta);

/* The runner of the COO matrix-matrix per-thread bodies (fourteen arguments: range_first,
   range_last, m, k, alpha, values, row_indices, column_indices, entry_count, b, ldb, c, ldc,
   beta): the dense columns 1..n are cut into thread_count contiguous ranges (never more than n,
   at least one), one call per range on real threads, all on the one c. VEK_SPBLAS_COO_MM_GENERAL
   for the general kinds; VEK_SPBLAS_COO_MM_SQUARE for every other kind, which the runner refuses
   with -2 (calling nothing) unless m = k. Answers 0, or -1 for an unknown class, letter or
   width. */
enum { VEK_SPBLAS_COO_MM_GENERAL = 0, VEK_SPBLAS_COO_MM_SQUARE = 1 };

int vek_core_spblas_coo_mm_run(void* kernel, int kind_class, char value, int index_bits, int thread_count,
                               const void* m, const void* k, const void* n, const void* alpha, const void* values,
                               const void* row_indices, const void* column_indices, const void* entry_count,
                               const void* b, const void* ldb, void* c, const void* ldc, const void* beta);

/* The driver of the one-based general work-copy bodies (fifteen arguments: range_first,
   range_last, m, k, alpha, values, row_indices, column_indices, entry_count, b, ldb, two unread,
   work, accumulator) for C := alpha*A*B + beta*C on column-major b and c: the columns 1..n are cut
   into ranges as above; the call of range f..l gets its own work and accumulator of
   max(m, k)*l values, the accumulator holding beta*C(i, j) row-major (i < m, j < l; +0 for beta
   zero and in the rows from m on); the columns f..l of the result are then taken from work
   (column-major, leading dimension max(m, k)) into c. Answers 0, or -1 for an unknown letter or
   width. */
int vek_core_spblas_coo_mm_work_run(void* kernel, char value, int index_bits, int thread_count, const void* m,
                                    const void* k, const void* n, const void* alpha, const void* values,
                                    const void* row_indices, const void* column_indices, const void* entry_count,
                                    const void* b, const void* ldb, void* c, const void* ldc, const void* beta);

#ifdef __cplusplus
}
#endif

#endif
