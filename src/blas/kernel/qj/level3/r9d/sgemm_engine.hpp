// The rules record of the single-precision GEMM: what the shared entry and loop engine of
// gemm_engine.hpp need of the single routines, the single descriptor operations and the packed
// formats of the two single kernel sets.
//
// Everything else about the engine is the same algorithm as in double precision; the single
// differences live in the loaded descriptor (register block 8 x 4 x 4, the block-size rules, the
// strategy masks, the scratch multiplier) and in the two format rules below, which the engine
// needs only on its path without buffers, where it reads operands that a caller packed.
#pragma once

#include "blas/kernel/qj/level3/r9d/gemm_engine.hpp"
#include "blas/kernel/qj/level3/r9d/real_pack.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "blas/kernel/qj/level3/small/small_gemm.h"
#include "common/vek_types.hpp"

namespace vek::sgemm_engine {

using args = gemm_engine::gemm_args<float>;

struct rules {
  using value = float;

  // The small-matrix road: m and n at most 10, k from 1 to 10, beta exactly 1.
  static constexpr i64 small_mn = 10;
  static constexpr i64 small_k = 10;

  static void small(const args& g) {
    vek_blas_qj_sgemm_sm_01_10(g.transa, g.transb, g.m, g.n, g.k, g.alpha, g.a, g.lda, g.b, g.ldb, g.beta, g.c, g.ldc);
  }
  static void plain(const args& g) {
    vek_blas_qj_sgemm_pst(g.transa, g.transb, g.m, g.n, g.k, g.alpha, g.a, g.lda, g.b, g.ldb, g.beta, g.c, g.ldc);
  }
  static void mscale(const i64* m, const i64* n, const float* beta, float* c, const i64* ldc) {
    vek_blas_qj_sgemm_mscale(m, n, beta, c, ldc);
  }

  static void zero_desc(gemm_kernel_desc* d) { vek_blas_qj_sgemm_zero_desc(d); }
  static void load_preferred(gemm_kernel_desc* d) { vek_blas_qj_sgemm_get_optimal_kernel(d); }
  static i32 strategy_for(const args& g, gemm_kernel_desc* d) {
    return vek_blas_qj_sgemm_get_kernel_version(g.transa, g.transb, g.m, g.n, g.k, g.alpha, g.a, g.lda, g.b, g.ldb,
                                                g.beta, g.c, g.ldc, d);
  }
  static i32 engine(const args& g, i32 strategy, gemm_kernel_desc* d) {
    return vek_blas_qj_xsgemm_par(g.transa, g.transb, g.m, g.n, g.k, g.alpha, g.a, g.lda, g.b, g.ldb, g.beta, g.c,
                                  g.ldc, strategy, d);
  }

  // Packed formats of the two kernel sets (entry 0 plain, entry 1 vyr), as the packers write
  // them: an A panel of 8 rows keeps its rows in order in the plain set and holds row r in lane
  // 0, 2, 1, 3, 4, 6, 5, 7 (r = 0 .. 7) in the vyr set; the last, partial B panel of rc columns is
  // rc values wide in the plain set and 2 (rc = 1, 2) or 4 (rc = 3) wide in the vyr set.
  static i64 a_lane(i32 set, i64 r) {
    return set == 1 ? real_pack::source_lane<real_pack::a8_vyr_widths>(static_cast<int>(r)) : r;
  }
  static i64 b_tail_width(i32 set, i64 rc) {
    return set == 1 ? real_pack::vyr_b_widths::width(static_cast<int>(rc))
                    : real_pack::plain_b_widths::width(static_cast<int>(rc));
  }
};

}  // namespace vek::sgemm_engine
