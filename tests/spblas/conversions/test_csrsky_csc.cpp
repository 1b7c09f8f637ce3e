// CSR-skyline and CSR-CSC, both integer builds. Skyline: profiles of height at least 1, the
// upper profile from the topmost row, the lower profile from the smallest column at or below the
// diagonal (an unsorted row stays inside its own profile), pointers-only calls, the capacity
// stop with its pointer base, the zero test of the way back and round trips. CSC: empty shapes,
// any integer base, structure only, duplicates in order, and the round trip.
#include <cmath>
#include <limits>

#include "conversions_testing.hpp"

namespace {

using namespace conv_testing;

template <class B>
class CsrSky : public ::testing::Test {};
template <class B>
class CsrCsc : public ::testing::Test {};
using Builds = ::testing::Types<ilp64, lp64>;
TYPED_TEST_SUITE(CsrSky, Builds);
TYPED_TEST_SUITE(CsrCsc, Builds);

// 4 x 4, base 0, no diagonal entry in row 1: (0,2)=1 (1,0)=2 (2,1)=3 (2,3)=4 (3,0)=5 (3,3)=6.
template <class I>
struct sky_sample {
  std::vector<I> ia = ints<I>({0, 1, 2, 4, 6});
  std::vector<I> ja = ints<I>({2, 0, 1, 3, 0, 3});
  std::vector<double> a = {1, 2, 3, 4, 5, 6};
};

TYPED_TEST(CsrSky, LowerAndUpperProfiles) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::sky();
  sky_sample<I> A;
  const I n = 4;
  struct row {
    long long upper, s;
    std::vector<long long> ptrs;
    std::vector<double> values;
  };
  const std::vector<row> table = {
      // lower: row 0 height 1 (its entry lies above), row 1 from column 0, row 2 from 1, row 3 from 0
      {0, 1, {1, 2, 4, 6, 10}, {0, 2, 0, 3, 0, 5, 0, 0, 6}},
      {0, 0, {0, 1, 3, 5, 9}, {0, 2, 0, 3, 0, 5, 0, 0, 6}},
      // upper: column 2 from row 0, column 3 from row 2; the rest height 1
      {1, 1, {1, 2, 3, 6, 8}, {0, 0, 1, 0, 0, 4, 6}},
  };
  for (const row& r : table) {
    SCOPED_TRACE("upper " + std::to_string(r.upper) + " base " + std::to_string(r.s));
    std::vector<I> ptrs(5, -1), info(1, -9);
    std::vector<double> vals(12, 9.0);
    const long long count = static_cast<long long>(r.values.size());
    auto j = job<I>({0, 0, r.s, r.upper, count, 0});
    f(j.data(), &n, A.a.data(), A.ja.data(), A.ia.data(), vals.data(), ptrs.data(), info.data());
    EXPECT_EQ(info[0], 0);
    EXPECT_EQ(wide(ptrs), r.ptrs);
    EXPECT_TRUE(same_values(std::vector<double>(vals.begin(), vals.begin() + count), r.values));
    EXPECT_EQ(vals[count], 9.0);
    // Pointers only: the same pointers; values, capacity and status untouched.
    std::vector<I> p2(5, -1), info2(1, -9);
    std::vector<double> v2(12, 9.0);
    auto po = job<I>({0, 0, r.s, r.upper, -100, 3});
    f(po.data(), &n, A.a.data(), A.ja.data(), A.ia.data(), v2.data(), p2.data(), info2.data());
    EXPECT_EQ(wide(p2), r.ptrs);
    EXPECT_EQ(info2[0], -9);
    EXPECT_EQ(v2, std::vector<double>(12, 9.0));
    // Capacity one less: status 1, values untouched, pointers finished (one-based for the lower one).
    std::vector<I> p3(5, -1), info3(1, -9);
    auto short_job = job<I>({0, 0, r.s, r.upper, count - 1, 0});
    f(short_job.data(), &n, A.a.data(), A.ja.data(), A.ia.data(), v2.data(), p3.data(), info3.data());
    EXPECT_EQ(info3[0], 1);
    EXPECT_EQ(v2, std::vector<double>(12, 9.0));
    EXPECT_EQ(p3[0], r.upper ? r.s : 1);
    EXPECT_EQ(p3[4] - p3[0], count);
    // Back: the stored triangle with the padding zeros left out, rows by column.
    std::vector<I> ia(5, -1), ja(9, -1);
    std::vector<double> a(9, -1);
    auto back = job<I>({1, 1, r.s, r.upper});
    f(back.data(), &n, a.data(), ja.data(), ia.data(), vals.data(), ptrs.data(), info.data());
    if (r.upper) {
      EXPECT_EQ(wide(ia), (std::vector<long long>{1, 2, 2, 3, 4}));
      EXPECT_EQ(std::vector<long long>(ja.begin(), ja.begin() + 3), (std::vector<long long>{3, 4, 4}));
    } else {
      EXPECT_EQ(wide(ia), (std::vector<long long>{1, 1, 2, 3, 5}));
      EXPECT_EQ(std::vector<long long>(ja.begin(), ja.begin() + 4), (std::vector<long long>{1, 2, 1, 4}));
    }
  }
}

// A lower row not sorted by column: the entry left of the first one still lands in its own row's
// profile, and the result equals that of the sorted row.
TYPED_TEST(CsrSky, UnsortedLowerRowStaysInItsProfile) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::sky();
  const I n = 3;
  std::vector<I> ia = ints<I>({1, 2, 3, 6});
  std::vector<I> unsorted = ints<I>({1, 2, 3, 1, 2}), sorted = ints<I>({1, 2, 1, 2, 3});
  std::vector<double> au = {1, 2, 3, 4, 5}, as = {1, 2, 4, 5, 3};
  std::vector<I> pu(4), ps(4), info(1);
  std::vector<double> vu(6, 9.0), vs(6, 9.0);
  auto j = job<I>({0, 1, 1, 0, 6, 0});
  f(j.data(), &n, au.data(), unsorted.data(), ia.data(), vu.data(), pu.data(), info.data());
  f(j.data(), &n, as.data(), sorted.data(), ia.data(), vs.data(), ps.data(), info.data());
  EXPECT_EQ(wide(pu), wide(ps));
  EXPECT_EQ(wide(pu), (std::vector<long long>{1, 2, 3, 6}));
  EXPECT_TRUE(same_values(vu, vs));
}

template <class T, class I>
void sky_zero_test() {
  auto* f = api<T, I>::sky();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const I n = 2;
  // lower: row 0 (len 1) -0.0; row 1 (len 2) NaN-or-(0,NaN), (0, -0).
  std::vector<T> vals = {vt::make<T>(-0.0), vt::is_complex<T> ? vt::make<T>(0.0, nan) : vt::make<T>(nan),
                         vt::make<T>(0.0, vt::is_complex<T> ? -0.0 : 0.0)};
  std::vector<I> ptrs = ints<I>({0, 1, 3}), ia(3, -1), ja(3, -1);
  std::vector<T> a(3, vt::make<T>(-1));
  auto j = job<I>({1, 0, 0, 0});
  f(j.data(), &n, a.data(), ja.data(), ia.data(), vals.data(), ptrs.data(), nullptr);
  EXPECT_EQ(wide(ia), (std::vector<long long>{0, 0, 1}));
  EXPECT_EQ(ja[0], 0);
  EXPECT_TRUE(vt::same_bits(a[0], vals[1]));
}

TYPED_TEST(CsrSky, ZeroTestAndEmptyMatrix) {
  using I = typename TypeParam::index;
  sky_zero_test<float, I>();
  sky_zero_test<double, I>();
  sky_zero_test<vek_complex8, I>();
  sky_zero_test<vek_complex16, I>();
  auto* f = api<double, I>::sky();
  const I zero = 0;
  std::vector<I> ia = ints<I>({1}), ptrs(1, -1), info(1, -9);
  auto j = job<I>({0, 1, 0, 1, 0, 0});
  f(j.data(), &zero, nullptr, nullptr, ia.data(), nullptr, ptrs.data(), info.data());
  EXPECT_EQ(ptrs[0], 0);
  EXPECT_EQ(info[0], 0);
  auto neg = job<I>({0, 1, 0, 0, -1, 0});
  f(neg.data(), &zero, nullptr, nullptr, ia.data(), nullptr, ptrs.data(), info.data());
  EXPECT_EQ(info[0], 1);
  EXPECT_EQ(ptrs[0], 1);
}

TYPED_TEST(CsrCsc, TableOfCases) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::csc();
  // 3 x 3 with rows listing columns in any order and a duplicate (0, 1): CSR base b1.
  for (long long b1 : {0, 1, 5})
    for (long long b2 : {0, 1, 5, -2}) {
      SCOPED_TRACE("bases " + std::to_string(b1) + " " + std::to_string(b2));
      std::vector<I> ia = ints<I>({b1, b1 + 3, b1 + 3, b1 + 5});
      std::vector<I> ja = ints<I>({b1 + 1, b1, b1 + 1, b1, b1 + 1});
      std::vector<double> a = {1, 2, 3, 4, 5};
      const I n = 3;
      std::vector<I> rows(5, -1), cptr(4, -1), info(1, -9);
      std::vector<double> v(5, -1);
      auto j = job<I>({0, b1, b2, 0, 0, 1});
      f(j.data(), &n, a.data(), ja.data(), ia.data(), v.data(), rows.data(), cptr.data(), info.data());
      EXPECT_EQ(info[0], 0);
      EXPECT_EQ(wide(cptr), (std::vector<long long>{b2, b2 + 2, b2 + 5, b2 + 5}));
      EXPECT_EQ(wide(rows), (std::vector<long long>{b2, b2 + 2, b2, b2, b2 + 2}));
      EXPECT_TRUE(same_values(v, std::vector<double>{2, 4, 1, 3, 5}));
      // Back: rows sorted by column, the duplicates in their order.
      std::vector<I> ia2(4, -1), ja2(5, -1);
      std::vector<double> a2(5, -1);
      auto back = job<I>({1, b1, b2, 0, 0, 1});
      f(back.data(), &n, a2.data(), ja2.data(), ia2.data(), v.data(), rows.data(), cptr.data(), info.data());
      EXPECT_EQ(wide(ia2), wide(ia));
      EXPECT_EQ(wide(ja2), (std::vector<long long>{b1, b1 + 1, b1 + 1, b1, b1 + 1}));
      EXPECT_TRUE(same_values(a2, std::vector<double>{2, 1, 3, 4, 5}));
      // Structure only: the value arrays neither read nor written.
      std::vector<double> untouched(5, -1);
      auto structure = job<I>({0, b1, b2, 0, 0, 0});
      f(structure.data(), &n, nullptr, ja.data(), ia.data(), untouched.data(), rows.data(), cptr.data(), info.data());
      EXPECT_EQ(untouched, std::vector<double>(5, -1));
    }
  const I zero = 0;
  std::vector<I> ia = ints<I>({1}), out(2, -1), info(1, -9);
  auto j = job<I>({0, 1, 5, 0, 0, 1});
  f(j.data(), &zero, nullptr, nullptr, ia.data(), nullptr, nullptr, out.data(), info.data());
  EXPECT_EQ(wide(out), (std::vector<long long>{5, -1}));
  EXPECT_EQ(info[0], 0);
}

// Both builds give the same outputs on one random matrix (read through 64-bit copies).
TEST(ConversionBuilds, CscAndSkylineAgree) {
  vt::Rng rng(3);
  const int n = 30;
  std::vector<int64_t> ia64(1, 1), ja64;
  std::vector<double> a;
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < n; ++c)
      if (rng.uniform(0, 1) < 0.2) ja64.push_back(c + 1), a.push_back(rng.uniform());
    ia64.push_back(static_cast<int64_t>(ja64.size()) + 1);
  }
  std::vector<int32_t> ia32(ia64.begin(), ia64.end()), ja32(ja64.begin(), ja64.end());
  const size_t nnz = a.size();
  std::vector<double> v64(nnz), v32(nnz);
  std::vector<int64_t> r64(nnz), p64(n + 1), info64(1);
  std::vector<int32_t> r32(nnz), p32(n + 1), info32(1);
  const int64_t n64 = n;
  const int32_t n32 = n;
  auto j64 = job<int64_t>({0, 1, 0, 0, 0, 1});
  auto j32 = job<int32_t>({0, 1, 0, 0, 0, 1});
  api<double, int64_t>::csc()(j64.data(), &n64, a.data(), ja64.data(), ia64.data(), v64.data(), r64.data(), p64.data(),
                              info64.data());
  api<double, int32_t>::csc()(j32.data(), &n32, a.data(), ja32.data(), ia32.data(), v32.data(), r32.data(), p32.data(),
                              info32.data());
  EXPECT_EQ(wide(r64), wide(r32));
  EXPECT_EQ(wide(p64), wide(p32));
  EXPECT_TRUE(same_values(v64, v32));
  const size_t cap = n * (n + 1) / 2;
  std::vector<double> s64(cap, 9.0), s32(cap, 9.0);
  auto k64 = job<int64_t>({0, 1, 1, 1, static_cast<long long>(cap), 0});
  auto k32 = job<int32_t>({0, 1, 1, 1, static_cast<long long>(cap), 0});
  api<double, int64_t>::sky()(k64.data(), &n64, a.data(), ja64.data(), ia64.data(), s64.data(), p64.data(), info64.data());
  api<double, int32_t>::sky()(k32.data(), &n32, a.data(), ja32.data(), ia32.data(), s32.data(), p32.data(), info32.data());
  EXPECT_EQ(wide(p64), wide(p32));
  EXPECT_TRUE(same_values(s64, s32));
}

}  // namespace
