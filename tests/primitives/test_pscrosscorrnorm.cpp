// The normalized cross-correlation: the worked example with its two normalizations, windows that
// reach past either end of the lag axis (low_lag at +-5, INT_MIN and INT_MAX - dst_len), random
// windows over every stretch of the direct method against long-double sums, the automatic choice,
// the size query and the 64-bit buffer arithmetic, the statuses, and the allocating entry with a
// failing allocator.
#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>
#include <cstdint>
#include <limits>
#include <vector>

#include "primitives/ps_corr.hpp"
#include "vek_test.hpp"

namespace {

namespace corr = vek::ps::corr;

struct ZorCounts {
  int64_t live = vek_core_test_zor_live_blocks();
  ~ZorCounts() {
    vek_core_test_zor_fail(0, 0);
    EXPECT_EQ(vek_core_test_zor_live_blocks(), live) << "zorMalloc blocks left live";
  }
};

// r(lag) over the definition, and sum |src1||src2| of its products.
void model(const std::vector<float>& s1, const std::vector<float>& s2, long long lag, long double& value,
           long double& bound) {
  value = bound = 0;
  for (long long n = 0; n < static_cast<long long>(s1.size()); ++n) {
    const long long m = n + lag;
    if (m < 0 || m >= static_cast<long long>(s2.size())) continue;
    value += static_cast<long double>(s1[n]) * s2[m];
    bound += std::fabs(static_cast<long double>(s1[n]) * s2[m]);
  }
}

std::vector<float> random_floats(vt::Rng& rng, int n) {
  std::vector<float> v(n);
  rng.fill(v.data(), v.size());
  return v;
}

const float nan = std::numeric_limits<float>::quiet_NaN();
std::uint8_t work[256];

TEST(CrossCorrNorm, WorkedExampleAndNormalizations) {
  auto corrn = VEK_FN(zq_zorsCrossCorrNorm_32f);
  const float s1[] = {1, 2, 3}, s2[] = {1, 1, 1, 1, 1};
  const float raw[] = {3, 5, 6, 6, 6, 3, 1};
  const float by_ns[] = {1, 5.0f / 3, 2, 2, 2, 1, 1.0f / 3};
  const float by_overlap[] = {3, 2.5f, 2, 2, 2, 1.5f, 1};
  for (int alg : {corr::alg_auto, corr::alg_direct}) {
    float d[7];
    for (auto [norm, want] : {std::pair{0, raw}, std::pair{1, by_ns}, std::pair{2, by_overlap}}) {
      std::fill(d, d + 7, nan);
      ASSERT_EQ(corrn(s1, 3, s2, 5, d, 7, -2, alg, norm, work), 0);
      for (int j = 0; j < 7; ++j) EXPECT_FLOAT_EQ(d[j], want[j]) << "alg " << alg << " norm " << norm << " j " << j;
    }
  }
  // Swapped roles mirror the lags.
  float d[7];
  ASSERT_EQ(corrn(s2, 5, s1, 3, d, 7, -4, 1, 0, work), 0);
  for (int j = 0; j < 7; ++j) EXPECT_EQ(d[j], raw[6 - j]);
}

TEST(CrossCorrNorm, WindowsPastTheEndsAreZero) {
  auto corrn = VEK_FN(zq_zorsCrossCorrNorm_32f);
  auto plain = VEK_FN(zq_zorsCrossCorr_32f);
  const float s1[] = {1, 2, 3}, s2[] = {1, 1, 1, 1, 1};
  const float raw[] = {3, 5, 6, 6, 6, 3, 1};
  vt::Guarded<float> d(10, 4);
  for (int i = 0; i < 10; ++i) d[i] = nan;
  ASSERT_EQ(corrn(s1, 3, s2, 5, d.data(), 10, -5, 0, 0, work), 0);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(d[j], 0.0f);
  for (int j = 0; j < 7; ++j) EXPECT_EQ(d[3 + j], raw[j]);
  EXPECT_TRUE(d.canaries_intact());
  // Windows wholly outside the lags -2 .. 4, near both ends of the int range: every output zero.
  for (int dst_len : {1, 7, 10})
    for (long long low : {5LL, -20LL, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX) - dst_len,
                          static_cast<long long>(INT_MIN) + 1}) {
      for (int i = 0; i < 10; ++i) d[i] = nan;
      ASSERT_EQ(corrn(s1, 3, s2, 5, d.data(), dst_len, static_cast<int>(low), 1, 2, work), 0) << low;
      for (int j = 0; j < dst_len; ++j) EXPECT_EQ(d[j], 0.0f) << low << " " << j;
      for (int j = dst_len; j < 10; ++j) EXPECT_TRUE(std::isnan(d[j]));
      EXPECT_TRUE(d.canaries_intact());
      for (int i = 0; i < 10; ++i) d[i] = nan;
      ASSERT_EQ(plain(s1, 3, s2, 5, d.data(), dst_len, static_cast<int>(low)), 0) << low;
      for (int j = 0; j < dst_len; ++j) EXPECT_EQ(d[j], 0.0f) << low << " " << j;
    }
  // The last lag an int can name.
  ASSERT_EQ(corrn(s1, 3, s2, 5, d.data(), 1, INT_MAX - 1, 1, 0, work), 0);
  EXPECT_EQ(d[0], 0.0f);
}

// Random sequences, windows over every stretch of both length orders (growing overlap, full
// overlap forward or backward, shrinking overlap) and past both ends, against long-double sums
// within the dot-product bound; the output at an offset, with canaries.
TEST(CrossCorrNorm, DirectAgainstLongDoubleSums) {
  auto corrn = VEK_FN(zq_zorsCrossCorrNorm_32f);
  vt::Rng rng(21);
  const int lengths[][2] = {{1, 1},   {1, 9},    {9, 1},    {3, 5},    {5, 3},    {7, 7},
                            {40, 40}, {33, 100}, {100, 33}, {64, 257}, {257, 64}, {150, 151}};
  for (auto [len1, len2] : lengths) {
    const std::vector<float> s1 = random_floats(rng, len1), s2 = random_floats(rng, len2);
    const int total = len1 + len2 - 1;
    const int lows[] = {-(len1 - 1), -(len1 - 1) - 3, -len1 / 2, 0, len2 / 2, len2 - 1, -(len1 - 1) + total / 3};
    for (int low : lows)
      for (int dst_len : {1, 2, 5, total / 2 + 1, total, total + 6}) {
        for (std::size_t off : {0u, 4u, 12u}) {
          vt::Guarded<float> d(dst_len, off);
          for (int i = 0; i < dst_len; ++i) d[i] = nan;
          ASSERT_EQ(corrn(s1.data(), len1, s2.data(), len2, d.data(), dst_len, low, corr::alg_direct, 0, work), 0);
          ASSERT_TRUE(d.canaries_intact());
          for (int j = 0; j < dst_len; ++j) {
            long double want, bound;
            model(s1, s2, static_cast<long long>(low) + j, want, bound);
            const long double n = std::min(len1, len2), u = std::numeric_limits<float>::epsilon() / 2.0L;
            ASSERT_LE(std::fabs(d[j] - want), n * u / (1 - n * u) * bound)
                << len1 << "x" << len2 << " low " << low << " len " << dst_len << " j " << j << " got " << d[j]
                << " want " << double(want);
          }
        }
      }
  }
}

// Swapping the sequences mirrors the result: r(src2, src1)(-lag) = r(src1, src2)(lag), exactly on
// small-integer data, though other building blocks compute the swapped stretches.
TEST(CrossCorrNorm, SwappedSequencesMirrorTheLags) {
  auto corrn = VEK_FN(zq_zorsCrossCorrNorm_32f);
  vt::Rng rng(22);
  for (auto [len1, len2] : {std::pair{20, 70}, std::pair{70, 20}, std::pair{31, 31}}) {
    std::vector<float> s1(len1), s2(len2);
    for (auto& v : s1) v = std::round(static_cast<float>(rng.uniform(-8, 8)));
    for (auto& v : s2) v = std::round(static_cast<float>(rng.uniform(-8, 8)));
    const int total = len1 + len2 - 1;
    std::vector<float> a(total), b(total);
    ASSERT_EQ(corrn(s1.data(), len1, s2.data(), len2, a.data(), total, -(len1 - 1), 1, 0, work), 0);
    ASSERT_EQ(corrn(s2.data(), len2, s1.data(), len1, b.data(), total, -(len2 - 1), 1, 0, work), 0);
    for (int j = 0; j < total; ++j) EXPECT_EQ(a[j], b[total - 1 - j]) << j;
    // The lag-0 value is the dot product of the overlapping starts.
    float dot = 0;
    for (int i = 0; i < std::min(len1, len2); ++i) dot += s1[i] * s2[i];
    EXPECT_EQ(a[len1 - 1], dot);
  }
}

TEST(CrossCorrNorm, NormalizationByOverlapOverLongWindows) {
  auto corrn = VEK_FN(zq_zorsCrossCorrNorm_32f);
  // All ones: r at full index k is its overlap count, so normalization 2 gives 1 everywhere and
  // normalization 1 gives count / Ns.
  for (auto [len1, len2] : {std::pair{6, 17}, std::pair{17, 6}, std::pair{9, 9}}) {
    std::vector<float> s1(len1, 1.0f), s2(len2, 1.0f);
    const int total = len1 + len2 - 1, ns = std::min(len1, len2);
    std::vector<float> d(total + 4);
    ASSERT_EQ(corrn(s1.data(), len1, s2.data(), len2, d.data(), total + 4, -(len1 - 1) - 2, 1, 2, work), 0);
    const int nl = std::max(len1, len2);
    const float full = static_cast<float>(ns) * (1.0f / static_cast<float>(ns));
    for (int j = 0; j < total + 4; ++j) {
      const int k = j - 2;
      const float want = j < 2 || j >= total + 2 ? 0.0f : (k >= ns - 1 && k <= nl - 1 ? full : 1.0f);
      EXPECT_EQ(d[j], want) << j;
    }
    ASSERT_EQ(corrn(s1.data(), len1, s2.data(), len2, d.data(), total, -(len1 - 1), 1, 1, work), 0);
    for (int k = 0; k < total; ++k) {
      const int overlap = std::min({k + 1, ns, total - k});
      EXPECT_EQ(d[k], static_cast<float>(overlap) * (1.0f / static_cast<float>(ns))) << k;
    }
  }
}

TEST(CrossCorrNorm, Statuses) {
  auto corrn = VEK_FN(zq_zorsCrossCorrNorm_32f);
  const float s1[] = {1, 2, 3}, s2[] = {1, 1, 1, 1, 1};
  float d[7];
  std::fill(d, d + 7, nan);
  // Pointers before lengths; a null buffer even where the direct method would run.
  EXPECT_EQ(corrn(nullptr, 0, s2, 5, d, 7, -2, 0, 0, work), -8);
  EXPECT_EQ(corrn(s1, 3, nullptr, 5, d, 7, -2, 0, 0, work), -8);
  EXPECT_EQ(corrn(s1, 3, s2, 5, nullptr, 7, -2, 0, 0, work), -8);
  EXPECT_EQ(corrn(s1, 3, s2, 5, d, 7, -2, 1, 0, nullptr), -8);
  EXPECT_EQ(corrn(s1, 0, s2, 5, d, 7, -2, 0, 0, work), -6);
  EXPECT_EQ(corrn(s1, 3, s2, -1, d, 7, -2, 0, 0, work), -6);
  EXPECT_EQ(corrn(s1, 3, s2, 5, d, 0, -2, 0, 0, work), -6);
  EXPECT_EQ(corrn(s1, 3, s2, 5, d, 7, -2, 5, 0, work), -12);
  EXPECT_EQ(corrn(s1, 3, s2, 5, d, 7, -2, -1, 0, work), -12);
  for (float v : d) EXPECT_TRUE(std::isnan(v));
  // An unknown normalization: -12 with the raw correlation in place.
  EXPECT_EQ(corrn(s1, 3, s2, 5, d, 7, -2, 0, 5, work), -12);
  const float raw[] = {3, 5, 6, 6, 6, 3, 1};
  for (int j = 0; j < 7; ++j) EXPECT_EQ(d[j], raw[j]);
}

// The automatic choice and the FFT method. t = Ns * dst_len / Nl: 1000 * 383 / 1000 stays on the
// direct method, 384 takes the FFT (record built in the caller's buffer); both against long double
// sums, the FFT within a bound of FFT rounding. The worked example through the FFT, whole and
// sectioned (src2 the shorter: reversed at the end), agrees with the direct method.
TEST(CrossCorrNorm, AutomaticChoiceAndTheFftMethod) {
  auto corrn = VEK_FN(zq_zorsCrossCorrNorm_32f);
  auto size = VEK_FN(zq_zorsCrossCorrNormGetBufferSize);
  vt::Rng rng(23);
  const std::vector<float> s1 = random_floats(rng, 1000), s2 = random_floats(rng, 1000);
  std::vector<float> d(400, nan);
  ASSERT_EQ(corrn(s1.data(), 1000, s2.data(), 1000, d.data(), 383, -100, 0, 0, work), 0);
  for (int j = 0; j < 383; ++j) {
    long double want, bound;
    model(s1, s2, -100 + j, want, bound);
    ASSERT_LE(std::fabs(d[j] - want), 1000 * std::numeric_limits<float>::epsilon() * bound) << j;
  }
  int bytes = -1;
  EXPECT_EQ(size(13, 0, 1000, 1000, 383, -100, &bytes), 0);
  EXPECT_EQ(bytes, 64);
  EXPECT_EQ(size(13, 1, 1000, 1000, 5000, -100, &bytes), 0);
  EXPECT_EQ(bytes, 64);
  bytes = -1;
  EXPECT_EQ(size(13, 0, 1000, 1000, 384, -100, &bytes), 0);
  ASSERT_GT(bytes, 64);
  std::vector<std::uint8_t> fft_work(bytes + 3);
  ASSERT_EQ(corrn(s1.data(), 1000, s2.data(), 1000, d.data(), 384, -100, 0, 0, fft_work.data() + 3), 0);
  for (int j = 0; j < 384; ++j) {
    long double want, bound;
    model(s1, s2, -100 + j, want, bound);
    ASSERT_LE(std::fabs(d[j] - want), 64 * std::numeric_limits<float>::epsilon() * std::sqrt(1000.0L)) << j;
  }
  // The worked example through the FFT: whole (3 by 5 starts past Ns), sectioned both ways round.
  const float w1[] = {1, 2, 3}, w2[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (auto [a, la, b, lb, low] : {std::tuple{w1, 3, w2, 5, -2}, std::tuple{w1, 3, w2, 10, -2},
                                   std::tuple{w2, 10, w1, 3, -9}, std::tuple{w2, 10, w1, 3, -3}}) {
    std::vector<float> direct(12, nan), fft(12, nan);
    const int len = 12;
    ASSERT_EQ(size(13, 2, la, lb, len, low, &bytes), 0);
    std::vector<std::uint8_t> buf(bytes);
    ASSERT_EQ(corrn(a, la, b, lb, direct.data(), len, low, 1, 0, work), 0);
    ASSERT_EQ(corrn(a, la, b, lb, fft.data(), len, low, 2, 0, buf.data()), 0);
    for (int j = 0; j < len; ++j) EXPECT_NEAR(fft[j], direct[j], 1e-5f) << la << "x" << lb << " low " << low << " " << j;
  }
  // The FFT method after the zero fill: the no-overlap outputs are zero.
  std::fill(d.begin(), d.end(), nan);
  ASSERT_EQ(size(13, 2, 10, 10, 30, -15, &bytes), 0);
  std::vector<std::uint8_t> small(bytes);
  EXPECT_EQ(corrn(s1.data(), 10, s2.data(), 10, d.data(), 30, -15, 2, 0, small.data()), 0);
  for (int j = 0; j < 6; ++j) EXPECT_EQ(d[j], 0.0f);
  for (int j = 25; j < 30; ++j) EXPECT_EQ(d[j], 0.0f);
  const std::vector<float> t1(s1.begin(), s1.begin() + 10), t2(s2.begin(), s2.begin() + 10);
  for (int j = 6; j < 25; ++j) {
    long double want, bound;
    model(t1, t2, -15 + j, want, bound);
    ASSERT_LE(std::fabs(d[j] - want), 64 * std::numeric_limits<float>::epsilon() * 4) << j;
  }
  // A window with nothing to compute never reaches the method.
  EXPECT_EQ(corrn(s1.data(), 10, s2.data(), 10, d.data(), 5, 20, 2, 0, work), 0);
  // The allocating entry takes the size query's answer.
  EXPECT_EQ(VEK_FN(zq_zorsCrossCorr_32f)(s1.data(), 1000, s2.data(), 1000, d.data(), 384, -100), 0);
  for (int j = 0; j < 384; ++j) {
    long double want, bound;
    model(s1, s2, -100 + j, want, bound);
    ASSERT_LE(std::fabs(d[j] - want), 64 * std::numeric_limits<float>::epsilon() * std::sqrt(1000.0L)) << j;
  }
}

TEST(CrossCorrNormGetBufferSize, Statuses) {
  auto size = VEK_FN(zq_zorsCrossCorrNormGetBufferSize);
  int bytes = -1;
  EXPECT_EQ(size(13, 0, 3, 5, 7, -2, nullptr), -8);
  EXPECT_EQ(size(13, 0, 0, 5, 7, -2, &bytes), -6);
  EXPECT_EQ(size(13, 0, 3, 0, 7, -2, &bytes), -6);
  EXPECT_EQ(size(13, 0, 3, 5, -7, -2, &bytes), -6);
  EXPECT_EQ(size(13, 3, 3, 5, 7, -2, &bytes), -12);
  EXPECT_EQ(size(13, -1, 3, 5, 7, -2, &bytes), -12);
  EXPECT_EQ(bytes, -1);  // untouched so far
  EXPECT_EQ(size(7, 0, 3, 5, 7, -2, &bytes), -12);
  EXPECT_EQ(bytes, 0);
  // Each type's threshold: 64 bytes for the direct method.
  for (auto [type, threshold] : {std::pair{13, 383}, std::pair{19, 511}, std::pair{14, 255}}) {
    bytes = -1;
    EXPECT_EQ(size(type, 0, 1000, 1000, threshold, 0, &bytes), 0) << type;
    EXPECT_EQ(bytes, 64);
    EXPECT_EQ(size(type, 1, 1000, 1000, threshold + 1, 0, &bytes), 0) << type;
    EXPECT_EQ(bytes, 64);
    EXPECT_EQ(size(type, 0, 1000, 1000, threshold + 1, 0, &bytes), 0) << type;
    EXPECT_GT(bytes, 64);
  }
  // 64fc always takes the FFT sizes, even with the direct method asked for: order 3 (L = 7), a
  // record of 200 bytes (256 rounded), no scratch or work, a data area of 2 * 8 * 16 bytes, 64 of slack.
  bytes = -1;
  EXPECT_EQ(size(20, 1, 3, 5, 1, 0, &bytes), 0);
  EXPECT_EQ(bytes, 256 + 256 + 64);
  // A large order through the blocked FFT (single real order 21): a size, no error.
  EXPECT_EQ(size(13, 2, 1 << 20, 1 << 20, 1, 0, &bytes), 0);
  EXPECT_GT(bytes, 2 * 4 * (1 << 21));
}

// The buffer arithmetic in 64 bits: transform orders past 2^31 points, data areas past INT_MAX
// bytes, totals refused rather than wrapped.
TEST(CrossCorrNormBuffer, SixtyFourBitArithmetic) {
  // Whole method: N = 2^m >= L; sectioned when Nl >= 3 Ns and the window starts within Ns.
  auto plan = [](long long l1, long long l2, long long low) { return corr::transform_of(corr::shape_of(l1, l2, low)); };
  corr::transform t = plan(3, 5, -2);
  EXPECT_FALSE(t.sectioned);
  EXPECT_EQ(t.order, 3);
  EXPECT_EQ(t.data_elements, 16);
  t = plan(INT_MAX, INT_MAX, 0);  // L = 2^32 - 3
  EXPECT_EQ(t.order, 32);
  EXPECT_EQ(t.data_elements, 2LL << 32);
  t = plan(10, 30, -9);  // Ns 10: 2^c >= 20 at c = 5, M = 64
  EXPECT_TRUE(t.sectioned);
  EXPECT_EQ(t.order, 6);
  EXPECT_EQ(t.data_elements, 192);
  EXPECT_FALSE(plan(10, 30, 5).sectioned);  // starts at full index 14 > Ns
  t = plan(1, 3, 0);                        // c >= 1: M >= 4
  EXPECT_TRUE(t.sectioned);
  EXPECT_EQ(t.order, 2);
  t = plan(INT_MAX / 3, INT_MAX, INT_MIN);  // offset 0, Ns = 715827882: c = 31
  EXPECT_TRUE(t.sectioned);
  EXPECT_EQ(t.order, 32);
  EXPECT_EQ(corr::shape_of(3, 5, INT_MIN).offset, 0);
  EXPECT_EQ(corr::shape_of(INT_MAX, 5, INT_MAX).offset, 2LL * INT_MAX - 1);
  // Totals: areas rounded to 64, plus 64 of slack; above INT_MAX refused.
  EXPECT_EQ(corr::buffer_bytes({1, 0, 65, 8}), 64 + 0 + 128 + 64 + 64);
  EXPECT_EQ(corr::buffer_bytes({0, 0, 0, INT_MAX - 127}), INT_MAX - 63);
  EXPECT_EQ(corr::buffer_bytes({0, 0, 0, INT_MAX - 126}), -1);
  EXPECT_EQ(corr::buffer_bytes({1LL << 30, 1LL << 30, 0, 0}), -1);
  // The buffered entry checks the same: 2^27 + 1 by 2^27 takes N = 2^28, a data area of 2^31
  // bytes: -6, with the sequences never read.
  auto corrn = VEK_FN(zq_zorsCrossCorrNorm_32f);
  float s[1] = {1}, d[4];
  EXPECT_EQ(corrn(s, (1 << 27) + 1, s, 1 << 27, d, 1, 0, 2, 0, work), -6);
  // One order below, the blocked FFT of single real order 27 serves it: the query gives a size
  // within int (the entry then needs that buffer, not the small one above).
  int bytes = -1;
  EXPECT_EQ(VEK_FN(zq_zorsCrossCorrNormGetBufferSize)(13, 2, (1 << 26) + 1, 1 << 26, 1, 0, &bytes), 0);
  EXPECT_GT(bytes, 0);
}

TEST(CrossCorr, AllocatesAndReleasesItsBuffer) {
  auto plain = VEK_FN(zq_zorsCrossCorr_32f);
  ZorCounts before;
  const float s1[] = {1, 2, 3}, s2[] = {1, 1, 1, 1, 1};
  const float raw[] = {3, 5, 6, 6, 6, 3, 1};
  float d[7];
  ASSERT_EQ(plain(s1, 3, s2, 5, d, 7, -2), 0);
  for (int j = 0; j < 7; ++j) EXPECT_EQ(d[j], raw[j]);
  EXPECT_EQ(vek_core_test_zor_live_blocks(), before.live);
  // A failing allocator: -4, the destination untouched, nothing left live.
  std::fill(d, d + 7, nan);
  vek_core_test_zor_fail(1, 0);
  EXPECT_EQ(plain(s1, 3, s2, 5, d, 7, -2), -4);
  for (float v : d) EXPECT_TRUE(std::isnan(v));
  vek_core_test_zor_fail(0, 1);
  EXPECT_EQ(plain(s1, 3, s2, 5, d, 7, -2), -4);
  vek_core_test_zor_fail(0, 0);
  // The size query's failures come first and allocate nothing; the correlation's own statuses
  // come back after the block is released.
  const int64_t calls = vek_core_test_zor_calls();
  EXPECT_EQ(plain(s1, 0, s2, 5, d, 7, -2), -6);
  EXPECT_EQ(vek_core_test_zor_calls(), calls);
  EXPECT_EQ(plain(nullptr, 3, s2, 5, d, 7, -2), -8);
  EXPECT_EQ(vek_core_test_zor_live_blocks(), before.live);
}

}  // namespace
