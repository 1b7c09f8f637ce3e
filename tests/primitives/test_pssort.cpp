// The radix sort against std::stable_sort ordered by glibc's totalorder: the result must be the
// same sequence of bit patterns, NaN payloads of both signs (quiet and signalling), signed zeros,
// infinities and subnormals included, at lengths from 1 to 100,000 and for sorted, reversed and
// duplicate-rich inputs, with nothing written outside the two arrays.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "primitives/ps_sort.hpp"
#include "vek_test.hpp"

namespace {

template <class R>
using bits_t = typename vt::value<R>::bits;

template <class R>
R from_bits(bits_t<R> b) {
  R v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

bool total_less(float a, float b) { return totalorderf(&a, &b) && !totalorderf(&b, &a); }
bool total_less(double a, double b) { return totalorder(&a, &b) && !totalorder(&b, &a); }

template <class R>
int sort(R* v, R* tmp, int n) {
  if constexpr (sizeof(R) == 4)
    return VEK_FN(zq_zorsSortRadixAscend_32f_I)(v, tmp, n);
  else
    return VEK_FN(zq_zorsSortRadixAscend_64f_I)(v, tmp, n);
}

// Random bit patterns of every kind: ordinary numbers, and one in four drawn from the specials.
template <class R>
std::vector<R> mixed(size_t n, vt::Rng& rng) {
  using B = bits_t<R>;
  constexpr int mant = std::numeric_limits<R>::digits - 1;
  const B exp_all = ((B{1} << (8 * sizeof(R) - 1 - mant)) - 1) << mant;
  const B sign = B{1} << (8 * sizeof(R) - 1);
  std::vector<R> v(n);
  for (auto& e : v) {
    const std::uint64_t r = rng.engine()();
    const B payload = static_cast<B>(r >> 7) & ((B{1} << mant) - 1);
    switch (r % 16) {
      case 0: e = from_bits<R>(exp_all | (payload | 1)); break;          // NaN, quiet or signalling
      case 1: e = from_bits<R>(sign | exp_all | (payload | 1)); break;   // negative NaN
      case 2: e = from_bits<R>(r % 32 < 16 ? 0 : sign); break;           // +0, -0
      case 3: e = from_bits<R>((r % 32 < 16 ? 0 : sign) | exp_all); break;  // +-infinity
      case 4: e = from_bits<R>((r % 32 < 16 ? 0 : sign) | (payload % 1000)); break;  // subnormals
      default: e = static_cast<R>(rng.uniform(-1e3, 1e3)); break;
    }
  }
  return v;
}

template <class R>
void expect_sorted_like_stable_sort(std::vector<R> input, const char* what) {
  const int n = static_cast<int>(input.size());
  std::vector<R> model = input;
  std::stable_sort(model.begin(), model.end(), [](R a, R b) { return total_less(a, b); });
  vt::Guarded<R> v(n, 0), tmp(n, 0);
  v.assign(input);
  ASSERT_EQ(sort(v.data(), tmp.data(), n), 0);
  ASSERT_TRUE(v.canaries_intact() && tmp.canaries_intact()) << what;
  for (int k = 0; k < n; ++k)
    ASSERT_EQ(std::memcmp(&v[k], &model[k], sizeof(R)), 0)
        << what << " n " << n << " position " << k << ": " << vt::hex(v[k]) << " expected " << vt::hex(model[k]);
}

template <class R>
class RadixSort : public ::testing::Test {};
using Reals = ::testing::Types<float, double>;
TYPED_TEST_SUITE(RadixSort, Reals);

TYPED_TEST(RadixSort, EveryKindOfBitPattern) {
  vt::Rng rng(21);
  for (int n : {1, 2, 3, 13, 14, 15, 29, 100, 2048, 2049, 10007, 100000})
    expect_sorted_like_stable_sort(mixed<TypeParam>(n, rng), "mixed");
}

TYPED_TEST(RadixSort, SortedReversedAndDuplicates) {
  vt::Rng rng(22);
  const int n = 100000;
  auto v = mixed<TypeParam>(n, rng);
  std::stable_sort(v.begin(), v.end(), [](TypeParam a, TypeParam b) { return total_less(a, b); });
  expect_sorted_like_stable_sort(v, "ascending");
  std::reverse(v.begin(), v.end());
  expect_sorted_like_stable_sort(v, "descending");
  // Few distinct values: most buckets empty, long runs of equal keys.
  std::vector<TypeParam> d(n);
  for (auto& e : d) e = static_cast<TypeParam>(static_cast<int>(rng.engine()() % 5) - 2) * TypeParam(0.5);
  expect_sorted_like_stable_sort(d, "duplicates");
}

TYPED_TEST(RadixSort, EdgeCases) {
  using R = TypeParam;
  const R inf = std::numeric_limits<R>::infinity(), nan = std::numeric_limits<R>::quiet_NaN();
  std::vector<R> z = {R(0), R(-0.0)};
  R tmp[4];
  ASSERT_EQ(sort(z.data(), tmp, 2), 0);
  EXPECT_TRUE(std::signbit(z[0]));
  EXPECT_FALSE(std::signbit(z[1]));
  std::vector<R> v = {R(1), nan, -nan, -inf};
  ASSERT_EQ(sort(v.data(), tmp, 4), 0);
  EXPECT_TRUE(std::isnan(v[0]) && std::signbit(v[0]));
  EXPECT_EQ(v[1], -inf);
  EXPECT_EQ(v[2], R(1));
  EXPECT_TRUE(std::isnan(v[3]) && !std::signbit(v[3]));
  // len 1: unchanged; null tmp is -8 even then; len 0 is -6; pointers before lengths.
  R one = from_bits<R>(bits_t<R>{1});  // the smallest subnormal
  const R before = one;
  EXPECT_EQ(sort(&one, tmp, 1), 0);
  EXPECT_EQ(std::memcmp(&one, &before, sizeof(R)), 0);
  EXPECT_EQ(sort(&one, static_cast<R*>(nullptr), 1), -8);
  EXPECT_EQ(sort(static_cast<R*>(nullptr), tmp, 1), -8);
  EXPECT_EQ(sort(static_cast<R*>(nullptr), tmp, 0), -8);
  EXPECT_EQ(sort(&one, tmp, 0), -6);
  EXPECT_EQ(sort(&one, tmp, -7), -6);
}

}  // namespace
