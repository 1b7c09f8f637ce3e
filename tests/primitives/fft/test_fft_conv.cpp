// The FFT methods of the convolution, reached by name: against long double sums and against the
// direct method, whole and in overlap-save blocks (449 by 64: N 256, K 193, three blocks; 200 by
// 400: N 1024; l = 3s - 1, 3s, 3s + 1; hint 2 with lengths 1), both precisions, the 16-bit
// convolution through the single FFT with forced allocation failures at each request (-9,
// nothing left live), and the first size past int (-6, size 0).
#include <climits>
#include <cmath>
#include <vector>

#include "primitives/ps_conv.hpp"
#include "vek/core.h"
#include "vek_test.hpp"

namespace {

template <class R>
std::vector<long double> exact(const std::vector<R>& a, const std::vector<R>& b) {
  std::vector<long double> s(a.size() + b.size() - 1, 0.0L);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) s[i + j] += (long double)a[i] * b[j];
  return s;
}

struct conv_case {
  int l1, l2;
};
const conv_case cases[] = {{449, 64}, {64, 449}, {200, 400}, {1, 1}, {191, 64}, {192, 64}, {193, 64},
                           {1000, 999}, {5000, 70}, {3, 7000}};

template <class R>
void fft_against_sums_and_direct() {
  auto size = VEK_FN(zq_zorsConvolveGetBufferSize);
  using F = int(const R*, int, const R*, int, R*, int, std::uint8_t*);
  F* conv = reinterpret_cast<F*>(sizeof(R) == 4 ? reinterpret_cast<void*>(VEK_FN(zq_zorsConvolve_32f))
                                                : reinterpret_cast<void*>(VEK_FN(zq_zorsConvolve_64f)));
  const int code = sizeof(R) == 4 ? 13 : 19;
  vt::Rng rng(7);
  for (const conv_case& c : cases) {
    std::vector<R> a(c.l1), b(c.l2);
    rng.fill(a.data(), a.size());
    rng.fill(b.data(), b.size());
    const int m = c.l1 + c.l2 - 1;
    int bytes = 0;
    ASSERT_EQ(size(code, 2, c.l1, c.l2, &bytes), 0);
    std::vector<std::uint8_t> buf(bytes + 5);
    vt::Guarded<R> fft(m, 0), direct(m, 0);
    ASSERT_EQ(conv(a.data(), c.l1, b.data(), c.l2, fft.data(), 2, buf.data() + 5), 0) << c.l1 << "x" << c.l2;
    std::vector<std::uint8_t> small(64);
    ASSERT_EQ(conv(a.data(), c.l1, b.data(), c.l2, direct.data(), 1, small.data()), 0);
    EXPECT_TRUE(fft.canaries_intact() && direct.canaries_intact());
    const std::vector<long double> want = exact(a, b);
    // Error of the FFT method: a few eps log2 N times the size of the terms.
    const long double scale = std::sqrt((long double)std::min(c.l1, c.l2)) * 40 * std::numeric_limits<R>::epsilon();
    for (int k = 0; k < m; ++k) {
      ASSERT_LE(std::fabs(fft[k] - want[k]), scale) << c.l1 << "x" << c.l2 << " output " << k;
      ASSERT_LE(std::fabs(fft[k] - direct[k]), 2 * scale) << c.l1 << "x" << c.l2 << " output " << k;
    }
  }
}
TEST(ConvFft, SingleAgainstSumsAndDirect) { fft_against_sums_and_direct<float>(); }
TEST(ConvFft, DoubleAgainstSumsAndDirect) { fft_against_sums_and_direct<double>(); }

TEST(ConvFft, SizesOfTheWorkedCases) {
  auto size = VEK_FN(zq_zorsConvolveGetBufferSize);
  int bytes = -1;
  // 449 by 64: N = 256 (overlap-save). Single real order 8: record 2560, work 1088, two arrays 2048.
  ASSERT_EQ(size(13, 0, 449, 64, &bytes), 0);
  EXPECT_EQ(bytes, 2560 + 1088 + 2048 + 64);
  // 200 by 400: one transform each, N = 1024 (M = 599); double real order 10: record
  // (16*512 + 64) + (512 + 64) + 2 * 4096 + 256, work 16*512 + 64, arrays 2 * 1024 * 8.
  ASSERT_EQ(size(19, 0, 200, 400, &bytes), 0);
  EXPECT_EQ(bytes, (8256 + 576 + 8192 + 256) + 8256 + 16384 + 64);
  // The first size past int: 2^26 by 2^26 takes the double real FFT of order 27, whose record,
  // work and two arrays of 2^27 doubles pass INT_MAX bytes: -6 and size 0.
  bytes = -1;
  EXPECT_EQ(size(19, 2, 1 << 26, 1 << 26, &bytes), -6);
  EXPECT_EQ(bytes, 0);
  // One order below, the blocked real FFT of order 18 is planned: a size and no error.
  ASSERT_EQ(size(19, 2, 1 << 16, 1 << 16, &bytes), 0);
  EXPECT_GT(bytes, 2 * 8 * (1 << 17));
}

TEST(ConvFft, SixteenBitThroughTheSingleFft) {
  auto conv = VEK_FN(zq_zorsConv_16s_Sfs);
  vt::Rng rng(11);
  for (const conv_case& c : {conv_case{449, 64}, conv_case{600, 300}, conv_case{64, 2000}}) {
    std::vector<std::int16_t> a(c.l1), b(c.l2);
    for (auto& v : a) v = std::int16_t(int(rng.engine()() % 61) - 30);
    for (auto& v : b) v = std::int16_t(int(rng.engine()() % 61) - 30);
    const int m = c.l1 + c.l2 - 1;
    std::vector<std::int16_t> got(m);
    ASSERT_EQ(conv(a.data(), c.l1, b.data(), c.l2, got.data(), 2), 0);
    std::vector<long long> want(m, 0);
    for (int i = 0; i < c.l1; ++i)
      for (int j = 0; j < c.l2; ++j) want[i + j] += a[i] * b[j];
    for (int k = 0; k < m; ++k) {
      // Exact sums scaled by 1/4, rounded to nearest even; the FFT's error stays far below 1/2.
      const long double v = std::ldexp((long double)want[k], -2);
      ASSERT_LE(std::fabs(got[k] - v), 0.5L + 1e-3L) << c.l1 << "x" << c.l2 << " output " << k;
    }
  }
  // Forced allocation failures at each request: the record, its scratch, the floats.
  const int64_t live = vek_core_test_zor_live_blocks();
  std::vector<std::int16_t> a(449, 1), b(64, 1), d(512, 7);
  for (int nth = 1; nth <= 2; ++nth) {
    vek_core_test_zor_fail(nth, 0);
    EXPECT_EQ(conv(a.data(), 449, b.data(), 64, d.data(), 0), -9) << nth;
    vek_core_test_zor_fail(0, 0);
    EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
    for (std::int16_t v : d) ASSERT_EQ(v, 7);
  }
  EXPECT_EQ(conv(a.data(), 449, b.data(), 64, d.data(), 0), 0);
  EXPECT_EQ(d[100], 64);
  EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
}

}  // namespace
