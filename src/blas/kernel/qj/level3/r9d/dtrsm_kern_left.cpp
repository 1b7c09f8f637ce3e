// The left-side TRSM register kernels: forward (lower no-transpose, upper transpose) and backward
// (upper no-transpose, lower transpose), one template (dtrsm_kern.hpp).
#include "blas/kernel/qj/level3/r9d/dtrsm.h"
#include "blas/kernel/qj/level3/r9d/dtrsm_kern.hpp"

#define LEFT_KERNEL(name, direction)                                                                          \
  VEK_API void name(VEK_DTRSM_KERNEL_ARGS) {                                                                  \
    vek::dtrsm_kern::left_solve<direction>(*m4, *n, packed_triangle, solve_work_area, *work_stride, b, *ldb, \
                                           *nonunit_flag == 1);                                               \
  }

LEFT_KERNEL(vek_blas_qj_dtrsm_ll, vek::dtrsm_kern::dir::forward)
LEFT_KERNEL(vek_blas_qj_dtrsm_lu, vek::dtrsm_kern::dir::backward)
