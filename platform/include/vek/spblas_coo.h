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

#ifdef __cplusplus
}
#endif

#endif
