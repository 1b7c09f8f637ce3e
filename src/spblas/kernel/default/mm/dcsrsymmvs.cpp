// The one-pass symmetric product y := y + A*x on the three-array form, both integer builds:
// (diagonal flag, n, values, column_indices, row_pointers, x, y, unused, column base).
#include "spblas/kernel/default/mv/csr_mv_three_array.hpp"

using vek::csr::three_array::symmetric_one_pass;

VEK_API void vek_spblas_qj_dcsrsymmvs(const std::int64_t* diagonal_last, const std::int64_t* n, const double* values,
                                      const std::int64_t* column_indices, const std::int64_t* row_pointers,
                                      const double* x, double* y, const void* unused, const std::int64_t* column_base) {
  symmetric_one_pass(diagonal_last, n, values, column_indices, row_pointers, x, y, column_base);
}

VEK_API void vek_spblas_lp64_qj_dcsrsymmvs(const std::int32_t* diagonal_last, const std::int32_t* n,
                                           const double* values, const std::int32_t* column_indices,
                                           const std::int32_t* row_pointers, const double* x, double* y,
                                           const void* unused, const std::int32_t* column_base) {
  symmetric_one_pass(diagonal_last, n, values, column_indices, row_pointers, x, y, column_base);
}
