// The right-side TRSM register kernels: forward (upper no-transpose, lower transpose) and backward
// (lower no-transpose, upper transpose), one template (dtrsm_kern.hpp).
#include "blas/kernel/qj/level3/r9d/dtrsm.h"
#include "blas/kernel/qj/level3/r9d/dtrsm_kern.hpp"

#define RIGHT_KERNEL(name, direction)                                                                          \
  VEK_API void name(VEK_DTRSM_KERNEL_ARGS) {                                                                   \
    vek::dtrsm_kern::right_solve<direction>(*m4, *n, packed_triangle, solve_work_area, *work_stride, b, *ldb, \
                                            *nonunit_flag == 1);                                               \
  }

RIGHT_KERNEL(vek_blas_qj_dtrsm_rl, vek::dtrsm_kern::dir::forward)
RIGHT_KERNEL(vek_blas_qj_dtrsm_ru, vek::dtrsm_kern::dir::backward)
