// The single-precision GEMM loop engine, vek_blas_qj_xsgemm_par, in its eight loop strategies, and
// its entry: the tests shared with the double precision (gemm_engine_testing.hpp) bound to the
// single numbers. The single precision describes its packed layout, so its engine is also run on
// the model micro-kernel (every row bit for bit).
#include <cstddef>

#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "blas/kernel/qj/level3/small/small_gemm.h"
#include "gemm_engine_testing.hpp"

namespace {

using vt::i64;
namespace get = gemm_engine_testing;

struct SgemmEngineTraits {
  using value = float;
  using par_fn = decltype(vek_blas_qj_xsgemm_par);
  using gemm_fn = decltype(vek_blas_qj_sgemm_pst);
  using entry_fn = decltype(vek_blas_qj_xsgemm);
  using small_fn = decltype(vek_blas_qj_sgemm_sm_01_10);
  using mscale_fn = decltype(vek_blas_qj_sgemm_mscale);
  using version_fn = decltype(vek_blas_qj_sgemm_get_kernel_version);
  static constexpr const char* precision = "single";

  static constexpr i64 mr = 8;
  static constexpr i64 dist_granule = 32;
  static constexpr double tiny = 1e-37;

  static constexpr bool model_kernel = true;
  // The lane of row r (0 .. 7) inside an 8-row A panel: the vyr set exchanges rows 1 and 2 and
  // rows 5 and 6.
  static i64 a_lane(int set, i64 r) {
    if (set == 1 && r % 4 == 1) return r + 1;
    if (set == 1 && r % 4 == 2) return r - 1;
    return r;
  }
  // Width of the packed B panel that holds the last rc < 4 columns.
  static i64 b_tail_width(int set, i64 rc) { return set == 1 ? (rc == 3 ? 4 : 2) : rc; }

  static constexpr i64 min_m[2] = {8, 8}, min_n[2] = {2, 4}, min_k[2] = {2, 4};

  static constexpr get::Case strategy_cases[] = {
      // ta   tb   m   n    k   alpha  beta  pad off  mb  nb  kb
      {'N', 'N', 5, 3, 7, 1.5, 0.5, 0, 0, 0, 0, 0},          // below the minimum rows (8)
      {'n', 't', 8, 4, 4, 1.0, 1.0, 0, 0, 0, 0, 0},          // one register block
      {'t', 'n', 9, 9, 13, -1.25, 2.0, 1, 4, 8, 8, 8},       // several blocks, the last ones partial
      {'T', 'c', 45, 23, 29, 0.75, -0.5, 3, 12, 24, 8, 12},  // remainders everywhere, C off by 12 bytes
      {'C', 'N', 40, 17, 19, 2.0, 0.0, 0, 8, 16, 8, 16},     // depth kb + 3, beta 0 and NaN in C
      {'N', 'T', 20, 13, 300, 1.0, 0.25, 2, 0, 0, 0, 0},     // depth beyond the chosen block (152)
      {'N', 't', 17, 6, 140, 0.5, 1.0, 1, 4, 0, 0, 128},     // depth kb + 12 with the drivers' block
      {'n', 'n', 16, 6, 1, 0.5, 1.0, 0, 8, 0, 0, 0},         // depth 1, below every minimum depth
      {'N', 'n', 9, 7, 11, 0.0, 3.0, 0, 0, 8, 4, 4},         // alpha 0
      {'t', 'T', 24, 11, 33, -0.5, -0.0, 1, 4, 8, 4, 8},     // beta -0, many depth blocks
      {'N', 'N', 13, 10, 0, 1.0, 2.0, 0, 0, 0, 0, 0},        // no depth at all
  };
  static constexpr int refused_cases[] = {3, 5};

  static constexpr i64 preset_mb = 16;
  static constexpr get::ReuseShape reuse_shapes[] = {
      {37, 21, 19, 16, 8, 16},    // M > mb, N > nb, K = kb + 3
      {43, 30, 35, 16, 12, 8},    // many blocks in every direction
      {45, 7, 131, 0, 0, 128},    // the chosen mb (1024 or more) holds every row
      {33, 13, 131, 16, 8, 128},  // K = kb + 3 with the depth block of the drivers
      {24, 9, 259, 8, 4, 0},      // the chosen depth block (132): 132 + 127
  };
  static constexpr i64 row_block = 1024;
  static constexpr size_t c_offsets[] = {0, 4, 8, 12};

  static constexpr get::EntryShape entry_shapes[] = {
      {'N', 'T', 10, 10, 10, 1.5, 1.0, 1, 4},  {'N', 'T', 10, 10, 1, 1.5, 1.0, 1, 4},
      {'N', 'T', 11, 10, 10, 1.5, 1.0, 1, 4},  {'N', 'T', 10, 11, 10, 1.5, 1.0, 1, 4},
      {'N', 'T', 10, 10, 11, 1.5, 1.0, 1, 4},  {'N', 'T', 10, 10, 10, 1.5, 0.99, 1, 4},
      {'N', 'T', 8, 4, 4, 1.5, 0.0, 1, 4},     {'N', 'T', 7, 12, 12, 1.5, 0.5, 1, 4},
      {'N', 'T', 16, 3, 12, 1.5, 1.0, 1, 4},   {'N', 'T', 16, 12, 3, 1.5, 2.0, 1, 4},
      {'c', 'n', 61, 37, 300, 0.25, -0.5, 0, 0},  // two depth blocks
  };
  static constexpr i64 b_limit_columns = 4096;  // 4 * 4096 * 256 bytes = 4 MiB
};

}  // namespace

GEMM_ENGINE_TESTS(SgemmEngine, ::SgemmEngineTraits)
