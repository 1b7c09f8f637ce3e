// Single-precision register kernels, remainder kernels and micro-kernel drivers: the kernel tests
// shared with the double precision (gemm_kern_testing.hpp) bound to the single layouts, and the
// check only the single precision has (a remainder reads the lanes of its own rows only).
//
// Single packs A in 8-row panels, in natural lane order in the plain set and 0 2 1 3 4 6 5 7 in
// the vyr set; its remainder kernels (1 to 7 rows) take the products one at a time in increasing
// step, like the register kernels, over the depth they are given.
#include <cmath>
#include <limits>

#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "gemm_kern_testing.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace gkt = gemm_kern_testing;

struct SgemmKernTraits {
  using value = float;
  using register_fn = decltype(vek_blas_qj_sgemm_ker0_0);
  using remainder_fn = decltype(vek_blas_qj_sgemm_ker0_pst);
  using driver_fn = decltype(vek_blas_qj_sgemm_ker0);
  using gemm_fn = decltype(vek_blas_qj_sgemm_pst);
  static constexpr const char* precision = "single";

  static constexpr i64 panel_rows = 8;
  static int lane(gkt::set s, i64 r) {
    constexpr int vyr_order[8] = {0, 2, 1, 3, 4, 6, 5, 7};
    return s == gkt::set::plain ? int(r) : vyr_order[r];
  }
  // The lanes of missing rows hold NaN: the kernels must not let them reach C.
  static float missing_row_pad() { return std::numeric_limits<float>::quiet_NaN(); }

  static constexpr i64 max_remainder_rows = 7;
  static constexpr i64 remainder_depth_max = 13;
  static constexpr bool remainder_refuses_more_rows = true;
  // A third of the larger depths is enough.
  static bool remainder_skip(i64 rows, i64 n, i64 k) { return (rows + n + k) % 3 == 0 && k > 4; }
  static constexpr gkt::b_case b_cases[] = {
      {gkt::bform::packed, 0, 0},     {gkt::bform::columns, 0, 0},     {gkt::bform::columns, 4, 1},
      {gkt::bform::columns, 8, 3},    {gkt::bform::columns, 12, 0},    {gkt::bform::transposed, 0, 0},
      {gkt::bform::transposed, 4, 3},
  };

  static constexpr gkt::c_place c_places[6] = {{0, 0}, {0, 4}, {4, 0}, {8, 4}, {12, 1}, {0, 2}};
  static constexpr i64 driver_rows[] = {1, 5, 7, 8, 9, 13, 15, 16, 23};
  static constexpr i64 driver_depths[] = {1, 3, 4, 5, 8, 13};
  static constexpr i64 beta_nan_rows[] = {7, 8, 13};
  static constexpr size_t driver_scratch_extra = 0;

  template <class F>
  static float remainder_sum(const F& t, i64 kk, i64, i64, i64, i64, gkt::bform, const gkt::callers_b<float>*) {
    return gkt::sequential_sum<float>(t, kk);
  }
};

}  // namespace

GEMM_KERN_TESTS(SgemmKern, ::SgemmKernTraits)

namespace {

// The lanes a remainder of r rows uses are those of its rows only: with every other lane of the
// panel infinite, r = 2 uses lanes 0 and 2 (vyr) or 0 and 1 (plain), and so on.
TEST(SgemmKernRemainder, ReadsOnlyTheLanesOfItsRows) {
  vt::Rng rng(23);
  for (const gkt::remainder_kernel& rk : gkt::remainder_kernels)
    for (i64 rows = 1; rows <= 7; ++rows) {
      const auto o = gkt::make_operands<float>(rows, 5, 4, rng);
      const gkt::packed_a<SgemmKernTraits> pa(rk.s, o, 0, std::numeric_limits<float>::infinity());
      const gkt::packed_b<float> pb(rk.s, o, 0);
      const i64 n = 5, k = 4, ldb = pb.L;
      const float beta = 0.0f;
      gkt::c_matrix<float> c(rows, n, rows, 0, rng);
      gkt::op<SgemmKernTraits, SgemmKernTraits::remainder_fn>(rk.suffix)(
          nullptr, nullptr, &rows, &n, &k, nullptr, pa.buf.data(), nullptr, pb.buf.data(), &ldb, &beta, c.data(),
          &c.ldc, 2);
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < rows; ++i) {
          EXPECT_TRUE(std::isfinite(c.at(i, j))) << rk.suffix << " rows=" << rows;
          EXPECT_BITEQ(c.at(i, j), gkt::register_model(pa, i, o, j, k, true, 0.0f)) << rk.suffix << " rows=" << rows;
        }
      EXPECT_TRUE(c.outside_intact());
    }
}

}  // namespace
