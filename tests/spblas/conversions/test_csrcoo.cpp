// CSR-COO in both directions and the row sort, both integer builds: the edge table of each
// direction with its documented partial states, the stable sort, the zero-based rule of the sort
// on disjoint ranges, and round trips in every pair of bases.
#include "conversions_testing.hpp"

namespace {

using namespace conv_testing;

template <class B>
class CsrCoo : public ::testing::Test {};
using Builds = ::testing::Types<ilp64, lp64>;
TYPED_TEST_SUITE(CsrCoo, Builds);

// 3 x 4 matrix, base 1: row 0 (cols 2, 0), row 1 empty, row 2 (cols 3, 1, 2).
template <class I>
struct sample {
  std::vector<I> ia = ints<I>({1, 3, 3, 6});
  std::vector<I> ja = ints<I>({3, 1, 4, 2, 3});
  std::vector<double> a = {1.5, -2.0, 3.25, 4.0, -0.0};
};

TYPED_TEST(CsrCoo, ToCooTable) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::coo();
  sample<I> s;
  const I n = 3;
  struct row {
    long long capacity, fill, coo_base;
    long long status;
    bool rows, cols, vals;
  };
  const row table[] = {
      {5, 3, 1, 0, true, true, true},   {5, 2, 0, 0, true, true, false}, {5, 1, 0, 0, true, false, false},
      {4, 3, 0, 1, false, false, false}, {5, 7, 0, 2, false, false, false}, {4, 7, 0, 1, false, false, false},
  };
  for (const row& r : table) {
    SCOPED_TRACE("capacity " + std::to_string(r.capacity) + " fill " + std::to_string(r.fill));
    auto j = job<I>({0, 1, r.coo_base, 99, r.capacity, r.fill});
    std::vector<I> rows(5, -7), cols(5, -7), info(1, -9), count(1, -5);
    std::vector<double> vals(5, 9.0);
    f(j.data(), &n, s.a.data(), s.ja.data(), s.ia.data(), count.data(), vals.data(), rows.data(), cols.data(), info.data());
    EXPECT_EQ(info[0], r.status);
    const long long c = r.coo_base;
    EXPECT_EQ(count[0], r.status == 0 ? 5 : -5);
    EXPECT_EQ(wide(rows), r.rows ? std::vector<long long>({c, c, 2 + c, 2 + c, 2 + c}) : std::vector<long long>(5, -7));
    EXPECT_EQ(wide(cols), r.cols ? std::vector<long long>({2 + c, c, 3 + c, 1 + c, 2 + c}) : std::vector<long long>(5, -7));
    EXPECT_TRUE(same_values(vals, r.vals ? s.a : std::vector<double>(5, 9.0)));
  }
  // n = 0: count 0, status 0 for every selector from 1 to 3.
  for (long long fill : {1, 2, 3}) {
    const I zero = 0;
    auto j = job<I>({0, 1, 0, 0, 0, fill});
    std::vector<I> ia = ints<I>({1}), info(1, -9), count(1, -5);
    f(j.data(), &zero, nullptr, nullptr, ia.data(), count.data(), nullptr, nullptr, nullptr, info.data());
    EXPECT_EQ(info[0], 0);
    EXPECT_EQ(count[0], 0);
  }
}

TYPED_TEST(CsrCoo, ToCsrTable) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::coo();
  // Entries in descending row order; row 1 holds columns 5, 2, 5, 1 (zero-based COO).
  const std::vector<I> rows = ints<I>({2, 1, 1, 1, 1, 0});
  const std::vector<I> cols = ints<I>({0, 5, 2, 5, 1, 3});
  const std::vector<double> vals = {10, 11, 12, 13, 14, 15};
  const I n = 3, e = 6;
  struct row {
    long long direction, capacity, fill, status;
    std::vector<long long> ia, ja;
    std::vector<double> a;
  };
  const std::vector<row> table = {
      // converted, each row in input order (a stable counting sort by row)
      {1, 6, 0, 0, {1, 2, 6, 7}, {4, 6, 3, 6, 2, 1}, {15, 11, 12, 13, 14, 10}},
      // job[0] = 3 converts without sorting
      {3, 6, 0, 0, {1, 2, 6, 7}, {4, 6, 3, 6, 2, 1}, {15, 11, 12, 13, 14, 10}},
      // sorted: 1, 2, 5, 5 with the two entries of column 5 in input order
      {2, 6, 0, 0, {1, 2, 6, 7}, {4, 2, 3, 6, 6, 1}, {15, 14, 12, 11, 13, 10}},
      // capacity e - 1: the first five entries (in input order) placed, the pointers left as the
      // fill positions (row 0 not reached)
      {1, 5, 0, 1, {1, 6, 7, 7}, {-1, 6, 3, 6, 2, 1}, {-1, 11, 12, 13, 14, 10}},
      // selector 5: every array filled whatever the capacity
      {1, 0, 5, 0, {1, 2, 6, 7}, {4, 6, 3, 6, 2, 1}, {15, 11, 12, 13, 14, 10}},
      // selector 1: pointers only
      {1, 0, 1, 0, {1, 2, 6, 7}, {-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}},
      // selector 2 with the sort asked: columns and values in input order, pointers untouched
      {2, 0, 2, 0, {-1, -1, -1, -1}, {1, 6, 3, 6, 2, 4}, {10, 11, 12, 13, 14, 15}},
  };
  for (const row& r : table) {
    SCOPED_TRACE("direction " + std::to_string(r.direction) + " capacity " + std::to_string(r.capacity) + " fill " +
                 std::to_string(r.fill));
    auto j = job<I>({r.direction, 1, 0, 77, r.capacity, r.fill});
    std::vector<I> ia(4, -1), ja(6, -1), info(1, -9);
    std::vector<double> a(6, -1);
    std::vector<I> rr = rows, cc = cols;
    std::vector<double> vv = vals;
    I count = e;
    f(j.data(), &n, a.data(), ja.data(), ia.data(), &count, vv.data(), rr.data(), cc.data(), info.data());
    EXPECT_EQ(info[0], r.status);
    EXPECT_EQ(wide(ia), r.ia);
    EXPECT_EQ(wide(ja), r.ja);
    EXPECT_TRUE(same_values(a, r.a));
  }
  // e = 0: every pointer equals the CSR base.
  for (long long b : {0, 1}) {
    auto j = job<I>({1, b, 1, 0, 0, 0});
    std::vector<I> ia(4, -1), info(1, -9);
    I count = 0;
    f(j.data(), &n, nullptr, nullptr, ia.data(), &count, nullptr, nullptr, nullptr, info.data());
    EXPECT_EQ(wide(ia), std::vector<long long>(4, b));
  }
}

// Round trips in every pair of bases, the two builds and the four types: CSR to COO and back with
// the sort returns the input of sorted rows.
template <class T, class I>
void round_trip(long long b, long long c) {
  auto* f = api<T, I>::coo();
  vt::Rng rng(7);
  const I n = 40;
  std::vector<I> ia(1, static_cast<I>(b)), ja;
  std::vector<T> a;
  for (int i = 0; i < n; ++i) {
    for (int col = 0; col < n; ++col)
      if (rng.uniform(0, 1) < 0.15) {
        ja.push_back(static_cast<I>(col + b));
        a.push_back(vt::make<T>(rng.uniform(), rng.uniform()));
      }
    ia.push_back(static_cast<I>(ja.size() + b));
  }
  const size_t nnz = ja.size();
  auto j = job<I>({0, b, c, 0, static_cast<long long>(nnz), 3});
  std::vector<I> rows(nnz), cols(nnz), info(1), count(1);
  std::vector<T> vals(nnz);
  f(j.data(), &n, a.data(), ja.data(), ia.data(), count.data(), vals.data(), rows.data(), cols.data(), info.data());
  ASSERT_EQ(info[0], 0);
  // Reverse the entries; the sort restores the input order of every row.
  std::reverse(rows.begin(), rows.end());
  std::reverse(cols.begin(), cols.end());
  std::reverse(vals.begin(), vals.end());
  auto back = job<I>({2, b, c, 0, static_cast<long long>(nnz), 0});
  std::vector<I> ia2(n + 1), ja2(nnz);
  std::vector<T> a2(nnz);
  f(back.data(), &n, a2.data(), ja2.data(), ia2.data(), count.data(), vals.data(), rows.data(), cols.data(), info.data());
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(wide(ia2), wide(ia));
  EXPECT_EQ(wide(ja2), wide(ja));
  EXPECT_TRUE(same_values(a2, a));
}

TYPED_TEST(CsrCoo, RoundTripsInEveryBase) {
  using I = typename TypeParam::index;
  for (long long b : {0, 1})
    for (long long c : {0, 1}) {
      round_trip<float, I>(b, c);
      round_trip<double, I>(b, c);
      round_trip<vek_complex8, I>(b, c);
      round_trip<vek_complex16, I>(b, c);
    }
}

TYPED_TEST(CsrCoo, SortIsStable) {
  using I = typename TypeParam::index;
  auto* sort = api<double, I>::sort();
  for (long long base : {0, 1}) {
    std::vector<I> ia = ints<I>({base, base + 4});
    std::vector<I> ja = ints<I>({5 + base, 2 + base, 5 + base, 1 + base});
    std::vector<double> a = {1, 2, 3, 4};
    const I one = 1;
    sort(&one, &one, ia.data(), ja.data(), a.data());
    EXPECT_EQ(wide(ja), (std::vector<long long>{1 + base, 2 + base, 5 + base, 5 + base}));
    EXPECT_TRUE(same_values(a, std::vector<double>{4, 2, 1, 3}));
  }
}

// Disjoint ranges sort the same positions as one call over every row, zero-based and one-based;
// the rows outside a range are untouched. (A range starting past row 1 of a zero-based matrix
// reads the same rows as the whole call.)
TYPED_TEST(CsrCoo, SortOnDisjointRanges) {
  using I = typename TypeParam::index;
  auto* sort = api<vek_complex16, I>::sort();
  for (long long base : {0, 1}) {
    SCOPED_TRACE("base " + std::to_string(base));
    const std::vector<I> ia = ints<I>({base, base + 3, base + 3, base + 6, base + 8, base + 9});
    const std::vector<I> ja0 = ints<I>({4, 0, 2, 3, 3, 1, 2, 0, 4});
    std::vector<I> ja;
    for (I c : ja0) ja.push_back(static_cast<I>(c + base));
    std::vector<vek_complex16> a;
    for (int k = 0; k < 9; ++k) a.push_back(vt::make<vek_complex16>(k, -k));
    std::vector<I> ja_all = ja;
    std::vector<vek_complex16> a_all = a;
    const I first = 1, last = 5;
    sort(&first, &last, ia.data(), ja_all.data(), a_all.data());
    std::vector<I> ja_parts = ja;
    std::vector<vek_complex16> a_parts = a;
    const I r1 = 1, r2 = 2, r3 = 3, r5 = 5;
    sort(&r3, &r5, ia.data(), ja_parts.data(), a_parts.data());
    // Rows 1 and 2 are untouched by the call on rows 3 to 5.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ja_parts[k], ja[k]);
    sort(&r1, &r2, ia.data(), ja_parts.data(), a_parts.data());
    EXPECT_EQ(wide(ja_parts), wide(ja_all));
    EXPECT_TRUE(same_values(a_parts, a_all));
    EXPECT_EQ(wide(ja_all), (std::vector<long long>{base, 2 + base, 4 + base, 1 + base, 3 + base, 3 + base, base, 2 + base,
                                                    4 + base}));
    // Equal columns 3, 3 of row 3 keep their order.
    EXPECT_EQ(a_all[4].re, 3.0);
    EXPECT_EQ(a_all[5].re, 4.0);
  }
}

}  // namespace
