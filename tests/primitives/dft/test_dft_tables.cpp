// Root tables and the method rules of the arbitrary-length DFT:
// - the base table bit for bit against a few-line model (libm on the first stretch only, exact
//   symmetries with every negation 0 − x), its exact entries and symmetries;
// - the direct table cut from a base table (length 7 from 21) and its index part;
// - both recombination tables of both precisions bit for bit against their formulas;
// - the factorisations of the ordinary and the out-of-order builders, both precisions;
// - Bluestein's convolution length under the interim rule.
#include <cmath>
#include <cstdint>
#include <vector>

#include "dft_testing.hpp"
#include "primitives/dft/dft_plan.hpp"

namespace {

template <class R>
using cx = vek::complex_t<R>;

template <class R>
std::vector<cx<R>> base_model(int n) {
  std::vector<cx<R>> w(n);
  const double a = 6.283185307179586 / n;
  const int computed = n % 2 ? n / 2 : n % 4 ? n / 4 : n / 8;
  const R z = 0;
  for (int k = 0; k <= computed; ++k) w[k] = {R(std::cos(k * a)), R(0.0 - std::sin(k * a))};
  for (int k = computed + 1; n % 4 == 0 && k <= n / 4; ++k) w[k] = {z - w[n / 4 - k].im, z - w[n / 4 - k].re};
  for (int k = (n % 4 ? computed : n / 4) + 1; n % 2 == 0 && k <= n / 2; ++k)
    w[k] = {z - w[n / 2 - k].re, w[n / 2 - k].im};
  for (int k = n / 2 + 1; k < n; ++k) w[k] = {w[n - k].re, z - w[n - k].im};
  return w;
}

template <class R>
struct prec;
template <>
struct prec<double> {
  DT_ENTRY(base, zq_ownsCreateTabDftBase_64f)
  DT_ENTRY(dir, zq_ownsCreateTabDftDir_64f)
  DT_ENTRY(fwd, zq_ownsCreateTabDftFwdRec_64f)
  DT_ENTRY(inv, zq_ownsCreateTabDftInvRec_64f)
};
template <>
struct prec<float> {
  DT_ENTRY(base, zq_ownsCreateTabDftBase_32f)
  DT_ENTRY(dir, zq_ownsCreateTabDftDir_32f)
  DT_ENTRY(fwd, zq_ownsCreateTabDftFwdRec_32f)
  DT_ENTRY(inv, zq_ownsCreateTabDftInvRec_32f)
};

template <class R>
class Tables : public ::testing::Test {};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Tables, Precisions);

TYPED_TEST(Tables, BaseTableBitForBitAndItsSymmetries) {
  using R = TypeParam;
  auto make = prec<R>::base();
  auto release = VEK_FN(zq_zorsFree);
  vt::NoLeakedBlocks nl;
  std::vector<int> lengths;
  for (int n = 1; n <= (dt::emulated() ? 64 : 1100); ++n) lengths.push_back(n);
  for (int n : {4093, 4096, 4098, 4099, 6006, 23757}) lengths.push_back(n);
  for (int n : lengths) {
    auto* w = static_cast<cx<R>*>(make(n));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(w) % 64, 0u);
    const auto m = base_model<R>(n);
    ASSERT_TRUE(dt::same(w, m.data(), n)) << "n = " << n;
    for (int k = 1; k < n; ++k) {
      ASSERT_TRUE(vt::same_bits(w[n - k].re, w[k].re) && vt::same_bits(w[n - k].im, R(0) - w[k].im)) << n << " " << k;
    }
    if (n % 4 == 0) {
      EXPECT_BITEQ(w[n / 4].re, R(0));
      EXPECT_BITEQ(w[n / 4].im, R(-1));
      // Exact wherever one of the two entries comes from the rule (at k = N/8 both are libm values,
      // whose cosine and sine of π/4 differ in the last bit).
      for (int k = 0; k <= n / 4; ++k)
        if (k > n / 8 || n / 4 - k > n / 8)
          ASSERT_TRUE(vt::same_bits(w[n / 4 - k].re, R(0) - w[k].im) && vt::same_bits(w[n / 4 - k].im, R(0) - w[k].re));
    }
    if (n % 2 == 0) {
      EXPECT_BITEQ(w[n / 2].re, R(-1));
      EXPECT_BITEQ(w[n / 2].im, R(0));
    }
    EXPECT_BITEQ(w[0].re, R(1));
    EXPECT_BITEQ(w[0].im, R(0));
    release(w);
  }
  EXPECT_EQ(make(0), nullptr);
  EXPECT_EQ(make(-3), nullptr);
}

TYPED_TEST(Tables, DirectTableCutFromABaseTable) {
  using R = TypeParam;
  auto release = VEK_FN(zq_zorsFree);
  vt::NoLeakedBlocks nl;
  for (auto [n, len] : {std::pair{7, 21}, {7, 7}, {17, 34}, {90, 90}, {1, 5}}) {
    auto* base = static_cast<cx<R>*>(prec<R>::base()(len));
    auto* t = static_cast<std::uint8_t*>(prec<R>::dir()(n, base, len));
    ASSERT_NE(t, nullptr);
    const auto* roots = reinterpret_cast<const cx<R>*>(t);
    const auto* index = reinterpret_cast<const std::int32_t*>(t + n * sizeof(cx<R>));
    for (int q = 0; q < n; ++q) ASSERT_TRUE(dt::same(&roots[q], &base[q * (len / n)], 1)) << n << " " << q;
    for (int e = 0; e < 2 * n; ++e) ASSERT_EQ(index[e], 2 * (e % n));
    release(t);
    release(base);
  }
}

TYPED_TEST(Tables, RecombinationTablesFromTheirFormulas) {
  using R = TypeParam;
  auto release = VEK_FN(zq_zorsFree);
  vt::NoLeakedBlocks nl;
  for (int n = 18; n <= 200; n += 2) {
    auto* base = static_cast<cx<R>*>(prec<R>::base()(n));
    auto* f = static_cast<R*>(prec<R>::fwd()(n, base));
    auto* v = static_cast<R*>(prec<R>::inv()(n, base));
    ASSERT_TRUE(f && v);
    const int t = (n + 3) / 4;
    const int last = sizeof(R) == 8 ? 2 * ((t + 1) / 2) : t;  // double fills whole groups
    for (int k = 1; k <= last; ++k) {
      const R c = base[k].re, s = base[k].im;
      R alpha, beta;
      if constexpr (sizeof(R) == 8) {
        alpha = 0.5 * c;
        beta = 0.5 * s + 0.5;
      } else {
        alpha = 0.5f * c;
        beta = static_cast<float>(0.5 * double(s) + 0.5);
      }
      const int i1 = sizeof(R) == 8 ? 4 * ((k - 1) / 2) + (k - 1) % 2 : 2 * (k - 1);
      const int i2 = sizeof(R) == 8 ? i1 + 2 : i1 + 1;
      ASSERT_TRUE(vt::same_bits(f[i1], alpha) && vt::same_bits(f[i2], beta)) << n << " " << k;
      ASSERT_TRUE(vt::same_bits(v[i1], c) && vt::same_bits(v[i2], s)) << n << " " << k;
    }
    release(f);
    release(v);
    release(base);
  }
}

template <class R, vek::dft::factoring F>
std::vector<int> radices(int n) {
  dt::dft_stage st[vek::dft::max_stages] = {};
  const int count = vek::dft::factorise<R, F>(st, n);
  std::vector<int> r;
  for (int i = 0; i < count; ++i) r.push_back(st[i].radix);
  return r;
}

TEST(DftPlan, Factorisations) {
  using vek::dft::factoring;
  using V = std::vector<int>;
  const auto ord = radices<double, factoring::ordinary>;
  EXPECT_EQ(ord(24), (V{6, 4}));
  EXPECT_EQ(ord(30), (V{6, 5}));
  EXPECT_EQ(ord(22), (V{2, 11}));
  EXPECT_EQ(ord(9), (V{3, 3}));
  EXPECT_EQ(ord(452), (V{4, 113}));
  EXPECT_EQ(ord(91), (V{7, 13}));
  EXPECT_EQ(ord(302), V{});          // 151 above the even remainder limit
  EXPECT_EQ(ord(97), V{});           // prime
  EXPECT_EQ(ord(2 * 97 * 97), V{});  // trial bound passed
  EXPECT_EQ(ord(4998), (V{6, 7, 7, 17}));
  EXPECT_EQ(ord(5562), (V{6, 3, 3, 103}));
  EXPECT_EQ(ord(3 * 7919), V{});
  EXPECT_EQ(ord(67108862), V{});
  const auto sgl = radices<float, factoring::ordinary>;
  EXPECT_EQ(sgl(24), (V{2, 4, 3}));
  EXPECT_EQ(sgl(30), (V{6, 5}));
  EXPECT_EQ(sgl(1998), (V{6, 3, 3, 37}));
  EXPECT_EQ(sgl(4 * 113), (V{4, 113}));  // a multiple of 4: remainder limit 150
  EXPECT_EQ(sgl(2 * 53), V{});           // otherwise 50
  const auto ood = radices<double, factoring::out_of_order>;
  EXPECT_EQ(ood(6006), (V{2, 3, 7, 11, 13}));
  EXPECT_EQ(ood(5562), V{});  // 103 above 90
  EXPECT_EQ(ood(4998), (V{2, 3, 7, 7, 17}));
  const auto oos = radices<float, factoring::out_of_order>;
  EXPECT_EQ(oos(2000), (V{4, 4, 5, 5, 5}));
}

TEST(DftPlan, ConvolutionLengthFromThePreferredTable) {
  using vek::dft::convolution_length;
  // The first table entry not below 2n − 1; beyond the table's end the power of two.
  for (auto [n, m] : {std::pair{53, 128},
                      {65, 144},
                      {91, 192},
                      {97, 200},
                      {101, 256},
                      {1009, 2048},
                      {1201, 2560},
                      {3001, 6144},
                      {4093, 8192},
                      {4099, 16384}})
    EXPECT_EQ(convolution_length(n), m) << n;
  // Every table entry is 2^a·3^b·5^c, b, c ≤ 2, so the nested record has a prime-factor plan.
  for (int m : vek::dft::tbl_len_conv) {
    int v = m;
    for (int p : {2, 3, 5})
      while (v % p == 0) v /= p;
    EXPECT_EQ(v, 1) << m;
  }
}

}  // namespace
