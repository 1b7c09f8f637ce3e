// The single-precision instantiation of the right-side multiply: the engine binding (mr 8, four
// lanes, sscal, the core's saxpy) and the four members (triangle and transposition of A).
#pragma once

#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "blas/kernel/qj/level3/r9d/strmm.h"
#include "blas/kernel/qj/level3/r9d/tri_right_multiply.hpp"

extern "C" void vek_blas_saxpy(const int64_t*, const float*, const float*, const int64_t*, float*, const int64_t*);

namespace vek::strmm {

struct engine {
  using value = float;
  using reg = sse::f4;
  static constexpr i64 mr = 8;
  static int32_t api_support() { return vek_blas_qj_sgemm_api_support(); }
  static int32_t get_kernel(int32_t index, gemm_kernel_desc* d) { return vek_blas_qj_sgemm_get_kernel(index, d); }
  static void set_blks_size(i64 mb, i64 nb, i64 kb, gemm_kernel_desc* d) {
    vek_blas_qj_sgemm_set_blks_size(mb, nb, kb, d);
  }
  static void par(const char* ta, const char* tb, i64 m, i64 n, i64 k, const float* alpha, const float* a, i64 lda,
                  const float* b, i64 ldb, const float* beta, float* c, i64 ldc, int32_t strategy,
                  gemm_kernel_desc* d) {
    vek_blas_qj_xsgemm_par(ta, tb, &m, &n, &k, alpha, a, &lda, b, &ldb, beta, c, &ldc, strategy, d);
  }
  static void scal(i64 m, float factor, float* x) {
    const i64 inc = 1;
    vek_blas_qj_sscal(&m, &factor, x, &inc);
  }
  static void axpy(i64 m, float t, const float* x, float* y) {
    const i64 inc = 1;
    vek_blas_saxpy(&m, &t, x, &inc, y, &inc);
  }
};

template <bool Upper, bool Transposed>
struct member {
  static constexpr bool upper = Upper, transposed = Transposed;
};

using rln = member<false, false>;
using rlt = member<false, true>;
using run = member<true, false>;
using rut = member<true, true>;

template <class Member>
using right = tri::right_multiply<engine, Member>;

}  // namespace vek::strmm
