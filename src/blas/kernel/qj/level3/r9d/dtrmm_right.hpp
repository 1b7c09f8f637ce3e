// The double-precision instantiation of the right-side multiply: the engine binding (mr 4, two
// lanes, dscal, the core's daxpy) over the double GEMM services, and the four members.
#pragma once

#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "blas/kernel/qj/level3/r9d/tri_right_multiply.hpp"

// Static adapters let the shared right-side multiply template run on doubles: it hands sizes and
// factors by value, and the engine passes their addresses on to the routines underneath. The
// engine holds no state, so what a GEMM call needs travels in the caller's descriptor.
extern "C" void vek_blas_daxpy(const int64_t*, const double*, const double*, const int64_t*, double*, const int64_t*);

namespace vek::dtrmm {

struct engine {
  using value = double;
  using reg = sse::d2;
  // Counted in doubles: 4 rows fill two reg values of two lanes each.
  static constexpr i64 mr = 4;
  static int32_t api_support() { return vek_blas_qj_dgemm_api_support(); }
  static int32_t get_kernel(int32_t index, gemm_kernel_desc* d) { return vek_blas_qj_dgemm_get_kernel(index, d); }
  static void set_blks_size(i64 mb, i64 nb, i64 kb, gemm_kernel_desc* d) {
    vek_blas_qj_dgemm_set_blks_size(mb, nb, kb, d);
  }
  // The sizes and leading dimensions are parameters of this call, so their addresses are valid
  // only until it returns; alpha and beta remain the caller's pointers.
  static void par(const char* ta, const char* tb, i64 m, i64 n, i64 k, const double* alpha, const double* a, i64 lda,
                  const double* b, i64 ldb, const double* beta, double* c, i64 ldc, int32_t strategy,
                  gemm_kernel_desc* d) {
    vek_blas_qj_xdgemm_par(ta, tb, &m, &n, &k, alpha, a, &lda, b, &ldb, beta, c, &ldc, strategy, d);
  }
  // Taking factor by value keeps it fixed while x is overwritten, even if it was read from x.
  static void scal(i64 m, double factor, double* x) {
    const i64 inc = 1;
    vek_blas_qj_dscal(&m, &factor, x, &inc);
  }
  // Adds t*x to y over m contiguous elements, both increments being 1, so it suits columns and not
  // rows.
  static void axpy(i64 m, double t, const double* x, double* y) {
    const i64 inc = 1;
    vek_blas_daxpy(&m, &t, x, &inc, y, &inc);
  }
};

template <class Member>
using right = tri::right_multiply<engine, Member>;

}  // namespace vek::dtrmm
