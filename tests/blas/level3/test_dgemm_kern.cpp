// Double-precision register kernels, remainder kernels and micro-kernel drivers: the kernel tests
// shared with the single precision (gemm_kern_testing.hpp) bound to the double layouts and the
// double remainder order, and the checks only the double precision has (the head rule of the
// remainder kernels, the copy the vyr kernels leave in the scratch).
//
// Double packs A in 4-row panels in natural lane order, both sets alike; its remainder kernels
// (1 to 3 rows) sum by the group scheme (two-lane accumulators, head p from the address of the
// fourth column) for every 4 columns and by the single-column scheme (blocks of eight steps,
// per-row accumulator counts 4 / 2,1 / 1,1,1) for the rest.
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "gemm_kern_testing.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace gkt = gemm_kern_testing;

// Head length from the decisive address, or -1 for sequential sums.
i64 head_of(gkt::bform f, const double* decisive) {
  if (f != gkt::bform::columns) return 0;
  const auto addr = reinterpret_cast<std::uintptr_t>(decisive);
  return addr % 16 == 0 ? 0 : addr % 8 == 0 ? 1 : -1;
}

// Group scheme: lane 0 starts at the head sum, lane 1 at 0; pairs from p below E; lane 0 + lane 1;
// then the odd last step.
template <class F>
double group_model(const F& t, i64 k, i64 p) {
  if (p < 0 || k < p + 2) return gkt::sequential_sum<double>(t, k);
  double lane0 = 0.0, lane1 = 0.0;
  for (i64 l = 0; l < p; ++l) lane0 = lane0 + t(l);
  const i64 e = k - (k - p) % 2;
  for (i64 l = p; l < e; l += 2) {
    lane0 = lane0 + t(l);
    lane1 = lane1 + t(l + 1);
  }
  double s = lane0 + lane1;
  if (e < k) s = s + t(k - 1);
  return s;
}

// Single-column scheme with nacc accumulators: pair q of every eight-step block into accumulator
// q mod nacc, the combination ((0 + 1) + (2 + 3)) or (0 + 1) lane by lane, lane 0 + lane 1, then the
// remaining steps one at a time.
template <class F>
double single_model(const F& t, i64 k, i64 p, int nacc) {
  if (p < 0 || k < p + 8) return gkt::sequential_sum<double>(t, k);
  double lane[4][2] = {};
  for (i64 l = 0; l < p; ++l) lane[0][0] = lane[0][0] + t(l);
  const i64 e = k - (k - p) % 8;
  for (i64 l0 = p; l0 < e; l0 += 8)
    for (int q = 0; q < 4; ++q) {
      lane[q % nacc][0] = lane[q % nacc][0] + t(l0 + 2 * q);
      lane[q % nacc][1] = lane[q % nacc][1] + t(l0 + 2 * q + 1);
    }
  double x[2];
  for (int h = 0; h < 2; ++h)
    x[h] = nacc == 4 ? (lane[0][h] + lane[1][h]) + (lane[2][h] + lane[3][h])
           : nacc == 2 ? lane[0][h] + lane[1][h]
                       : lane[0][h];
  double s = x[0] + x[1];
  for (i64 l = e; l < k; ++l) s = s + t(l);
  return s;
}

int accumulators(i64 rows, i64 i) { return rows == 1 ? 4 : (rows == 2 && i == 0 ? 2 : 1); }

struct DgemmKernTraits {
  using value = double;
  using register_fn = decltype(vek_blas_qj_dgemm_ker0_0);
  using remainder_fn = decltype(vek_blas_qj_dgemm_ker0_pst);
  using driver_fn = decltype(vek_blas_qj_dgemm_ker0);
  using gemm_fn = decltype(vek_blas_qj_dgemm_pst);
  static constexpr const char* precision = "double";

  static constexpr i64 panel_rows = 4;
  static int lane(gkt::set, i64 r) { return int(r); }
  static double missing_row_pad() { return 0.0; }

  static constexpr i64 max_remainder_rows = 3;
  static constexpr i64 remainder_depth_max = 20;  // group: k >= p + 2; single: k >= p + 8, blocks of 8
  static constexpr bool remainder_refuses_more_rows = false;
  static bool remainder_skip(i64, i64, i64) { return false; }
  static constexpr gkt::b_case b_cases[] = {
      {gkt::bform::packed, 0, 0},     {gkt::bform::columns, 0, 0},    {gkt::bform::columns, 8, 0},
      {gkt::bform::columns, 0, 1},    {gkt::bform::columns, 8, 1},    {gkt::bform::columns, 4, 0},  // 4: not 8-aligned
      {gkt::bform::columns, 4, 1},    {gkt::bform::transposed, 0, 0}, {gkt::bform::transposed, 8, 3},
  };

  static constexpr gkt::c_place c_places[6] = {{0, 0}, {0, 4}, {8, 0}, {8, 2}, {0, 1}, {8, 3}};
  static constexpr i64 driver_rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  static constexpr i64 driver_depths[] = {1, 3, 4, 5, 8, 9, 13};
  static constexpr i64 beta_nan_rows[] = {3, 4, 7};
  static constexpr size_t driver_scratch_extra = 4096;

  // The group scheme for columns in whole groups of 4 (head from the group's fourth column), the
  // single-column scheme for the rest (head from the column itself).
  template <class F>
  static double remainder_sum(const F& t, i64 kk, i64 rows, i64 i, i64 j, i64 n, gkt::bform f,
                              const gkt::callers_b<double>* cb) {
    const bool columns = f == gkt::bform::columns;
    if (j < n / 4 * 4) return group_model(t, kk, columns ? head_of(f, cb->address(0, j / 4 * 4 + 3)) : 0);
    return single_model(t, kk, columns ? head_of(f, cb->address(0, j)) : 0, accumulators(rows, i));
  }
};

}  // namespace

GEMM_KERN_TESTS(DgemmKern, ::DgemmKernTraits)

namespace {

using gkt::set;

// The vyr kernels that copy the caller's B leave in the scratch the copy of the last slice, in
// the packed layout of its width: 4 values per step for 4 or 3 columns, 2 for 2 or 1, pads and
// the steps k .. kpad-1 at +0.0. The packed-B vyr kernels need no scratch at all.
TEST(DgemmKernRegister, VyrScratchHoldsTheLastSlice) {
  vt::Rng rng(11);
  for (i64 n : {4, 5, 6, 7, 8})
    for (i64 k : {1, 5, 8}) {
      const auto o = gkt::make_operands<double>(4, n, k, rng);
      const gkt::packed_a<DgemmKernTraits> pa(set::vyr, o, 0);
      const gkt::callers_b<double> cb(o, false, 2, 0);
      const i64 kpad = gkt::round4(k), m = 4, lda = pa.L;
      const i64 j0 = (n - 1) / 4 * 4, rc = n - j0, w = rc == 3 || rc == 4 ? 4 : 2;
      gkt::Scratch<double> work(32 * kpad);
      gkt::c_matrix<double> c(4, n, 4, 0, rng);
      const char tb = 'T';
      VEK_FN(vek_blas_qj_dgemm_vyr_ker0_1_0)(nullptr, &tb, &m, &n, &k, nullptr, pa.buf.data(), &lda, cb.buf.data(),
                                             &cb.ldb, nullptr, c.data(), &c.ldc, work.data());
      for (i64 r = 0; r < kpad; ++r)
        for (i64 q = 0; q < w; ++q)
          EXPECT_BITEQ(work.get(w * r + q), q < rc ? o.B(r, j0 + q) : 0.0) << "n=" << n << " k=" << k;
      EXPECT_TRUE(work.intact());
      // Packed B, no scratch.
      const gkt::packed_b<double> pb(set::vyr, o, 0);
      const i64 ldb = pb.L;
      VEK_FN(vek_blas_qj_dgemm_vyr_ker0_0_1)(nullptr, nullptr, &m, &n, &kpad, nullptr, pa.buf.data(), &lda,
                                             pb.buf.data(), &ldb, nullptr, c.data(), &c.ldc, nullptr);
      EXPECT_TRUE(c.outside_intact());
    }
}

// The worked examples of the head rule, k = 5: with the fourth column at 8 mod 16 the group sum
// is (((0 + t0) + t1) + t3) + ((0 + t2) + t4); at a multiple of 16, (((0 + t0) + t2) + ((0 + t1) +
// t3)) + t4. Values are chosen so that the two orders round differently.
TEST(DgemmKernRemainder, HeadFollowsTheFourthColumn) {
  const double t[5] = {1.0, 1e-16, 1.0, -1.0, 3e-16};
  for (size_t offset : {size_t{0}, size_t{8}}) {
    // One row, four columns; ldb = 6 keeps every column's alignment equal to the first one's.
    gkt::operands<double> o{1, 4, 5, std::vector<double>(5, 1.0), std::vector<double>(20)};
    for (i64 j = 0; j < 4; ++j)
      for (i64 l = 0; l < 5; ++l) o.b[l + j * 5] = t[l];
    const gkt::packed_a<DgemmKernTraits> pa(set::plain, o, 0);
    const gkt::callers_b<double> cb(o, true, 1, offset);
    vt::Rng rng(1);
    gkt::c_matrix<double> c(1, 4, 1, 0, rng, true);
    const i64 rows = 1, n = 4, k = 5, ldb = cb.ldb;
    const double beta = 0.0;
    const char tb = 'N';
    VEK_FN(vek_blas_qj_dgemm_ker0_pst)(nullptr, &tb, &rows, &n, &k, nullptr, pa.buf.data(), nullptr, cb.buf.data(), &ldb,
                                       &beta, c.data(), &c.ldc, 3);
    const bool fourth_off16 = reinterpret_cast<std::uintptr_t>(cb.address(0, 3)) % 16 == 8;
    const double want = fourth_off16 ? (((0.0 + t[0]) + t[1]) + t[3]) + ((0.0 + t[2]) + t[4])
                                     : (((0.0 + t[0]) + t[2]) + ((0.0 + t[1]) + t[3])) + t[4];
    for (i64 j = 0; j < 4; ++j) EXPECT_BITEQ(c.at(0, j), want) << "offset " << offset;
  }
}

}  // namespace
