// The three-array general product y_r := (A*x)_r over a share of rows, both integer builds. The
// 64-bit build takes the twelve arguments of the per-thread bodies, the 32-bit build eleven (no
// beta); m, n, alpha and the row_end place are not read.
#include "spblas/kernel/default/mv/csr_mv_three_array.hpp"

using vek::csr::three_array::gemv_rows;

VEK_API void vek_spblas_qj_dcsr1ng__f__gemvout_par(const std::int64_t* range_first, const std::int64_t* range_last,
                                                   const std::int64_t* m, const std::int64_t* n, const double* alpha,
                                                   const double* values, const std::int64_t* column_indices,
                                                   const std::int64_t* row_pointers, const std::int64_t* row_end,
                                                   const double* x, double* y, const double* beta) {
  gemv_rows(range_first, range_last, values, column_indices, row_pointers, x, y);
}

VEK_API void vek_spblas_lp64_qj_dcsr1ng__f__gemvout_par(const std::int32_t* range_first, const std::int32_t* range_last,
                                                        const std::int32_t* m, const std::int32_t* n,
                                                        const double* alpha, const double* values,
                                                        const std::int32_t* column_indices,
                                                        const std::int32_t* row_pointers, const std::int32_t* row_end,
                                                        const double* x, double* y) {
  gemv_rows(range_first, range_last, values, column_indices, row_pointers, x, y);
}
