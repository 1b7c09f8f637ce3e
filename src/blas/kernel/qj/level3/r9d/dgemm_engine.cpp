// The double-precision GEMM entry and loop engine: the shared engine of gemm_engine.hpp bound to
// the double routines, the double kernel table's descriptor operations and its packed formats.
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/gemm_engine.hpp"
#include "blas/kernel/qj/level3/r9d/real_kern.hpp"
#include "blas/kernel/qj/level3/small/small_gemm.h"
#include "common/vek_types.hpp"

namespace {

using vek::i32;
using vek::i64;
using args = vek::gemm_engine::gemm_args<double>;

struct dgemm_rules {
  using value = double;

  // The small-matrix road: m and n at most 10, k from 1 to 10, beta exactly 1.
  static constexpr i64 small_mn = 10;
  static constexpr i64 small_k = 10;

  static void small(const args& g) {
    vek_blas_qj_dgemm_sm_01_10(g.transa, g.transb, g.m, g.n, g.k, g.alpha, g.a, g.lda, g.b, g.ldb, g.beta, g.c, g.ldc);
  }
  static void plain(const args& g) {
    vek_blas_qj_dgemm_pst(g.transa, g.transb, g.m, g.n, g.k, g.alpha, g.a, g.lda, g.b, g.ldb, g.beta, g.c, g.ldc);
  }
  static void mscale(const i64* m, const i64* n, const double* beta, double* c, const i64* ldc) {
    vek_blas_qj_dgemm_mscale(m, n, beta, c, ldc);
  }

  static void zero_desc(gemm_kernel_desc* d) { vek_blas_qj_dgemm_zero_desc(d); }
  static void load_preferred(gemm_kernel_desc* d) { vek_blas_qj_dgemm_get_optimal_kernel(d); }
  static i32 strategy_for(const args& g, gemm_kernel_desc* d) {
    return vek_blas_qj_dgemm_get_kernel_version(g.transa, g.transb, g.m, g.n, g.k, g.alpha, g.a, g.lda, g.b, g.ldb,
                                                g.beta, g.c, g.ldc, d);
  }
  static i32 engine(const args& g, i32 strategy, gemm_kernel_desc* d) {
    return vek_blas_qj_xdgemm_par(g.transa, g.transb, g.m, g.n, g.k, g.alpha, g.a, g.lda, g.b, g.ldb, g.beta, g.c,
                                  g.ldc, strategy, d);
  }

  // Packed formats of the two kernel sets (entry 0 plain, entry 1 vyr): rows keep their order
  // inside an A panel in both; the last, partial B panel is as wide as its columns in the plain
  // set and 2 or 4 wide in the vyr set.
  static i64 a_lane(i32, i64 r) { return r; }
  static i64 b_tail_width(i32 set, i64 rc) {
    return set == 1 ? vek::real_kern::vyr_set::tail_width(rc) : vek::real_kern::plain_set::tail_width(rc);
  }
};

}  // namespace

VEK_API void vek_blas_qj_xdgemm(const char* transa, const char* transb, const vek_int* m, const vek_int* n,
                                const vek_int* k, const double* alpha, const double* a, const vek_int* lda,
                                const double* b, const vek_int* ldb, const double* beta, double* c,
                                const vek_int* ldc) {
  vek::gemm_engine::entry<dgemm_rules>({transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc});
}

VEK_API int32_t vek_blas_qj_xdgemm_par(const char* transa, const char* transb, const vek_int* m, const vek_int* n,
                                       const vek_int* k, const double* alpha, const double* a, const vek_int* lda,
                                       const double* b, const vek_int* ldb, const double* beta, double* c,
                                       const vek_int* ldc, int32_t strategy, gemm_kernel_desc* desc) {
  return vek::gemm_engine::engine<dgemm_rules>({transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc},
                                               strategy, desc);
}
