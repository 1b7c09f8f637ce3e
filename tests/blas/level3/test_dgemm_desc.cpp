// Kernel descriptor of the double-precision GEMM engine: the descriptor tests shared with the
// single precision (gemm_desc_testing.hpp) bound to the double numbers, and the inert entries,
// which only the double precision exports.
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "gemm_desc_testing.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace gdt = gemm_desc_testing;

struct DgemmDescTraits {
  using value = double;
  using version_fn = decltype(vek_blas_qj_dgemm_get_kernel_version);
  static constexpr const char* precision = "double";

  static constexpr gdt::entry_numbers numbers[2] = {
      {4, 4, 4, 2, 2, 2, 2, 382},  // plain: strategies 2, 4, 8, 16, 32, 64, 256
      {4, 4, 4, 1, 4, 4, 4, 126},  // vyr: strategies 2, 4, 8, 16, 32, 64
  };
  static constexpr gdt::block_rule blocks{512, 448, 1000, 10000};

  static constexpr gdt::worked_example worked{18688, 608};  // 8 * 12 * 152 + 4096; 4 * 152
  static constexpr i64 square_request[2] = {3002624, 4133120};

  static constexpr gdt::clamp_case clamp_cases[] = {
      // Blocks that are not multiples of the register block, so that raising shows in every count.
      {510, 7, 130, 107, 10, 5, 6, 12, 8, 8},
      {510, 7, 130, 107, 100000, 100000, 100000, 512, 8, 132},  // clamped to the blocks, then raised
      {510, 7, 130, 108, 10, 5, 6, 512, 8, 132},                // full blocks whatever the problem
      {512, 10000, 152, 107, 10, 1, 300, 12, 4, 152},
      {512, 10000, 256, 107, 10, 5, 6, 12, 8, 8},               // everything clamped to the problem
      {4, 4, 4, 107, 4, 4, 4, 4, 4, 4},                         // one register block
      {512, 10000, 128, 107, 1, 1, 1, 4, 4, 4},
  };

  static constexpr gdt::strategy_case strategy_cases[] = {
      {2048, 256, 2048, 256, 4},    // 8 * 2048 * 256 = 4 MiB exactly: not greater
      {2048, 256, 5000, 5000, 4},   // n and k clamped to the blocks
      {2049, 256, 2049, 256, 2},
      {2049, 256, 2049, 1000, 2},
      {2049, 256, 2048, 256, 4},    // n below nb
      {10000, 256, 1000, 1000, 4},  // 8 * 1000 * 256
      {10000, 256, 2049, 256, 2},
      {10000, 256, 2049, 255, 4},   // k below kb: 8 * 2049 * 255 < 4 MiB
      {10000, 128, 4096, 1000, 4},
      {10000, 128, 4097, 1000, 2},
      {10000, 256, 1, 1, 4},
      {10000, 256, -1, 256, 2},     // compared unsigned: a negative product is huge
  };

  static constexpr gdt::lifecycle_case lifecycle{3000, 3000, 3000};  // 8 * 3000 * 256 bytes of B
};

}  // namespace

GEMM_DESC_TESTS(DgemmDesc, ::DgemmDescTraits)

namespace {

// ---- inert entries ----

TEST(DgemmDescInert, ReturnAtOnce) {
  const char* names[] = {"vek_blas_qj_dgemm_blk_info_0_zuf", "vek_blas_qj_dgemm_blk_info_1_zuf",
                         "vek_blas_qj_xdgemm0_1_zuf",        "vek_blas_qj_xdgemm1_1_zuf",
                         "vek_blas_qj_xdgemm0_zuf",          "vek_blas_qj_dgemm_mscale_zuf",
                         "vek_blas_qj_xsgemm0_zuf",          "vek_blas_qj_dgemm_getbufs",
                         "vek_blas_qj_dgemm_freebufs",       "vek_blas_qj_xdgemm_oxm",
                         "vek_blas_qj_xdgemm_hi_thr_oxm",    "vek_blas_qj_dgemm_blk_info_oxm",
                         "vek_blas_qj_dgemm_blk_info_hi_thr_oxm"};
  vt::NoLeakedBlocks no_leaks;
  const int64_t calls = vek_core_test_allocations();
  for (const char* name : names) vt::fn<void(void)>(name)();
  EXPECT_EQ(vek_core_test_allocations(), calls);
  EXPECT_NE(vt::kernel_or_die("vek_blas_qj_dgemm_getbufs"), vt::kernel_or_die("vek_blas_qj_dgemm_get_bufs"));
  EXPECT_NE(vt::kernel_or_die("vek_blas_qj_dgemm_freebufs"), vt::kernel_or_die("vek_blas_qj_dgemm_free_bufs"));
}

}  // namespace
