// The three-array general product dcsr1ng__f__gemvout_par: its grouped row sums bit for bit,
// the reference gemv, both builds, both position bases, disjoint shares and threaded runs, and y
// overwritten without being read.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "csr_testing.hpp"

namespace {

using namespace csr_testing;

using gemv64 = void(const int64_t*, const int64_t*, const int64_t*, const int64_t*, const double*, const double*,
                    const int64_t*, const int64_t*, const int64_t*, const double*, double*, const double*);
using gemv32 = void(const int32_t*, const int32_t*, const int32_t*, const int32_t*, const double*, const double*,
                    const int32_t*, const int32_t*, const int32_t*, const double*, double*);

// Row r occupies the entries from row_pointers[r - 1] up to but not including row_pointers[r],
// both measured from row_pointers[0]. Only the pointers carry the base; column numbers stay
// one-based whatever the base is.
struct three_array {
  std::vector<i64> row_pointers;  // m + 1
  std::vector<i64> cols;
  std::vector<double> values;
};

// The four-array matrix A as row pointers (its rows are contiguous) with base b.
three_array pack(const csr<double>& A, i64 b) {
  // Columns and values are copied unshifted, so an A with base 1 and row starts 1, 4 gives
  // pointers 0, 3 for b = 0 and 7, 10 for b = 7 over the same entries.
  three_array t{{}, A.cols, A.values};
  for (i64 r = 0; r < A.m; ++r) t.row_pointers.push_back(A.row_begin[r] - A.base() + b);
  // The closing pointer comes from the end of the last row, so A must have at least one row.
  t.row_pointers.push_back(A.row_end[A.m - 1] - A.base() + b);
  // A matrix without entries gets one dummy so that data() points at real storage. The row
  // pointers are already built, so no row covers it.
  if (t.cols.empty()) t.cols.push_back(1), t.values.push_back(0);
  return t;
}

// Groups of four as ((a + b) + c) + d added to the row sum, then the grouped remainder.
double model_row(const three_array& t, i64 r, const double* x) {
  // r is one-based and p0 is a zero-based offset: with pointers 7, 10, 15, row 2 has p0 = 10 - 7 =
  // 3 and k = 5.
  const i64 p0 = t.row_pointers[r - 1] - t.row_pointers[0], k = t.row_pointers[r] - t.row_pointers[r - 1];
  auto P = [&](i64 j) { return t.values[p0 + j] * x[t.cols[p0 + j] - 1]; };
  double s = 0;
  i64 j = 0;
  // Floating-point addition is not associative, so the parentheses are part of the expected result
  // and must not be simplified.
  for (; j + 4 <= k; j += 4) s = s + (((P(j) + P(j + 1)) + P(j + 2)) + P(j + 3));
  // j is not advanced after the loop, so at most one of these three cases applies. A row of 7 adds
  // one group of four, then one group of three.
  if (k - j == 3) s = s + ((P(j) + P(j + 1)) + P(j + 2));
  if (k - j == 2) s = s + (P(j) + P(j + 1));
  if (k - j == 1) s = s + P(j);
  return s;
}

// Rows first to last are one-based and inclusive, and y is the start of the whole vector even for
// a partial share.
void call(int bits, const three_array& t, i64 first, i64 last, const double* x, double* y) {
  if (bits == 64) {
    auto* f = vt::fn<gemv64>("vek_spblas_qj_dcsr1ng__f__gemvout_par");
    const int64_t a = first, b = last;
    // The null arguments make the call depend on the kernel not reading through them. The 64-bit
    // signature has one more trailing argument than the 32-bit one.
    f(&a, &b, nullptr, nullptr, nullptr, t.values.data(), t.cols.data(), t.row_pointers.data(), nullptr, x, y, nullptr);
  } else {
    auto* f = vt::fn<gemv32>("vek_spblas_lp64_qj_dcsr1ng__f__gemvout_par");
    const int32_t a = static_cast<int32_t>(first), b = static_cast<int32_t>(last);
    const auto c = narrow<int32_t>(t.cols), rp = narrow<int32_t>(t.row_pointers);
    f(&a, &b, nullptr, nullptr, nullptr, t.values.data(), c.data(), rp.data(), nullptr, x, y);
  }
}

TEST(CsrGemvout, GroupedSumsOracleBuildsBases) {
  vt::Rng rng(17);
  gen_options o;
  o.m = 60, o.n = 45, o.min_len = 0, o.max_len = 13, o.duplicates = true, o.sorted = false;
  const auto A = random_csr<double>(o, rng);
  const auto x = random_vector<double>(rng, A.n);
  const auto t1 = pack(A, 1), t0 = pack(A, 0), t7 = pack(A, 7);
  std::vector<double> want(A.m);
  // One expected vector serves all three bases, because the model takes offsets relative to the
  // first pointer.
  for (i64 r = 1; r <= A.m; ++r) want[r - 1] = model_row(t1, r, x.data());
  for (int bits : {64, 32})
    for (const three_array* t : {&t1, &t0, &t7}) {
      vt::Guarded<double> y(A.m);
      // NaN survives addition and even multiplication by zero, so an old y value entering a sum
      // would show in the result.
      y.assign(std::vector<double>(A.m, std::numeric_limits<double>::quiet_NaN()));  // never read
      call(bits, *t, 1, A.m, x.data(), y.data());
      ASSERT_TRUE(y.canaries_intact());
      EXPECT_TRUE(same_bits_all(y.data(), want.data(), A.m)) << bits << "-bit, base " << t->row_pointers[0];
    }
  std::vector<double> ref(A.m, 0.0);
  const auto D = dense(A);
  ref_gemv<double>('N', A.m, A.n, 1.0, D, x.data(), 0.0, ref.data());
  // The reference may add in a different order, so it is compared within error bounds rather than
  // bit for bit.
  EXPECT_TRUE(within(want.data(), ref.data(), bounds(D, A.m, A.n, x.data(), 1.0, 0.0, (const double*)nullptr), A.m));
}

// Rows of 0..5 entries and one of 8, each sum stated by hand from its grouping.
TEST(CsrGemvout, RowLengthsByHand) {
  // 1e-16 is less than half the spacing of doubles just above 1, so 1.0 + 1e-16 gives 1.0 and the
  // order of additions becomes visible.
  const double v[] = {1.0, 1e-16, -1.0, 1e-16, 3e-16};
  std::vector<std::vector<std::pair<i64, double>>> rows;
  for (int k = 0; k <= 5; ++k) {
    rows.emplace_back();
    for (int j = 0; j < k; ++j) rows.back().push_back({j + 1, v[j]});
  }
  // 8 entries: 1, 0, 0, 0 | 1e-16, 1e-16, 0, 0. Grouped: 1 + 2e-16 rounds up; left to right the
  // two small terms would each vanish.
  rows.push_back({{1, 1.0}, {2, 0.0}, {3, 0.0}, {4, 0.0}, {5, 1e-16}, {1, 1e-16}, {2, 0.0}, {3, 0.0}});
  const auto A = from_rows<double>(5, rows);
  const std::vector<double> x(5, 1.0);
  const auto t = pack(A, 1);
  std::vector<double> y(7, std::numeric_limits<double>::quiet_NaN());
  call(64, t, 1, 7, x.data(), y.data());
  // This gives 1e-16, whereas pairing as (1 + 1e-16) + (-1 + 1e-16) would give about 1.11e-16.
  const double g4 = ((1.0 + 1e-16) + -1.0) + 1e-16;
  const double want[] = {0.0, 0.0 + 1.0, 0.0 + (1.0 + 1e-16), 0.0 + ((1.0 + 1e-16) + -1.0), 0.0 + g4, (0.0 + g4) + 3e-16,
                         1.0 + ((1e-16 + 1e-16) + 0.0) + 0.0};
  for (int k = 0; k < 7; ++k) EXPECT_BITEQ(y[k], want[k]) << "row " << k + 1;
  EXPECT_NE(y[6], 1.0);
}

TEST(CsrGemvout, SharesAndThreadsAreOneCall) {
  vt::Rng rng(23);
  gen_options o;
  o.m = 70, o.n = 30, o.min_len = 0, o.max_len = 9;
  const auto A = random_csr<double>(o, rng);
  const auto x = random_vector<double>(rng, A.n);
  const auto t = pack(A, 1);
  // The -1.0 fill exposes a row that no share writes, unless its true sum happens to be -1.
  std::vector<double> whole(A.m), parts(A.m, -1.0);
  call(64, t, 1, A.m, x.data(), whole.data());
  // The four shares cover rows 1 to 70 once each, including two of a single row. They run the
  // 32-bit build against the 64-bit whole, so agreement also ties the builds together.
  for (auto [f, l] : {std::pair<i64, i64>{1, 9}, {10, 10}, {11, 69}, {70, 70}}) call(32, t, f, l, x.data(), parts.data());
  EXPECT_TRUE(same_bits_all(whole.data(), parts.data(), A.m));
  // empty share: nothing written
  std::vector<double> y(A.m, 4.0);
  // first = 5 with last = 4 describes an empty range.
  call(64, t, 5, 4, x.data(), y.data());
  for (double v : y) EXPECT_EQ(v, 4.0);
  // threaded, both builds
  for (int bits : {64, 32}) {
    std::vector<double> thr(A.m, 0.0);
    const int64_t m64 = A.m, n64 = A.n;
    const int32_t m32 = static_cast<int32_t>(A.m), n32 = static_cast<int32_t>(A.n);
    // The narrowed copies are named so that they outlive the run that receives their pointers.
    const auto c32 = narrow<int32_t>(t.cols), rp32 = narrow<int32_t>(t.row_pointers);
    void* k = bits == 64 ? vt::kernel_or_die("vek_spblas_qj_dcsr1ng__f__gemvout_par")
                         : vt::kernel_or_die("vek_spblas_lp64_qj_dcsr1ng__f__gemvout_par");
    const double one = 1.0;
    // The index width passed must match the type of the size, column and row pointer arrays and
    // the kernel looked up above.
    int rc = bits == 64 ? vek_core_spblas_mv_run(k, VEK_SPBLAS_MV_GATHER3, 'd', 64, 5, &m64, &n64, &one, t.values.data(),
                                                 t.cols.data(), t.row_pointers.data(), nullptr, x.data(), thr.data(), &one)
                        : vek_core_spblas_mv_run(k, VEK_SPBLAS_MV_GATHER3, 'd', 32, 5, &m32, &n32, &one, t.values.data(),
                                                 c32.data(), rp32.data(), nullptr, x.data(), thr.data(), &one);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(same_bits_all(whole.data(), thr.data(), A.m)) << bits;
  }
}

}  // namespace
