// The single-precision instantiation of the blocked right-side solve: the engine binding and the
// four members (triangle and transposition) with their small-n kernels.
#pragma once

#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "blas/kernel/qj/level3/r9d/strsm.h"
#include "blas/kernel/qj/level3/r9d/tri_right_solve.hpp"

namespace vek::strsm {

// Binds the blocked right-side solve to single precision at compile time. One type forwards the
// solver's matrix-product and descriptor calls to the sgemm entries, the other carries a case's
// column order, transposition and small-n kernel, and the alias at the end joins them. Everything
// is static, so the only state passed along is the caller's descriptor.
struct engine {
  using value = float;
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
};

// Forward means column 0 is solved first. Lower transposed acts as an upper triangle, so rlt is
// forward like run, while rln and rut start from the last column.
template <bool Forward, bool Transposed, void (*Kernel)(VEK_STRSM_RIGHT_ARGS)>
struct member {
  static constexpr bool forward = Forward, transposed = Transposed;
  static void kernel(const char* diag, i64 m, i64 n, const float* alpha, const float* a, i64 lda, float* b,
                     i64 ldb) {
    Kernel(diag, &m, &n, alpha, a, &lda, b, &ldb);
  }
};

using rln = member<false, false, vek_blas_qj_strsm_rln>;
using rut = member<false, true, vek_blas_qj_strsm_rut>;
using run = member<true, false, vek_blas_qj_strsm_run>;
using rlt = member<true, true, vek_blas_qj_strsm_rlt>;

template <class Member>
using right = tri::right_solve<engine, Member>;

}  // namespace vek::strsm
