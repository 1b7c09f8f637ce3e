// The single-precision instantiation of the right-side multiply: the engine binding (mr 8, four
// lanes, sscal, the core's saxpy) and the four members (triangle and transposition of A).
#pragma once

#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level3/r9d/strmm.h"
#include "blas/kernel/qj/level3/r9d/strsm_right.hpp"
#include "blas/kernel/qj/level3/r9d/tri_right_multiply.hpp"

extern "C" void vek_blas_saxpy(const int64_t*, const float*, const float*, const int64_t*, float*, const int64_t*);

namespace vek::strmm {

// The single engine binding of the blocked solve, with what the multiply adds to it.
struct engine : strsm::engine {
  using reg = sse::f4;
  static constexpr i64 mr = 8;
  static void scal(i64 m, float factor, float* x) {
    const i64 inc = 1;
    vek_blas_qj_sscal(&m, &factor, x, &inc);
  }
  static void axpy(i64 m, float t, const float* x, float* y) {
    const i64 inc = 1;
    vek_blas_saxpy(&m, &t, x, &inc, y, &inc);
  }
};

using tri::multiply_members::rln;
using tri::multiply_members::rlt;
using tri::multiply_members::run;
using tri::multiply_members::rut;

template <class Member>
using right = tri::right_multiply<engine, Member>;

}  // namespace vek::strmm
