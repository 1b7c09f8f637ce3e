// Dense-CSR in both directions, both integer builds: the parts on tall and wide arrays, the zero
// test, count mode, capacity stops reported as the one-based row in every part and base, the
// base of row_pointers[0], the column check of the way back, and dense positions past 2^31 in the
// 32-bit build.
#include <sys/mman.h>

#include <cmath>
#include <limits>

#include "conversions_testing.hpp"

namespace {

using namespace conv_testing;

template <class B>
class DnsCsr : public ::testing::Test {};
using Builds = ::testing::Types<ilp64, lp64>;
TYPED_TEST_SUITE(DnsCsr, Builds);

// 4 x 3 row-major, lda 3: every element nonzero (1 .. 12).
std::vector<double> full4x3() {
  std::vector<double> d(12);
  for (int k = 0; k < 12; ++k) d[k] = k + 1;
  return d;
}

TYPED_TEST(DnsCsr, PartsOfATallArray) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::dns();
  auto d = full4x3();
  const I m = 4, n = 3, lda = 3;
  struct row {
    long long part;
    std::vector<long long> ia;
  };
  const row table[] = {{0, {0, 1, 3, 6, 9}}, {1, {0, 3, 5, 6, 6}}, {2, {0, 3, 6, 9, 12}}};
  for (const row& r : table) {
    std::vector<I> ia(5, -1), ja(12, -1), info(1, -9);
    std::vector<double> a(12, -1);
    auto j = job<I>({0, 0, 0, r.part, 12, 1});
    f(j.data(), &m, &n, d.data(), &lda, a.data(), ja.data(), ia.data(), info.data());
    EXPECT_EQ(info[0], 0);
    EXPECT_EQ(wide(ia), r.ia) << "part " << r.part;
    // count mode with capacity 0: the same pointers, nothing else.
    std::vector<I> ia2(5, -1), ja2(12, -1);
    auto c = job<I>({0, 0, 0, r.part, 0, 0});
    f(c.data(), &m, &n, d.data(), &lda, nullptr, ja2.data(), ia2.data(), info.data());
    EXPECT_EQ(wide(ia2), r.ia);
    EXPECT_EQ(wide(ja2), std::vector<long long>(12, -1));
  }
}

// Capacity stops: row r + 1 in every part and base (a stop in row 0 is 1, never the 0 of success).
TYPED_TEST(DnsCsr, CapacityStops) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::dns();
  auto d = full4x3();
  const I m = 4, n = 3, lda = 3;
  struct row {
    long long base, part, capacity, status;
    long long written;  // pointers written: row_pointers[0 .. r]
  };
  const row table[] = {
      {1, 2, 9, 4, 4}, {1, 0, 3, 3, 3}, {0, 2, 1, 1, 1}, {0, 0, 0, 1, 1}, {1, 1, 5, 3, 3},
      {0, 2, 12, 0, 5}, {1, 0, 6, 4, 4}, {0, 0, 5, 3, 3},
  };
  for (const row& r : table) {
    SCOPED_TRACE("base " + std::to_string(r.base) + " part " + std::to_string(r.part) + " capacity " +
                 std::to_string(r.capacity));
    std::vector<I> ia(5, -1), ja(12, -1), info(1, -9);
    std::vector<double> a(12, -1);
    auto j = job<I>({0, 0, r.base, r.part, r.capacity, 1});
    f(j.data(), &m, &n, d.data(), &lda, a.data(), ja.data(), ia.data(), info.data());
    EXPECT_EQ(info[0], r.status);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(ia[k] == -1, k >= r.written) << "pointer " << k;
    const long long stored = std::min<long long>(r.capacity, 12);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(ja[k] == -1, k >= stored) << "column " << k;
  }
}

TYPED_TEST(DnsCsr, ZeroTestAndBases) {
  using I = typename TypeParam::index;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  {
    auto* f = api<double, I>::dns();
    std::vector<double> d = {-0.0, nan, 0.0, 2.0};
    const I m = 2, n = 2, lda = 2;
    std::vector<I> ia(3, -1), ja(4, -1), info(1, -9);
    std::vector<double> a(4, -1);
    // job[2] = 7 reads as one-based, row_pointers[0] included.
    auto j = job<I>({0, 1, 7, 2, 4, 1});
    f(j.data(), &m, &n, d.data(), &lda, a.data(), ja.data(), ia.data(), info.data());
    // column-major: (0,0) = -0.0 and (0,1) = 0.0 dropped, (1,0) = NaN and (1,1) = 2 kept.
    EXPECT_EQ(wide(ia), (std::vector<long long>{1, 1, 3}));
    EXPECT_EQ(std::vector<long long>(ja.begin(), ja.begin() + 2), (std::vector<long long>{1, 2}));
    EXPECT_TRUE(vt::same_bits(a[0], nan));
  }
  {
    auto* f = api<vek_complex16, I>::dns();
    std::vector<vek_complex16> d = {{0.0, -0.0}, {-0.0, 0.0}, {0.0, nan}, {0.0, 1.0}};
    const I m = 1, n = 4, lda = 1;
    std::vector<I> ia(2, -1), ja(4, -1), info(1, -9);
    std::vector<vek_complex16> a(4, vek_complex16{-1, -1});
    auto j = job<I>({0, 0, 0, 2, 4, 1});
    const I row_lda = 4;
    f(j.data(), &m, &n, d.data(), &row_lda, a.data(), ja.data(), ia.data(), info.data());
    (void)lda;
    EXPECT_EQ(wide(ia), (std::vector<long long>{0, 2}));
    EXPECT_EQ(std::vector<long long>(ja.begin(), ja.begin() + 2), (std::vector<long long>{2, 3}));
    EXPECT_TRUE(vt::same_bits(a[0], d[2]));
  }
}

TYPED_TEST(DnsCsr, EmptyShapesAndSelectors) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::dns();
  const I zero = 0, three = 3, lda = 3;
  std::vector<I> ia(4, -1), info(1, -9);
  auto j = job<I>({0, 0, 1, 2, 0, 1});
  f(j.data(), &zero, &three, nullptr, &lda, nullptr, nullptr, ia.data(), info.data());
  EXPECT_EQ(wide(ia), (std::vector<long long>{1, -1, -1, -1}));
  EXPECT_EQ(info[0], 0);
  std::vector<double> d(9, 1.0);
  f(j.data(), &three, &zero, d.data(), &lda, nullptr, nullptr, ia.data(), info.data());
  EXPECT_EQ(wide(ia), (std::vector<long long>{1, 1, 1, 1}));
  // An unknown part (5): only the first pointer; entry 0 = 2: only the status.
  std::vector<I> ia2(4, -1);
  auto bad_part = job<I>({0, 0, 0, 5, 0, 1});
  f(bad_part.data(), &three, &three, d.data(), &lda, nullptr, nullptr, ia2.data(), info.data());
  EXPECT_EQ(wide(ia2), (std::vector<long long>{0, -1, -1, -1}));
  info[0] = -9;
  auto none = job<I>({2, 0, 0, 2, 0, 1});
  f(none.data(), &three, &three, d.data(), &lda, nullptr, nullptr, ia2.data(), info.data());
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(d, std::vector<double>(9, 1.0));
}

TYPED_TEST(DnsCsr, BackToDense) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::dns();
  // 3 x 3, base 1: (0,2)=5 (2,0)=6 (2,0)=8 later, upper part, column-major lda 4.
  std::vector<I> ia = ints<I>({1, 2, 2, 4}), ja = ints<I>({3, 1, 1});
  std::vector<double> a = {5, 6, 8};
  const I m = 3, n = 3, lda = 4;
  std::vector<I> info(1, -9);
  for (long long part : {1, 5}) {
    std::vector<double> d(12, 9.0);
    auto j = job<I>({1, 1, 1, part});
    f(j.data(), &m, &n, d.data(), &lda, a.data(), ja.data(), ia.data(), info.data());
    EXPECT_EQ(info[0], 0);
    EXPECT_EQ(d[0 + 2 * 4], 5.0);
    EXPECT_EQ(d[2 + 0 * 4], 8.0) << "the later of two entries";
    EXPECT_EQ(d[1 + 0 * 4], part == 1 ? 9.0 : 9.0) << "below the diagonal keeps its content";
    EXPECT_EQ(d[1 + 1 * 4], part == 1 ? 0.0 : 9.0);
    EXPECT_EQ(d[3], 9.0) << "past m in the column";
  }
  // A column outside the matrix: row r + 1, the rows before written, nothing after.
  std::vector<I> bad = ints<I>({3, 4, 1});
  std::vector<double> d(12, 9.0);
  auto j = job<I>({1, 0, 1, 2});
  f(j.data(), &m, &n, d.data(), &lda, a.data(), bad.data(), ia.data(), info.data());
  EXPECT_EQ(info[0], 3);
  EXPECT_EQ(d[0 * 3 + 2], 5.0);
  EXPECT_EQ(d[2 * 3 + 0], 0.0);
}

// Dense positions r * lda + c past 2^31 elements: the 32-bit build reaches them (the array is
// reserved, only a few pages touched).
TYPED_TEST(DnsCsr, PositionsBeyondThirtyTwoBits) {
  using I = typename TypeParam::index;
  if (std::getenv("VEK_EMULATED")) GTEST_SKIP() << "large reservations under emulation";
  const size_t lda = size_t{1} << 30, bytes = 3 * lda * sizeof(float);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) GTEST_SKIP() << "no address space for the reservation";
  float* d = static_cast<float*>(p);
  d[2 * lda + 1] = 4.0f;
  d[0] = 1.0f;
  auto* f = api<float, I>::dns();
  const I m = 3, n = 2, ld = static_cast<I>(lda);
  std::vector<I> ia(4, -1), ja(6, -1), info(1, -9);
  std::vector<float> a(6, -1);
  auto j = job<I>({0, 0, 0, 2, 6, 1});
  f(j.data(), &m, &n, d, &ld, a.data(), ja.data(), ia.data(), info.data());
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(wide(ia), (std::vector<long long>{0, 1, 1, 2}));
  EXPECT_EQ(a[1], 4.0f);
  d[2 * lda + 1] = 0.0f;
  auto back = job<I>({1, 0, 0, 5});
  f(back.data(), &m, &n, d, &ld, a.data(), ja.data(), ia.data(), info.data());
  EXPECT_EQ(d[2 * lda + 1], 4.0f);
  munmap(p, bytes);
}

}  // namespace
